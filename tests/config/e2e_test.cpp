// End to end: the real configuration editor on a system that qvinit wrote,
// in a terminal (a tmux pane of 80 x 25), started in node 1's directory.  The
// SysOp sets the serial port and the reset command on the Communications
// screen, the trashcan on the System Paths screen and a new security level,
// and leaves; afterwards SYSTEM.CFG differs from before in exactly those
// fields, SECURITY.DAT holds the new level in its place, and nothing else
// in the directory changed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "formats/security.h"
#include "formats/system_config.h"
#include "tests/support/pane.h"
#include "tests/support/support.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kScreenWait = Pane::kScreenWait;

SystemConfig config_of(const std::string& bytes) {
    SystemConfig c{};
    std::memcpy(&c, bytes.data(), std::min(bytes.size(), sizeof c));
    return c;
}

TEST(QuorconEndToEnd, TheSysOpEditsACoupleOfFields) {
    const char* bin = std::getenv("QV_TEST_BIN");
    if (!bin) GTEST_SKIP() << "QV_TEST_BIN is not set";
    int st = -1;
    run("tmux -V", &st);
    if (st != 0) GTEST_SKIP() << "tmux is not installed";

    TempDir tmp;
    const std::string sys = tmp.path("sys");
    const std::string init = run(std::string(bin) + "/tools/qvinit " + quoted(sys) + " --nodes 2 --password secret1", &st);
    ASSERT_EQ(st, 0) << init;
    const char* files[] = {"DOORCTRL.DAT", "FILECTRL.DAT", "MAINT.DAT", "MENUS.DAT", "SUBS.DAT",
                           "NODECFG.DAT",  "MOUSECFG.DAT", "protocol/XFERS.DAT"};
    std::vector<std::string> untouched;
    for (const char* f : files) untouched.push_back(tmp.read(std::string("sys/node1/") + f));
    const std::string cfg_before = tmp.read("sys/node1/SYSTEM.CFG");
    const std::string security_before = tmp.read("sys/node1/SECURITY.DAT");
    const std::string node2_before = tmp.read("sys/node2/SYSTEM.CFG");
    ASSERT_EQ(cfg_before.size(), sizeof(SystemConfig));
    ASSERT_GE(security_before.size(), 2 * sizeof(SecurityLevel));

    Pane pane(tmp.path("tmux.sock"));
    const std::string quorcon = std::string(bin) + "/config/quorcon";
    ASSERT_TRUE(pane.start("cd " + quoted(sys + "/node1") + " && env -u QV_CONSOLE " + quoted(quorcon) +
                           "; echo $? > " + quoted(tmp.path("exit")) + "; sleep 60"));

    ASSERT_TRUE(pane.wait_for("Quorvane Configuration Utility v2.00")) << pane.screen();
    EXPECT_NE(pane.screen().find("(3)...Communications Configuration"), std::string::npos);

    // The port is shown as 1 and stored as typed minus 1; the reset command
    // gets its carriage return.
    pane.type("3");
    ASSERT_TRUE(pane.wait_for("Communications port number that your modem is connected to.")) << pane.screen();
    EXPECT_NE(pane.screen().find("Communications port.......: 1"), std::string::npos) << pane.screen();
    pane.type("3");
    pane.keys("Down Down Down Down Down");
    ASSERT_TRUE(pane.wait_for("Command string to reset modem.")) << pane.screen();
    pane.keys("Home DC DC DC DC DC DC DC DC DC DC");
    pane.type("atz0");
    ASSERT_TRUE(pane.wait_for("Reset command.............: ATZ0\xE2\x96\x91")) << pane.screen();
    pane.keys("Escape");
    ASSERT_TRUE(pane.wait_for("(2)...System Paths")) << pane.screen();

    // The trashcan, typed in lower case without its backslash.
    pane.type("2");
    ASSERT_TRUE(pane.wait_for("Path to QVBBS.EXE and the BBS startup directory.")) << pane.screen();
    pane.keys("Up");
    ASSERT_TRUE(pane.wait_for("Path to directory for storage of bad uploads")) << pane.screen();
    for (int i = 0; i < 2; ++i) pane.keys("Home DC DC DC DC DC DC DC DC DC DC DC DC DC DC DC DC DC DC DC DC");
    pane.type("c:\\junk");
    ASSERT_TRUE(pane.wait_for("C:\\JUNK\xE2\x96\x91")) << pane.screen();
    pane.keys("Escape");
    ASSERT_TRUE(pane.wait_for("(5)...Security Definitions")) << pane.screen();

    // A new security level at the end of SECURITY.DAT.
    pane.type("5");
    ASSERT_TRUE(pane.wait_for("Record# 01")) << pane.screen();
    pane.keys("F1");
    ASSERT_TRUE(pane.wait_for("Record# ")) << pane.screen();
    pane.type("65000");
    pane.keys("Down");
    pane.type("90");
    pane.keys("Down");
    pane.type("4000");
    pane.keys("Escape");
    ASSERT_TRUE(pane.wait_for("ESC...Exit Configuration Editor")) << pane.screen();
    pane.keys("Escape");

    const auto until = std::chrono::steady_clock::now() + kScreenWait;
    while (!tmp.exists("exit") && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(50ms);
    ASSERT_EQ(tmp.read("exit"), "0\n") << pane.screen();

    SystemConfig want = config_of(cfg_before);
    want.comm_port = 2;
    set_slot(want.reset_cmd, "ATZ0|");
    set_slot(want.trashcan_dir, "C:\\JUNK\\");
    EXPECT_EQ(tmp.read("sys/node1/SYSTEM.CFG"), std::string(reinterpret_cast<const char*>(&want), sizeof want));
    const SecurityLevel added{65000, 90 * 60, 4000};
    EXPECT_EQ(tmp.read("sys/node1/SECURITY.DAT"),
              security_before + std::string(reinterpret_cast<const char*>(&added), sizeof added));
    for (size_t i = 0; i < std::size(files); ++i)
        EXPECT_EQ(tmp.read(std::string("sys/node1/") + files[i]), untouched[i]) << files[i];
    EXPECT_EQ(tmp.read("sys/node2/SYSTEM.CFG"), node2_before);  // another node's directory
}

// In a terminal smaller than its 80 x 25 screen the editor shows what fits
// and says on the terminal's last row that the rest is cut off.
TEST(QuorconEndToEnd, ASmallTerminalIsToldItIsTooSmall) {
    const char* bin = std::getenv("QV_TEST_BIN");
    if (!bin) GTEST_SKIP() << "QV_TEST_BIN is not set";
    int st = -1;
    run("tmux -V", &st);
    if (st != 0) GTEST_SKIP() << "tmux is not installed";
    TempDir tmp;
    const std::string sys = tmp.path("sys");
    const std::string init = run(std::string(bin) + "/tools/qvinit " + quoted(sys) + " --password secret1", &st);
    ASSERT_EQ(st, 0) << init;
    Pane pane(tmp.path("tmux.sock"), 70, 20);
    const std::string quorcon = std::string(bin) + "/config/quorcon";
    ASSERT_TRUE(pane.start("cd " + quoted(sys + "/node1") + " && env -u QV_CONSOLE " + quoted(quorcon) + "; sleep 60"));
    ASSERT_TRUE(pane.wait_for("Quorvane Configuration Utility v2.00")) << pane.screen();
    EXPECT_TRUE(pane.wait_for("Window 70x20: the screen needs 80x25")) << pane.screen();
}

}  // namespace
}  // namespace qv::test
