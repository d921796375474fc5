// qvctl on a system of two nodes: start, status, stop and restart without
// systemd (a systemctl that cannot reach systemd, as in a container, is the
// same as none), a node that does not stop on SIGTERM, and the nodes that a
// unit of systemd runs, through a stand-in systemctl.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <regex>
#include <string>

#include "tests/lines/dialogue.h"
#include "tests/lines/line_system.h"
#include "tests/support/support.h"

namespace qv::lines {
namespace {

using test::TempDir;

// Wraps a string in single quotes for the shell. A quote inside closes the quoting, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'. An empty string becomes '' and so
// remains an argument of its own.
std::string sh_quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The status line of node k: "STATE PID BY CALLER".
struct StatusLine {
    // All kept as text, since a column without a value holds "-". Convert pid to a number only for
    // a node that was running.
    std::string state, pid, by, caller;
};

class Qvctl : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(sys.create(2, &why)) << why;
        program = build_dir() + "/qvctl/qvctl";
    }
    void TearDown() override {
        // First the regular way, without systemctl and with a short timeout. The result is
        // ignored, as the nodes may well be stopped already.
        std::string out;
        (void)ctl("--no-systemd --timeout 2 stop", out);
        // Whatever a failed test left: the scripts' sessions.
        for (int k = 1; k <= 2; ++k) {
            std::ifstream in(sys.node_dir(k) + "/run.pid");
            int pid = 0;
            // The minus sign signals the whole process group, so the start script's children go
            // too. The guard is vital: kill with -1 would reach every process the user may signal,
            // and 0 the test's own group. A missing or unreadable run.pid just skips the node.
            if (in >> pid && pid > 1) ::kill(-pid, SIGKILL);
        }
        if (HasFailure()) std::fprintf(stderr, "%s\n", sys.diagnostics().c_str());
    }
    // qvctl with `args` on the system, the nodes on their fast clock.
    int ctl(const std::string& args, std::string& out, const std::string& env = "") {
        out.clear();
        // env holds shell assignments placed before the program, so they apply to this one run.
        // args goes in unquoted for the shell to split into words. Error output is merged into
        // out, in the order written.
        const std::string cmd = "QV_TIME_SCALE=" + sys.time_scale + " " + env + " " + sh_quoted(program) +
                                " --dir " + sh_quoted(sys.sys()) + " " + args + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return -1;
        char buf[4096];
        while (size_t got = fread(buf, 1, sizeof buf, p)) out.append(buf, got);
        // pclose waits for the command and returns a wait status, not an exit code. A run ended by
        // a signal gives -1, the same as one that could not be started.
        const int st = pclose(p);
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    StatusLine status(int k, const std::string& env = "") {
        std::string out;
        EXPECT_EQ(ctl("status", out, env), 0) << out;
        // Group 1 only anchors the match at the start of a line, so the columns begin at group 2.
        // From "1  running  4711  qvctl  -" come running, 4711, qvctl and "-". The last group runs
        // to the end of the line because a caller's name can contain spaces.
        const std::regex line("(^|\n)" + std::to_string(k) + " +(\\S+) +(\\S+) +(\\S+) +([^\n]+)");
        std::smatch m;
        if (!std::regex_search(out, m, line)) {
            ADD_FAILURE() << "no line of node " << k << " in:\n" << out;
            return {};
        }
        return {m[2], m[3], m[4], m[5]};
    }

    LineSystem sys;
    std::string program;
};

TEST_F(Qvctl, StartsListsAndStopsTheNodes) {
    std::string out;
    EXPECT_EQ(status(1).state, "stopped");
    EXPECT_EQ(status(2).state, "stopped");

    ASSERT_EQ(ctl("start", out), 0) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("Node 1 started \\(pid \\d+\\)\nNode 2 started \\(pid \\d+\\)\n")))
        << out;
    // Kept for later: once the node has stopped, its status shows no pid, and the checks on the
    // stop message and the dead process need it.
    const StatusLine one = status(1);
    EXPECT_EQ(one.state, "running");
    EXPECT_EQ(one.by, "qvctl");
    EXPECT_EQ(one.caller, "-");
    EXPECT_EQ(status(2).state, "running");
    // Starting a node that runs is not an error: the exit status is 0 and the message says so.
    EXPECT_EQ(ctl("start 1", out), 0);
    EXPECT_EQ(out, "Node 1 is running already\n");

    // A caller on node 1: the status names him from NODES.DAT.
    TelnetCaller c;
    ASSERT_TRUE(dial(c, sys.port(1)));
    ASSERT_TRUE(log_on(c, kSysopName, kSysopPassword));
    ASSERT_TRUE(to_main_menu(c));
    EXPECT_EQ(status(1).caller, kSysopName);
    EXPECT_EQ(status(2).caller, "-");

    // Stopping node 1 ends the call and leaves node 2 running.
    ASSERT_EQ(ctl("stop 1", out), 0) << out;
    // regex_match has to cover the whole output, so a line about node 2 would fail it.
    EXPECT_TRUE(std::regex_match(out, std::regex("Stopping node 1 \\(pid " + one.pid + "\\)\\.\\.\\.\nNode 1 stopped\n")))
        << out;
    EXPECT_TRUE(c.wait_closed(kPromptMs)) << "the caller is still on";
    EXPECT_FALSE(alive(std::stoi(one.pid)));
    EXPECT_FALSE(sys.exists("node1/run.pid"));
    EXPECT_EQ(sys.modem_pid(1), -1) << "the node's modem went with it";
    const StatusLine stopped = status(1);
    EXPECT_EQ(stopped.state, "stopped");
    EXPECT_EQ(stopped.pid, "-");
    EXPECT_EQ(stopped.caller, kSysopName) << "NODES.DAT keeps the last caller";
    EXPECT_EQ(status(2).state, "running");

    ASSERT_EQ(ctl("stop", out), 0) << out;
    // Compares the first line alone, as node 2's message holds a pid. Without a newline, npos + 1
    // wraps to 0 and the empty string fails the comparison.
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), "Node 1 is not running\n") << out;
    EXPECT_EQ(status(2).state, "stopped");
    // The start script did not start the stopped node again.
    EXPECT_EQ(sys.read("node2/run.out").find("keeps ending"), std::string::npos) << sys.read("node2/run.out");
}

