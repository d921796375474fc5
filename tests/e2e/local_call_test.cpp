// End to end: the real node program on a system qvinit wrote, in a terminal
// (a tmux pane of 80 x 25): a new caller enrols at the local keyboard, walks
// to the main menu and logs off.  Afterwards the user file holds the new
// record, its index finds it, the call is in SYSTEM.LOG and NODE.LOG is gone.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "formats/system_config.h"
#include "formats/user.h"
#include "node/core/node.h"
#include "node/core/startup.h"
#include "node/users/userfile.h"
#include "tests/support/pane.h"
#include "tests/support/support.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

// The clock of the node runs ten times faster: its pauses between texts
// pass quickly, while its inactivity limit (300 s) stays far away.
constexpr const char* kTimeScale = "10";
constexpr auto kPromptWait = Pane::kScreenWait;

// One step of the dialogue: what the screen shows, then what the SysOp types.
struct Step {
    const char* prompt;
    const char* keys;
    bool enter;
};

TEST(EndToEnd, ANewCallerEnrolsAtTheLocalKeyboardAndLogsOff) {
    const char* bin = std::getenv("QV_TEST_BIN");
    if (!bin) GTEST_SKIP() << "QV_TEST_BIN is not set";
    int st = -1;
    run("tmux -V", &st);
    if (st != 0) GTEST_SKIP() << "tmux is not installed";

    TempDir tmp;
    const std::string sys = tmp.path("sys");
    const std::string qvbbs = std::string(bin) + "/node/qvbbs";
    const std::string init = run(std::string(bin) + "/tools/qvinit " + quoted(sys) +
                                 " --password secret1 --qvbbs " + quoted(qvbbs), &st);
    ASSERT_EQ(st, 0) << init;

    Pane pane(tmp.path("tmux.sock"));
    ASSERT_TRUE(pane.start("cd " + quoted(sys + "/node1") + " && env -u QV_CONSOLE QV_TIME_SCALE=" +
                           kTimeScale + " ./run /L; echo $? > " + quoted(tmp.path("exit")) + "; sleep 60"));

    const Step steps[] = {
        {"Fast Sysop log on (Enter)=yes?", "N", false},
        {"Your Name/Handle", "NEW", true},
        {"Enter complete Name or Handle :", "Test Caller", true},
        {"Enter Password to use (15 chars max):", "pw1234", true},
        {"Re-enter your password for verification:", "pw1234", true},
        {"Enter your phone number in format 000-000-0000:", "555-123-4567", true},
        {"Enter your City and State:", "Springfield, XX", true},
        {"Graphics Mode #:", "1", true},
        {"Enter your comm program's type from the list above:", "2", true},
        {"Screen length in number of usable lines", "", true},
        {"Full Screen Message Editor (Enter)=yes?", "", true},
        {"Do you want HotKeys enabled (Enter)=yes?", "Y", true},
        // Hot keys from here: one key answers, and an Enter after it would
        // be the answer to the next question whenever it came late.
        {"More prompts (page prompts) displayed (Enter)=yes?", "", true},
        {"select a default Transfer Protocol (Enter)=yes?", "N", false},
        // The welcome screens wait to be read (the screen, then its pause).
        {"Welcome to the", "", false},
        {"Any key to continue....", " ", false},
        {"How this board works", "", false},
        {"Any key to continue....", " ", false},
        {"A word to new callers", "", false},
        {"Any key to continue....", " ", false},
        {"Check for new mail and bulletins (Enter)=yes?", "N", false},
        {"Command?", "G", false},
        {"Log off system (Enter)=yes?", "", true},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(pane.wait_for(s.prompt)) << "waiting for " << s.prompt << "\n" << pane.screen();
        if (*s.keys) pane.type(s.keys);
        if (s.enter) pane.keys("Enter");
    }
    // The node ends with ERRORLEVEL 0 (a local call, no /E) and the script with it.
    const auto until = std::chrono::steady_clock::now() + kPromptWait;
    while (!tmp.exists("exit") && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(50ms);
    ASSERT_EQ(tmp.read("exit"), "0\n") << pane.screen();

    // The new record, after the SysOp's.
    const std::string users = tmp.read("sys/common/USERINFO.DAT");
    ASSERT_EQ(users.size(), 2 * sizeof(UserRecord));
    UserRecord u{};
    std::memcpy(&u, users.data() + sizeof(UserRecord), sizeof u);
    EXPECT_EQ(slot_text(u.name), "Test Caller");
    EXPECT_EQ(slot_text(u.password), "pw1234");
    EXPECT_EQ(slot_text(u.phone), "555-123-4567");
    EXPECT_EQ(slot_text(u.city_state), "Springfield, XX");
    EXPECT_EQ(+u.security_level, 10);
    EXPECT_EQ(+u.screen_lines, 25);
    EXPECT_EQ(u.flags & (uf_ansi_color | uf_ansi_mono), uf_ansi_color);
    EXPECT_TRUE(u.flags & uf_hotkeys);
    EXPECT_TRUE(u.flags & uf_more);
    EXPECT_TRUE(u.flags & uf_enhanced);
    EXPECT_EQ(+u.calls, 1);
    EXPECT_NE(+u.first_call_time, 0);
    EXPECT_GE(+u.last_call_time, +u.first_call_time);

    // The index finds it, as a node looks it up.
    EXPECT_EQ(tmp.read("sys/common/USERINFO.IDX").size(), 8u);
    setenv("QV_CONSOLE", "none", 1);
    Node n;
    ASSERT_TRUE(setup_host(n, sys + "/node1"));
    set_slot(n.nodecfg.common_dir, "C:\\COMMON\\");
    std::string stored;
    EXPECT_EQ(find_user(n, "TEST CALLER", &stored), static_cast<long>(sizeof(UserRecord)));
    EXPECT_EQ(stored, "Test Caller");

    const std::string log = tmp.read("sys/common/SYSTEM.LOG");
    EXPECT_NE(log.find("NODE# 1, Test Caller online at 0 baud\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" New user login."), std::string::npos) << log;
    EXPECT_NE(log.find(" User offline \r\n"), std::string::npos) << log;
    EXPECT_FALSE(tmp.exists("sys/node1/NODE.LOG"));

    SystemConfig cfg{};
    const std::string cfg_bytes = tmp.read("sys/node1/SYSTEM.CFG");
    ASSERT_EQ(cfg_bytes.size(), sizeof cfg);
    std::memcpy(&cfg, cfg_bytes.data(), sizeof cfg);
    EXPECT_EQ(+cfg.total_calls, 1u);
    EXPECT_EQ(+cfg.total_users, 2);
    EXPECT_EQ(slot_text(cfg.last_caller), "Test Caller");
    EXPECT_NE(+cfg.first_load_time, 0);
}

// In a terminal of 20 rows the node's local screen shows its first 19 rows
// and says on the last one that the screen needs 80 x 25: the status line
// and the rows below are not cut off without a word.
TEST(EndToEnd, TheLocalScreenInASmallTerminalSaysItIsCut) {
    const char* bin = std::getenv("QV_TEST_BIN");
    if (!bin) GTEST_SKIP() << "QV_TEST_BIN is not set";
    int st = -1;
    run("tmux -V", &st);
    if (st != 0) GTEST_SKIP() << "tmux is not installed";
    TempDir tmp;
    const std::string sys = tmp.path("sys");
    const std::string qvbbs = std::string(bin) + "/node/qvbbs";
    const std::string init = run(std::string(bin) + "/tools/qvinit " + quoted(sys) +
                                 " --password secret1 --qvbbs " + quoted(qvbbs), &st);
    ASSERT_EQ(st, 0) << init;
    Pane pane(tmp.path("tmux.sock"), 80, 20);
    ASSERT_TRUE(pane.start("cd " + quoted(sys + "/node1") + " && env -u QV_CONSOLE QV_TIME_SCALE=" + kTimeScale +
                           " ./run /L; sleep 60"));
    ASSERT_TRUE(pane.wait_for("Fast Sysop log on (Enter)=yes?")) << pane.screen();
    EXPECT_TRUE(pane.wait_for("Window 80x20: the screen needs 80x25")) << pane.screen();
}

}  // namespace
}  // namespace qv::test
