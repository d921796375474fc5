// The message maintenance locks: a maintenance program's MM<bbb>.LOK keeps
// callers out of that board's message base, one that nobody holds is removed
// and logged; this node's OM<nnn><bbb>.LOK exists, held, exactly while the
// base is open.  Other processes play the maintenance program and other
// nodes.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "node/boards/board_session.h"
#include "node/boards/menus.h"
#include "node/msgs/maint_locks.h"
#include "node/msgs/newscan.h"
#include "platform/file.h"
#include "tests/menus/menu_fixtures.h"
#include "tests/msgs/msgs_fixtures.h"

namespace qv {
namespace {

using MsgBoard = test::MsgBoardOf<BoardSession>;

const std::string kRefusal = "\r\nMessage maintenance active. Try again later.\r\n";
const std::string kAnyKey = "\r\nAny key to continue....";

// A second process: it does `setup`, says it is ready, and waits until the
// test lets it go on with `teardown`.  `die` makes it end at once after the
// setup, without any clean-up, as a program killed in its work.
class OtherProcess {
public:
    OtherProcess(const std::function<void()>& setup, const std::function<void()>& teardown, bool die = false) {
        if (pipe(ready_) != 0 || pipe(go_) != 0) return;
        pid_ = fork();
        if (pid_ != 0) return;
        setup();
        if (die) _exit(0);
        char c = 'r';
        if (write(ready_[1], &c, 1) != 1) _exit(2);
        if (read(go_[0], &c, 1) != 1) _exit(3);
        teardown();
        _exit(0);
    }
    ~OtherProcess() { finish(); }

    // Waits until the other process has done its setup (or died).
    bool ready() {
        if (pid_ <= 0) return false;
        char c = 0;
        close(ready_[1]);
        return read(ready_[0], &c, 1) == 1 || wait_exit() == 0;
    }
    // Lets it go on and waits for its end; its exit status.
    int finish() {
        if (pid_ <= 0) return -1;
        char c = 'g';
        (void)!write(go_[1], &c, 1);
        return wait_exit();
    }

private:
    int wait_exit() {
        if (pid_ <= 0) return status_;
        int st = 0;
        if (waitpid(pid_, &st, 0) == pid_) status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        pid_ = -1;
        for (int fd : {ready_[0], ready_[1], go_[0], go_[1]}) close(fd);
        return status_;
    }
    pid_t pid_ = -1;
    int ready_[2] = {-1, -1}, go_[2] = {-1, -1};
    int status_ = -1;
};

struct MsgLocks : ::testing::Test {
    MsgBoard b;
    BoardSession& n = b.t.n;