TEST_F(Qvctl, RestartGivesANewNodeProcess) {
    std::string out;
    ASSERT_EQ(ctl("start 2", out), 0) << out;
    const StatusLine before = status(2);
    ASSERT_EQ(before.state, "running");
    EXPECT_EQ(status(1).state, "stopped");
    ASSERT_EQ(ctl("restart 2", out), 0) << out;
    const StatusLine after = status(2);
    EXPECT_EQ(after.state, "running");
    // A new pid together with the old process gone tells a true restart from a node that was left
    // running or started twice.
    EXPECT_NE(after.pid, before.pid);
    EXPECT_FALSE(alive(std::stoi(before.pid)));
    // The restarted node answers.
    TelnetCaller c;
    ASSERT_TRUE(dial(c, sys.port(2)));
    EXPECT_TRUE(c.wait_for("Your Name/Handle", kPromptMs)) << c.text;
}

// A node that ignores SIGTERM is killed when the time is up, and qvctl says so.
TEST_F(Qvctl, ANodeThatDoesNotStopIsKilled) {
    // Signals ignored with an empty trap stay ignored in the programs the shell starts, unless
    // those set their own handling. The script must be replaced before the start that runs it.
    sys.write("node1/run", "#!/bin/sh\ntrap '' TERM HUP\n" + sh_quoted(sys.qvbbs_path()) + "\n");
    std::string out;
    ASSERT_EQ(ctl("start 1", out), 0) << out;
    const StatusLine before = status(1);
    ASSERT_EQ(before.state, "running");
    // One second keeps the test short. The exit status is still 0, since the node is stopped in
    // the end.
    ASSERT_EQ(ctl("--timeout 1 stop 1", out), 0) << out;
    EXPECT_NE(out.find("Node 1 did not stop within 1 s: killed (SIGKILL)\n"), std::string::npos) << out;
    EXPECT_FALSE(alive(std::stoi(before.pid)));
    EXPECT_EQ(status(1).state, "stopped");
}

