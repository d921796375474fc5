// End to end: the real node setup program on a system that qvinit wrote, in
// a terminal (a tmux pane of 80 x 25), started in node 1's directory.  The
// SysOp names the common directory, pages to node 2, rewrites its login
// message and leaves with ESC; afterwards NODES.DAT holds the new message in
// node 2's record and nothing else changed, and both nodes' NODECFG.DAT say
// who they are and where the common directory is.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "formats/node.h"
#include "tests/support/pane.h"
#include "tests/support/support.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kScreenWait = Pane::kScreenWait;

// Copies the record at a zero-based index out of the file's bytes. If the bytes end before the
// record does, the result is all zero.
NodeRecord record(const std::string& bytes, int index) {
    NodeRecord r{};
    if (bytes.size() >= (index + 1) * sizeof r) std::memcpy(&r, bytes.data() + index * sizeof r, sizeof r);
    return r;
}

// The full image of a NODECFG.DAT, built on a zeroed struct so that the comparisons at the end
// cover every byte and not just the two fields set here.
std::string nodecfg_bytes(int index, const char* common) {
    NodeConfig c{};
    c.node_index = static_cast<int16_t>(index);
    set_slot(c.common_dir, common);
    return std::string(reinterpret_cast<const char*>(&c), sizeof c);
}

TEST(NodesetEndToEnd, TheSysOpRewritesNodeTwosLoginMessage) {
    const char* bin = std::getenv("QV_TEST_BIN");
    if (!bin) GTEST_SKIP() << "QV_TEST_BIN is not set";
    int st = -1;
    run("tmux -V", &st);
    if (st != 0) GTEST_SKIP() << "tmux is not installed";

    TempDir tmp;
    const std::string sys = tmp.path("sys");
    const std::string init = run(std::string(bin) + "/tools/qvinit " + quoted(sys) + " --nodes 2 --password secret1", &st);
    ASSERT_EQ(st, 0) << init;
    const std::string before = tmp.read("sys/common/NODES.DAT");
    ASSERT_EQ(before.size(), 2 * sizeof(NodeRecord));
    // Index 7 and another directory differ from what the save should write, so the last check
    // can't pass on the old contents.
    tmp.write("sys/node2/NODECFG.DAT", nodecfg_bytes(7, "C:\\ELSEWHERE\\"));  // out of date

    Pane pane(tmp.path("tmux.sock"));
    const std::string nodeset = std::string(bin) + "/nodeset/nodeset";
    // The shell writes the program's exit code to a file once it has ended, which is how the test
    // learns of it. The sleep keeps the pane open afterwards, so a failing assertion can still
    // print the screen.
    ASSERT_TRUE(pane.start("cd " + quoted(sys + "/node1") + " && env -u QV_CONSOLE PATH=/usr/bin:/bin " +
                           quoted(nodeset) + "; echo $? > " + quoted(tmp.path("exit")) + "; sleep 60"));

    ASSERT_TRUE(pane.wait_for("Are you running Quorvane on a LAN (y/n)?")) << pane.screen();
    pane.type("n");
    ASSERT_TRUE(pane.wait_for("Enter path to common directory, 'Q' to quit:")) << pane.screen();
    EXPECT_NE(pane.screen().find("Unable to locate NODES.DAT"), std::string::npos);
    pane.type("C:\\COMMON");
    pane.keys("Enter");
    ASSERT_TRUE(pane.wait_for("Node# 01")) << pane.screen();
    const std::string form = pane.screen();
    EXPECT_NE(form.find("Port number......: 0"), std::string::npos) << form;
    EXPECT_NE(form.find("You are on node 1 of the"), std::string::npos) << form;
    EXPECT_NE(form.find("Port number (1-?) for this node, overrides QUORCON settings."), std::string::npos) << form;
    EXPECT_NE(form.find(" Records: PgUp/Dn Scroll  [F1] Add  [F2] Del  [F3] Clear  [F4] Ins  [F5] Print"),
              std::string::npos) << form;

    pane.keys("NPage");
    ASSERT_TRUE(pane.wait_for("Node# 02")) << pane.screen();
    // Five fields on from the port number, where the form starts, is the login message.
    pane.keys("Tab Tab Tab Tab Tab");
    ASSERT_TRUE(pane.wait_for("Message displayed to users when logging into this node.")) << pane.screen();
    pane.keys("Home");
    // Sixty deletes from the start of the field remove the old message; what remained of a longer
    // one would follow the new text and fail the next wait.
    for (int i = 0; i < 6; ++i) pane.keys("DC DC DC DC DC DC DC DC DC DC");
    pane.type("Welcome, caller of node two");
    // The three bytes are the UTF-8 form of the light shade character. Finding it right behind the
    // text shows that nothing of the old message is left, and that the typing has arrived before
    // ESC is sent.
    ASSERT_TRUE(pane.wait_for("Welcome, caller of node two\xE2\x96\x91")) << pane.screen();  // and the fill
    pane.keys("Escape");

    const auto until = std::chrono::steady_clock::now() + kScreenWait;
    while (!tmp.exists("exit") && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(50ms);
    ASSERT_EQ(tmp.read("exit"), "0\n") << pane.screen();

    const std::string after = tmp.read("sys/common/NODES.DAT");
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(0, sizeof(NodeRecord)), before.substr(0, sizeof(NodeRecord)));
    // Starts from node 2's record as it was and changes the message alone, so the byte comparison
    // catches a change to any other field.
    NodeRecord want = record(before, 1);
    set_slot(want.login_message, "Welcome, caller of node two");
    EXPECT_EQ(after.substr(sizeof(NodeRecord)), std::string(reinterpret_cast<const char*>(&want), sizeof want));
    // PgDn saved node 1 on the way, ESC node 2.
    EXPECT_EQ(tmp.read("sys/node1/NODECFG.DAT"), nodecfg_bytes(0, "C:\\COMMON\\"));
    EXPECT_EQ(tmp.read("sys/node2/NODECFG.DAT"), nodecfg_bytes(1, "C:\\COMMON\\"));
}

}  // namespace
}  // namespace qv::test
