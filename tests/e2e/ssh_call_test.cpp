// End to end with OpenSSH's client: a node system whose lines take SSH
// callers (qvinit --ssh-port), and `ssh` in a tmux pane of 80 x 25, a UTF-8
// terminal, with a known-hosts file of the test's own.  A new caller enrols
// through the board's own logon and sees the main menu's frame as box
// characters; commands, sftp, scp and port forwarding are refused and
// leave the node waiting; the host key is the system's, the same on every
// node and after a restart.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "formats/user.h"
#include "tests/support/pane.h"
#include "tests/lines/dialogue.h"
#include "tests/lines/line_system.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

using lines::LineSystem;

class SshCall : public ::testing::Test {
protected:
    void SetUp() override {
        int st = -1;
        run("ssh -V", &st);
        ASSERT_EQ(st, 0) << "OpenSSH's client is not installed (tools/install-deps installs it)";
        run("tmux -V", &st);
        ASSERT_EQ(st, 0) << "tmux is not installed (tools/install-deps installs it)";
        sys.ssh = true;
        std::string why;
        ASSERT_TRUE(sys.create(2, &why)) << why;
        known_hosts = sys.dir + "/known_hosts";
    }
    void TearDown() override {
        if (HasFailure()) std::fprintf(stderr, "%s\n", sys.diagnostics().c_str());
    }
    // ssh's options: the test's own known-hosts file, no configuration of the machine's.
    std::string ssh_opts() const {
        return "-F /dev/null -o UserKnownHostsFile=" + quoted(known_hosts) +
               " -o StrictHostKeyChecking=accept-new -o BatchMode=yes -o ConnectTimeout=5 -o LogLevel=ERROR";
    }
    std::string keyscan(int port) {
        return run("ssh-keyscan -T 5 -t ed25519 -p " + std::to_string(port) + " 127.0.0.1 2>/dev/null");
    }
    // The node answers the next caller: a telnet caller gets the name prompt.
    ::testing::AssertionResult node_waits(int k) {
        lines::TelnetCaller c;
        if (!c.dial(sys.port(k), lines::kDialMs)) return ::testing::AssertionFailure() << "no answer";
        if (!c.wait_for("Your Name/Handle ", lines::kPromptMs))
            return ::testing::AssertionFailure() << "no name prompt: " << c.text;
        return ::testing::AssertionSuccess();
    }

    LineSystem sys;
    std::string known_hosts;
};

struct Step {
    const char* prompt;
    const char* keys;
    bool enter;
};

TEST_F(SshCall, ANewCallerEnrolsOverSshAndSeesTheFrameDrawn) {
    ASSERT_TRUE(sys.start(1)) << sys.diagnostics();
    Pane pane(sys.dir + "/tmux.sock");
    pane.wait = 15s;
    ASSERT_TRUE(pane.start("ssh -tt " + ssh_opts() + " -p " + std::to_string(sys.ssh_port(1)) +
                           " new@127.0.0.1; echo \"ssh ended $?\" > " + quoted(sys.dir + "/ssh.exit") + "; sleep 60"));
    const Step steps[] = {
        {"Your Name/Handle", "NEW", true},
        {"Enter complete Name or Handle :", "Sasha Shell", true},
        {"Enter Password to use (15 chars max):", "pw1234", true},
        {"Re-enter your password for verification:", "pw1234", true},
        {"Enter your phone number in format 000-000-0000:", "555-123-4567", true},
        {"Enter your City and State:", "Springfield, XX", true},
        {"Graphics Mode #:", "1", true},
        {"Enter your comm program's type from the list above:", "2", true},
        {"Screen length in number of usable lines", "", true},
        {"Full Screen Message Editor (Enter)=yes?", "", true},
        {"Do you want HotKeys enabled (Enter)=yes?", "Y", true},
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
        {"Command", "", false},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(pane.wait_for(s.prompt)) << "waiting for " << s.prompt << "\n" << pane.screen();
        if (*s.keys) pane.type(s.keys);
        if (s.enter) pane.keys("Enter");
    }
    // The main menu's frame, drawn with the box characters of a UTF-8 terminal.
    const std::string menu = pane.screen();
    EXPECT_TRUE(menu.find("\u2550") != std::string::npos || menu.find("\u2500") != std::string::npos) << menu;
    EXPECT_NE(sys.read("node1/modem.log").find("charset utf8"), std::string::npos) << sys.read("node1/modem.log");
    pane.type("G");
    ASSERT_TRUE(pane.wait_for("Log off system")) << pane.screen();
    pane.keys("Enter");
    // The node hung up: ssh ends.
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!std::filesystem::exists(sys.dir + "/ssh.exit") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(50ms);
    EXPECT_NE(LineSystem::read_file(sys.dir + "/ssh.exit").find("ssh ended"), std::string::npos) << pane.screen();
    const std::string users = sys.read("common/USERINFO.DAT");
    ASSERT_EQ(users.size(), 2 * sizeof(UserRecord));
    UserRecord u{};
    std::memcpy(&u, users.data() + sizeof(UserRecord), sizeof u);
    EXPECT_EQ(slot_text(u.name), "Sasha Shell");
    EXPECT_NE(sys.read("node1/modem.log").find("caller ssh 127.0.0.1:"), std::string::npos);
}