TEST_F(Qvctl, AStartThatFailsShowsWhy) {
    sys.write("node1/run", "#!/bin/sh\necho 'cannot go on' >&2\nexit 1\n");
    std::string out;
    // The 1 expected here is qvctl's own status; the one in the message is the script's. What the
    // script wrote to standard error has to be passed on.
    EXPECT_EQ(ctl("start 1", out), 1);
    EXPECT_NE(out.find("qvctl: node 1 did not start (its start script ended with 1):\ncannot go on\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(status(1).state, "stopped");
}

TEST_F(Qvctl, MistakesInTheCommandLine) {
    // Status 2 marks a command line that makes no sense, 1 a proper request that this system
    // cannot meet, such as node 3 of two. In the last case ctl has already given a --dir, and the
    // second one lacks its value.
    const struct {
        const char* args;
        int status;
        const char* says;
    } cases[] = {
        {"", 2, "qvctl: give start, stop, restart or status (qvctl --help tells more)\n"},
        {"halt", 2, "qvctl: unknown command halt (qvctl --help tells more)\n"},
        {"stop x", 2, "qvctl: not a node number: x (qvctl --help tells more)\n"},
        {"stop 3", 1, "qvctl: the system has no node 3 (NODES.DAT has 2)\n"},
        {"--timeout 0 stop", 2, "qvctl: --timeout takes seconds from 1 to 3600 (qvctl --help tells more)\n"},
        {"--dir", 2, "qvctl: --dir needs a value (qvctl --help tells more)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        std::string out;
        EXPECT_EQ(ctl(c.args, out), c.status);
        EXPECT_EQ(out, c.says);
    }
    TempDir empty;
    std::string out;
    // Built by hand because ctl names the test system's directory, while this run needs one
    // without NODES.DAT.
    const std::string cmd = sh_quoted(program) + " --dir " + sh_quoted(empty.root()) + " status 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    while (size_t got = fread(buf, 1, sizeof buf, p)) out.append(buf, got);
    EXPECT_EQ(WEXITSTATUS(pclose(p)), 1);
    EXPECT_EQ(out, "qvctl: no NODES.DAT in " + empty.root() + "/common or " + empty.root() + "\n");
}

// Node 1's unit runs under systemd (the stand-in systemctl says its working
// directory is node 1's): qvctl asks systemctl for it, and runs node 2 itself.
TEST_F(Qvctl, ANodeThatSystemdRunsGoesThroughSystemctl) {
    TempDir bin;
    const std::string log = bin.path("systemctl.log");
    // Logs its arguments, one line per call, and gives the same answer to show whichever unit is
    // asked about. So node 2's unit looks loaded as well, and only the working directory tells
    // qvctl that it is not node 2's. Other commands succeed and do nothing.
    bin.write("systemctl", "#!/bin/sh\necho \"$*\" >> " + sh_quoted(log) +
                               "\ncase \"$1\" in show) echo LoadState=loaded; echo WorkingDirectory=" +
                               sys.node_dir(1) + "; echo ActiveState=active;; esac\nexit 0\n");
    ASSERT_EQ(::chmod(bin.path("systemctl").c_str(), 0755), 0);
    const std::string env = "PATH=" + sh_quoted(bin.root() + ":" + std::getenv("PATH"));

    std::string out;
    ASSERT_EQ(ctl("start", out, env), 0) << out;
    EXPECT_NE(out.find("Node 1 started (quorvane-node@1.service)\n"), std::string::npos) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("Node 2 started \\(pid \\d+\\)\n"))) << out;
    // The newline in front requires an earlier line in the log: qvctl has to ask about the unit
    // before it starts it.
    EXPECT_NE(bin.read("systemctl.log").find("\nstart quorvane-node@1.service\n"), std::string::npos)
        << bin.read("systemctl.log");
    EXPECT_EQ(status(1, env).by, "systemd");
    // The unit claims to be active, yet the state shown is stopped: it follows the node itself and
    // not what systemctl says.
    EXPECT_EQ(status(1, env).state, "stopped") << "the stand-in started nothing";
    EXPECT_EQ(status(2, env).by, "qvctl");

    ASSERT_EQ(ctl("stop", out, env), 0) << out;
    EXPECT_NE(bin.read("systemctl.log").find("\nstop quorvane-node@1.service\n"), std::string::npos);
    EXPECT_FALSE(std::regex_search(bin.read("systemctl.log"), std::regex("(^|\n)(start|stop|restart) quorvane-node@2")))
        << "node 2 is never started or stopped through systemctl:\n" << bin.read("systemctl.log");
    EXPECT_EQ(status(2, env).state, "stopped");

    // --no-systemd: qvctl runs node 1 itself too.
    ASSERT_EQ(ctl("--no-systemd start 1", out, env), 0) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("Node 1 started \\(pid \\d+\\)\n"))) << out;
}

}  // namespace
}  // namespace qv::lines
