// Alt-J, the SysOp's DOS shell: the command interpreter runs on the local
// console while the caller is told and waits; the caller's typing meanwhile
// stays in the receive ring; the local screen comes back as it was.  Pressed
// on a console attached to the node's socket, it runs on that console.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "node/comm/console.h"
#include "node/comm/keys.h"
#include "node/users/sysop_keys.h"
#include "node/users/session.h"
#include "tests/support/real_time.h"
#include "tests/support/support.h"
#include "tests/support/test_console.h"

namespace qv::test {
namespace {

class ShellTest : public ::testing::Test {
protected:
    // A command interpreter that notes where it ran; one that lingers a
    // moment lets the caller's typing arrive while it runs.
    void make_shell(bool linger = false) {
        t.dir.write("BBS/UTILS/shell.sh",
                    std::string("#!/bin/sh\npwd > shell_ran.txt\n") + (linger ? "sleep 0.2\n" : ""));
        std::filesystem::permissions(t.dir.path("BBS/UTILS/shell.sh"), std::filesystem::perms::owner_all);
        t.n.shell = t.dir.path("BBS/UTILS/shell.sh");
    }
    TestSession t;
};

TEST_F(ShellTest, CallerIsToldWaitsAndKeepsWhatHeTyped) {
    make_shell(true);
    local_print(t.n, 1, 3, "what the SysOp saw");
    t.n.screen.cur_col = 1;
    t.n.screen.cur_row = 5;
    t.type("ab");
    serial_wait(t.n, 0);
    t.type_at(t.clock.now_ms() + 500, "cd");
    const uint32_t bells = t.n.screen.bells;

    EXPECT_EQ(sysop_key(t.n, key_alt('J')), kKeyDone);
    t.expect_output("\n\rSysOp has Shelled to DOS. Please Wait.\n\rSysOp Has Returned \a \a");
    // The interpreter ran in the node's current directory.
    EXPECT_EQ(t.dir.read("BBS/shell_ran.txt"), t.dir.path("BBS") + "\n");
    // Typed before and during the shell: all of it is still there to read.
    ASSERT_EQ(rx_count(t.n), 4);
    std::string typed;
    for (int i = 0; i < 4; ++i) typed += static_cast<char>(read_char(t.n));
    EXPECT_EQ(typed, "abcd");
    // The screen is back as it was, with the return noted; the bells were the caller's.
    EXPECT_EQ(t.screen_row(3), "what the SysOp saw");
    EXPECT_EQ(t.screen_row(6), "SysOp Has Returned");
    EXPECT_EQ(t.screen_row(4), "");
    EXPECT_EQ(t.n.screen.bells, bells);
    EXPECT_EQ(t.n.call.local_video, 1);
    EXPECT_EQ(t.n.call.connected, 1);
}

TEST_F(ShellTest, AnsiCallerIsToldInLightRed) {
    make_shell();
    t.n.call.user.flags |= uf_ansi_color;
    t.n.term.cur_bright = 0;
    EXPECT_EQ(sysop_key(t.n, key_alt('J')), kKeyDone);
    t.expect_output(
        "\033[1;31;40m\n\rSysOp has Shelled to DOS. Please Wait.\033[0;37;40m\n\rSysOp Has Returned \a \a");
}

TEST_F(ShellTest, NoInterpreterNoShell) {
    t.n.shell = t.dir.path("BBS/UTILS/missing.sh");
    const int64_t start = t.clock.now_ms();
    EXPECT_EQ(sysop_key(t.n, key_alt('J')), kKeyDone);
    EXPECT_EQ(t.screen_row(2), "COMSPEC variable not set, cannot drop.");
    EXPECT_GE(t.clock.now_ms() - start, 2000);
    EXPECT_EQ(t.output(), "");
}

TEST_F(ShellTest, CurrentBoardsStartupDirectoryIsCurrentAfterwards) {
    make_shell();
    t.dir.make_dir("SUB1");
    set_slot(t.n.board().startup_path, "C:\\SUB1\\");
    EXPECT_EQ(sysop_key(t.n, key_alt('J')), kKeyDone);
    EXPECT_EQ(t.n.paths.current_dir(), t.dir.path("SUB1"));
}

// The console whose Alt-J it was gets the shell on its terminal; the one
// that only watches goes on seeing the node's screen, and the caller is
// told as with the shell at the node's own keyboard.
TEST_F(ShellTest, AltJOnAnAttachedConsoleRunsTheShellOnThatConsole) {
    t.dir.write("BBS/UTILS/shell.sh", "#!/bin/sh\npwd > shell_ran.txt\nprintf 'IN THE SHELL on %s\\n' \"$(tty)\"\n");
    std::filesystem::permissions(t.dir.path("BBS/UTILS/shell.sh"), std::filesystem::perms::owner_all);
    t.n.shell = t.dir.path("BBS/UTILS/shell.sh");
    local_print(t.n, 1, 3, "what the SysOp saw");
    ASSERT_TRUE(serve_console(t.n, t.dir.path()));
    TestConsole sysop, watcher;
    ASSERT_TRUE(watcher.dial(t.dir.path()));
    ASSERT_TRUE(sysop.dial(t.dir.path()));
    ASSERT_TRUE(sysop.keys({key_alt('J')}));
    const int key = local_get_key(t.n);
    ASSERT_EQ(key, key_alt('J'));
    {
        RealTime real(t);
        EXPECT_EQ(sysop_key(t.n, key), kKeyDone);
    }
    t.expect_output("\n\rSysOp has Shelled to DOS. Please Wait.\n\rSysOp Has Returned \a \a");
    EXPECT_EQ(t.dir.read("BBS/shell_ran.txt"), t.dir.path("BBS") + "\n");
    ASSERT_TRUE(sysop.read());
    ASSERT_TRUE(watcher.read());
    EXPECT_NE(sysop.shell_output.find("IN THE SHELL on /dev/pts/"), std::string::npos) << sysop.shell_output;
    EXPECT_NE(sysop.kinds.find("RO"), std::string::npos) << sysop.kinds;
    EXPECT_FALSE(sysop.in_shell);
    EXPECT_EQ(watcher.kinds.find('R'), std::string::npos) << "the shell was the other console's";
    EXPECT_EQ(watcher.shell_output, "");
    EXPECT_EQ(t.screen_row(3), "what the SysOp saw");
    EXPECT_EQ(t.n.call.connected, 1);
}

}  // namespace
}  // namespace qv::test