    std::string common(const std::string& name) const { return b.t.dir.path("COMMON/" + name); }
    bool exists(const std::string& name) const { return b.t.dir.exists("COMMON/" + name); }
    void in_sub_board(int k) {
        n.call.on_main_board = 0;
        n.call.cur_subboard = static_cast<int16_t>(k - 1);
    }
    void install_menus() {
        test::install_menus(b.t, test::default_menus());
        test::install_screens(b.t);
    }
};

// A maintenance program holds MM999.LOK: the message menu is not entered and
// the caller is told.
TEST_F(MsgLocks, AHeldMaintenanceLockKeepsCallersOut) {
    install_menus();
    plat::LockFile mm;
    ASSERT_EQ(mm.create(common("MM999.LOK")), plat::IoErr::ok);
    b.answers({"\r"});
    message_menu(n);
    b.t.expect_output(kRefusal + kAnyKey);
    EXPECT_FALSE(n.msgs.open);
    EXPECT_TRUE(exists("MM999.LOK")) << "a held lock stays";
    EXPECT_FALSE(exists("OM001999.LOK"));
    EXPECT_EQ(b.errors(), "");

    // Nor the log-on mail check.
    b.answers({"\r"});
    mail_check(n);
    b.t.expect_output(kRefusal + kAnyKey);
    EXPECT_TRUE(maintenance_active(n, false));
    b.t.expect_output("");
}

TEST_F(MsgLocks, InColor) {
    n.call.user.flags = uf_ansi_color;
    plat::LockFile mm;
    ASSERT_EQ(mm.create(common("MM999.LOK")), plat::IoErr::ok);
    b.answers({"\r"});
    EXPECT_FALSE(open_message_base(n));
    const std::string out = b.t.output();
    EXPECT_EQ(out.substr(0, 10 + kRefusal.size()), "\033[1;31;40m" + kRefusal) << test::visible(out);
}

// Each board has its own number: sub-boards from 000, the Main board 999.
TEST_F(MsgLocks, OnlyTheBoardUnderMaintenanceIsClosed) {
    struct Case {
        int sub;           // 0: the Main board
        const char* mm;    // the maintenance lock present
        bool refused;
        const char* om;    // this node's lock while the base is open
    };
    const Case cases[] = {
        {3, "MM002.LOK", true, ""},
        {1, "MM002.LOK", false, "OM001000.LOK"},
        {4, "MM002.LOK", false, "OM001003.LOK"},
        {0, "MM002.LOK", false, "OM001999.LOK"},
        {0, "MM000.LOK", false, "OM001999.LOK"},
        {0, "MM999.LOK", true, ""},
        {1, "MM999.LOK", false, "OM001000.LOK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mm) + " in board " + std::to_string(c.sub));
        n.call.on_main_board = 1;
        if (c.sub > 0) in_sub_board(c.sub);
        plat::LockFile mm;
        ASSERT_EQ(mm.create(common(c.mm)), plat::IoErr::ok);
        b.answers({"\r"});
        EXPECT_EQ(open_message_base(n), !c.refused);
        const std::string out = b.t.output();
        EXPECT_EQ(out, c.refused ? kRefusal + kAnyKey : "") << test::visible(out);
        if (!c.refused) {
            EXPECT_TRUE(exists(c.om));
            close_message_base(n);
            EXPECT_FALSE(exists(c.om));
        }
    }
}

// A maintenance lock that nobody holds was left by a program that died: it
// is removed, the error log says so, and the base opens.
// Maintenance programs from outside the system make MM files without holding
// a lock: such a file is obeyed as it is, never removed as stale.
TEST_F(MsgLocks, AnUnheldMaintenanceFileIsObeyedAndLeftAlone) {
    b.t.dir.write("COMMON/MM999.LOK", "");
    EXPECT_FALSE(plat::lock_file_held(common("MM999.LOK")));
    b.answers({"\r"});
    EXPECT_FALSE(open_message_base(n));
    b.t.expect_output(kRefusal + kAnyKey);
    EXPECT_TRUE(exists("MM999.LOK"));
    EXPECT_FALSE(exists("OM001999.LOK"));
    EXPECT_EQ(b.errors(), "");
}

TEST_F(MsgLocks, TheNodesLockExistsExactlyWhileTheBaseIsOpen) {
    EXPECT_FALSE(exists("OM001999.LOK"));
    ASSERT_TRUE(open_message_base(n));
    EXPECT_TRUE(exists("OM001999.LOK"));
    EXPECT_TRUE(plat::lock_file_held(common("OM001999.LOK"))) << "held, so not stale to anyone";
    EXPECT_EQ(plat::file_size(common("OM001999.LOK")), 0);
    close_message_base(n);
    EXPECT_FALSE(exists("OM001999.LOK"));

    // Through the message menu, and out again.
    install_menus();
    b.answers({"q\r"});
    message_menu(n);
    EXPECT_NE(b.t.output().find("Q\r"), std::string::npos);
    EXPECT_FALSE(exists("OM001999.LOK"));
}

// A base that fails to open leaves no lock behind.
TEST_F(MsgLocks, AFailedOpenRemovesTheLock) {
    std::remove(b.t.dir.path("BBS/MSGS/MSGCTRL.DAT").c_str());
    EXPECT_FALSE(open_message_base(n));
    EXPECT_FALSE(exists("OM001999.LOK"));
    EXPECT_NE(b.errors().find("Message data init. SysOp has been notified"), std::string::npos);

    // No area the caller may enter.
    b.set_areas({test::make_area("High", area_standard | area_unrestricted, 200)});
    EXPECT_FALSE(open_message_base(n));
    EXPECT_FALSE(exists("OM001999.LOK"));
}

// Where this node's lock cannot be made the base is not opened, and the
// caller is told nothing.
TEST_F(MsgLocks, NoLockNoBase) {
    set_slot(n.nodecfg.common_dir, "C:\\NOWHERE\\");
    EXPECT_FALSE(open_message_base(n));
    b.t.expect_output("");
    EXPECT_FALSE(n.msgs.open);
}

// A maintenance program in another process holds the lock while it works;
// callers are kept out until it is done, and then go in.
TEST_F(MsgLocks, AMaintenanceProgramInAnotherProcess) {
    const std::string mm = common("MM999.LOK");
    plat::LockFile* held = nullptr;
    OtherProcess maint([&] { held = new plat::LockFile(); if (held->create(mm) != plat::IoErr::ok) _exit(1); },
                       [&] { held->remove(); });
    ASSERT_TRUE(maint.ready());
    EXPECT_TRUE(plat::lock_file_held(mm));
    b.answers({"\r"});
    EXPECT_FALSE(open_message_base(n));
    b.t.expect_output(kRefusal + kAnyKey);
    EXPECT_TRUE(exists("MM999.LOK")) << "the other's lock is not touched";
    EXPECT_EQ(b.errors(), "");
    EXPECT_EQ(maint.finish(), 0);
    EXPECT_FALSE(exists("MM999.LOK"));
    EXPECT_TRUE(open_message_base(n));
    b.t.expect_output("");
    close_message_base(n);
}

// A maintenance program that died in its work leaves its lock unheld.
// A maintenance program that died leaves its file: the base stays closed to
// callers until the SysOp (or the program, run again) removes it.
TEST_F(MsgLocks, AMaintenanceProgramThatDied) {
    const std::string mm = common("MM999.LOK");
    OtherProcess maint([&] { if ((new plat::LockFile())->create(mm) != plat::IoErr::ok) _exit(1); }, [] {}, true);
    EXPECT_EQ(maint.finish(), 0);
    ASSERT_TRUE(exists("MM999.LOK"));
    EXPECT_FALSE(plat::lock_file_held(mm));
    b.answers({"\r"});
    EXPECT_FALSE(open_message_base(n));
    EXPECT_TRUE(exists("MM999.LOK"));
    ASSERT_EQ(plat::remove_file(mm), plat::IoErr::ok);
    EXPECT_TRUE(open_message_base(n));
    close_message_base(n);
}

// What a maintenance program sees of the nodes: a node's lock is held while
// its base is open and gone when it closes; a node that died with its base
// open leaves a lock that nobody holds.
TEST_F(MsgLocks, ANodeInAnotherProcess) {
    const std::string om2 = common("OM002999.LOK");
    OtherProcess node2(
        [&] {
            n.call.node_num = 2;
            if (!open_message_base(n)) _exit(1);
        },
        [&] { close_message_base(n); });
    ASSERT_TRUE(node2.ready());
    EXPECT_TRUE(plat::lock_file_held(om2));
    // This node opens the same board beside it.
    ASSERT_TRUE(open_message_base(n));
    EXPECT_TRUE(exists("OM001999.LOK"));
    EXPECT_EQ(node2.finish(), 0);
    EXPECT_FALSE(exists("OM002999.LOK"));
    EXPECT_TRUE(exists("OM001999.LOK")) << "the other node's close takes only its own";
    close_message_base(n);

    OtherProcess dead([&] {
        n.call.node_num = 2;
        if (!open_message_base(n)) _exit(1);
    }, [] {}, true);
    EXPECT_EQ(dead.finish(), 0);
    EXPECT_TRUE(exists("OM002999.LOK"));
    EXPECT_FALSE(plat::lock_file_held(om2)) << "stale";
}

// The platform's removal of a stale lock file: only one nobody holds goes.
TEST(StaleLockFiles, OnlyAnUnheldFileIsRemoved) {
    test::TempDir dir;
    const std::string p = dir.path("X.LOK");
    EXPECT_EQ(plat::remove_stale_lock_file(p), plat::IoErr::not_found);
    {
        plat::LockFile live;
        ASSERT_EQ(live.create(p), plat::IoErr::ok);
        EXPECT_EQ(plat::remove_stale_lock_file(p), plat::IoErr::locked);
        EXPECT_TRUE(dir.exists("X.LOK"));
    }
    EXPECT_FALSE(dir.exists("X.LOK"));
    dir.write("X.LOK", "");
    EXPECT_EQ(plat::remove_stale_lock_file(p), plat::IoErr::ok);
    EXPECT_FALSE(dir.exists("X.LOK"));
    // A file that a live maker took over meanwhile is not removed.
    dir.write("X.LOK", "");
    plat::LockFile taker;
    ASSERT_EQ(taker.create(p), plat::IoErr::ok) << "a stale file is taken over";
    EXPECT_EQ(plat::remove_stale_lock_file(p), plat::IoErr::locked);
    EXPECT_TRUE(dir.exists("X.LOK"));
}

}  // namespace
}  // namespace qv