TEST_F(SshCall, EverythingButATerminalIsRefusedAndTheNodeWaits) {
    ASSERT_TRUE(sys.start(1)) << sys.diagnostics();
    const std::string port = std::to_string(sys.ssh_port(1));
    int st = 0;
    std::string out = run("timeout 20 ssh " + ssh_opts() + " -p " + port + " x@127.0.0.1 ls /", &st);
    EXPECT_NE(st, 0) << out;
    EXPECT_EQ(out.find("bin"), std::string::npos) << out;
    out = run("echo ls | timeout 20 sftp -b - " + ssh_opts() + " -P " + port + " x@127.0.0.1", &st);
    EXPECT_NE(st, 0) << out;
    const std::string file = sys.dir + "/upload.txt";
    std::ofstream(file) << "not for the board\n";
    for (const char* mode : {"", "-O "}) {  // scp over sftp, and the old protocol (a command)
        out = run("timeout 20 scp " + std::string(mode) + ssh_opts() + " -P " + port + " " + quoted(file) +
                  " x@127.0.0.1:/tmp/qv-scp-test", &st);
        EXPECT_NE(st, 0) << mode << out;
    }
    EXPECT_FALSE(std::filesystem::exists("/tmp/qv-scp-test"));
    // -L: ssh listens here and asks the modem for a channel to the telnet port on each connection.
    const int lport = lines::port_free(sys.base + 50) ? sys.base + 50 : sys.base + 51;
    const std::string fwd_out = sys.dir + "/fwd.out";
    run("timeout 20 ssh -N " + ssh_opts() + " -o ExitOnForwardFailure=yes -L " + std::to_string(lport) +
        ":127.0.0.1:" + std::to_string(sys.port(1)) + " -p " + port + " x@127.0.0.1 > " + quoted(fwd_out) +
        " 2>&1 & echo $! > " + quoted(sys.dir + "/fwd.pid"));
    lines::TelnetCaller through;
    bool listening = false;
    for (int i = 0; i < 100 && !listening; ++i) {
        listening = through.connect(lport);
        if (!listening) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(listening) << LineSystem::read_file(fwd_out);
    EXPECT_TRUE(through.wait_closed(5000)) << "the forwarded connection is refused";
    EXPECT_EQ(through.text.find("Your Name/Handle"), std::string::npos);
    run("kill $(cat " + quoted(sys.dir + "/fwd.pid") + ") 2>/dev/null");
    const std::string log = sys.read("node1/modem.log");
    EXPECT_NE(log.find("refused a command (exec)"), std::string::npos) << log;
    EXPECT_NE(log.find("refused the subsystem sftp"), std::string::npos) << log;
    EXPECT_EQ(log.find("caller ssh"), std::string::npos) << "none of them was a call";
    EXPECT_TRUE(node_waits(1));
}

TEST_F(SshCall, TheHostKeyIsTheSystemsOnEveryNodeAndAfterARestart) {
    ASSERT_TRUE(sys.start(1)) << sys.diagnostics();
    ASSERT_TRUE(sys.start(2)) << sys.diagnostics();
    auto key_of = [](const std::string& scan) {
        const size_t at = scan.find("ssh-ed25519 ");
        return at == std::string::npos ? std::string() : scan.substr(at, scan.find('\n', at) - at);
    };
    const std::string one = key_of(keyscan(sys.ssh_port(1)));
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(key_of(keyscan(sys.ssh_port(2))), one);
    sys.stop(1);
    ASSERT_TRUE(sys.start(1)) << sys.diagnostics();
    EXPECT_EQ(key_of(keyscan(sys.ssh_port(1))), one);
    EXPECT_TRUE(node_waits(1));
}

}  // namespace
}  // namespace qv::test
