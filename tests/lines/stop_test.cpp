// The stop end to end, as qvctl stop and systemctl stop do it: SIGTERM (or
// SIGHUP) to a node's start script, which passes it on to the node program.
// A caller at the main menu, one in the middle of a long screen and one in
// a door is told that the system is going down and is hung up; the call is
// written as a hang-up writes it (the caller's record, SYSTEM.LOG,
// NODES.DAT); no lock file is left; the script ends with the level of F10;
// the modem waits for the node to come back and takes the next call then.
// A node waiting for a call stops at once.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/door.h"
#include "formats/node.h"
#include "formats/user.h"
#include "node/comm/console_link.h"
#include "node/comm/stop.h"
#include "tests/lines/dialogue.h"
#include "tests/lines/line_system.h"
#include "tests/lines/telnet_caller.h"

namespace qv::lines {
namespace {

namespace fs = std::filesystem;

constexpr int kStopMs = 10000;  // qvctl gives a node 30 s

class NodeStop : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(sys.create(1, &why)) << why;
    }
    void TearDown() override {
        if (HasFailure()) std::fprintf(stderr, "%s\n", sys.diagnostics().c_str());
    }
    void start() { ASSERT_TRUE(sys.start(1)) << sys.diagnostics(); }

    // The stop as qvctl sends it: to the start script alone.
    void stop(int sig = SIGTERM) {
        const int script = sys.script_pid(1);
        ASSERT_GT(script, 0);
        ASSERT_EQ(::kill(script, sig), 0);
    }

    // The caller at the main menu's prompt.
    ::testing::AssertionResult to_menu(TelnetCaller& c) {
        ::testing::AssertionResult r = dial(c, sys.port(1));
        if (r) r = log_on(c, kSysopName, kSysopPassword);
        if (r) r = to_main_menu(c);
        return r;
    }

    // What a stopped node leaves: no lock file of the node's in the common
    // directory, no console socket; the start script ended with 0.
    void expect_stopped_cleanly() {
        EXPECT_EQ(sys.wait_exit(1, kStopMs), 0) << "the level of F10";
        std::vector<std::string> locks;
        for (const auto& e : fs::directory_iterator(sys.sys() + "/common"))
            if (e.path().extension() == ".LOK") locks.push_back(e.path().filename().string());
        EXPECT_EQ(locks, std::vector<std::string>{});
        EXPECT_FALSE(sys.exists("node1/" + std::string(link::kSocketName)));
    }

    // The call was written as a hang-up writes it.
    void expect_call_written(const UserRecord& before) {
        const std::string log = sys.read("common/SYSTEM.LOG");
        EXPECT_NE(log.find("NODE# 1, Ada Sysop online at 9600 baud"), std::string::npos) << log;
        EXPECT_NE(log.find(" User offline"), std::string::npos) << log;
        const UserRecord after = sys.record<UserRecord>("common/USERINFO.DAT", 0);
        EXPECT_EQ(+after.calls, before.calls + 1);
        EXPECT_GE(+after.last_call_time, +before.last_call_time);
        EXPECT_EQ(slot_text(sys.record<NodeRecord>("common/NODES.DAT").online_user), kSysopName);
        EXPECT_NE(sys.read("node1/NODE.LOG").find(" System down."), std::string::npos) << "shut down as F10 does";
    }

    // The modem waited for its node: started again, the node takes a call.
    void expect_next_call() {
        ASSERT_GT(sys.modem_pid(1), 0) << "the modem went with the node";
        start();
        TelnetCaller next;
        ASSERT_TRUE(dial(next, sys.port(1)));
        EXPECT_TRUE(next.wait_for("Your Name/Handle ", kPromptMs)) << next.text;
    }

    LineSystem sys;
};

TEST_F(NodeStop, ACallerAtTheMainMenuIsToldAndHungUp) {
    start();
    const UserRecord before = sys.record<UserRecord>("common/USERINFO.DAT", 0);
    TelnetCaller c;
    ASSERT_TRUE(to_menu(c));
    stop();
    EXPECT_TRUE(c.wait_for("The system is going down.  Please call again later.\r\n", kStopMs)) << c.text;
    EXPECT_TRUE(c.wait_closed(kStopMs)) << "the modem hung up";
    expect_stopped_cleanly();
    expect_call_written(before);
    expect_next_call();
}

// The main menu's screen is two megabytes that the caller reads only a
// little of: the node is in the middle of its output when the stop comes.
TEST_F(NodeStop, ACallerInTheMiddleOfALongScreenIsToldAndHungUp) {
    std::string screen = "\x1b[2J";
    while (screen.size() < 2'000'000) screen += "\x1b[0;1;36;40mQuorvane \xb0\xb1\xb2\xdb long screen row\r\n";
    screen += "--end of the long screen--\r\n";
    sys.write("menus/MAINM.ANS", screen);
    start();
    const UserRecord before = sys.record<UserRecord>("common/USERINFO.DAT", 0);
    TelnetCaller c;
    ASSERT_TRUE(dial(c, sys.port(1)));
    ASSERT_TRUE(log_on(c, kSysopName, kSysopPassword));
    ASSERT_TRUE(play(c, {{"Check for new mail and bulletins", "N"}, {"long screen row", ""}}));
    stop();
    EXPECT_TRUE(c.wait_for(kGoingDownText, kStopMs)) << c.text.substr(c.text.size() > 300 ? c.text.size() - 300 : 0);
    EXPECT_EQ(c.text.find("--end of the long screen--"), std::string::npos) << "the screen was not cut short";
    EXPECT_TRUE(c.wait_closed(kStopMs));
    expect_stopped_cleanly();
    expect_call_written(before);
}

// A door (without the carrier watch) and the program it left running are
// ended before the call ends.
TEST_F(NodeStop, ACallerInADoorIsToldAndHungUpAndTheDoorEnds) {
    DoorRecord d = sys.record<DoorRecord>("node1/DOORCTRL.DAT");
    set_slot(d.name, "Holder");
    set_slot(d.door_path, "C:\\NODE1\\");
    set_slot(d.program, "hold.sh");
    set_slot(d.params, "");
    d.watch_carrier = 0;
    sys.put_record("node1/DOORCTRL.DAT", d);
    sys.write("node1/hold.sh", "#!/bin/sh\nsleep 60 &\necho $! > sleeper.pid\nprintf 'HOLDING\\r\\n'\nwait\n");
    fs::permissions(sys.sys() + "/node1/hold.sh", fs::perms::owner_all, fs::perm_options::add);
    start();
    const UserRecord before = sys.record<UserRecord>("common/USERINFO.DAT", 0);
    TelnetCaller c;
    ASSERT_TRUE(to_menu(c));
    ASSERT_TRUE(play(c, {{"", "D"}, {"Doors: Open#, (L)ist, (Enter)=none? ", "1\r"}, {"HOLDING", ""}}));
    const int sleeper = std::atoi(sys.read("node1/sleeper.pid").c_str());
    ASSERT_GT(sleeper, 0);
    stop();
    EXPECT_TRUE(c.wait_for(kGoingDownText, kStopMs)) << c.text;
    EXPECT_TRUE(c.wait_closed(kStopMs));
    expect_stopped_cleanly();
    EXPECT_FALSE(alive(sleeper)) << "the door's child outlived the node";
    expect_call_written(before);
    const std::string log = sys.read("common/SYSTEM.LOG");
    EXPECT_NE(log.find("Door opened: Holder."), std::string::npos) << log;
    EXPECT_NE(log.find("Door closed."), std::string::npos) << log;
    EXPECT_EQ(log.find("System rebooted"), std::string::npos) << log;
}

// Between calls the node stops at once, for either signal.
TEST_F(NodeStop, ANodeWaitingForACallStopsAtOnce) {
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        start();
        const int64_t t0 = wall_ms();
        stop(sig);
        expect_stopped_cleanly();
        EXPECT_LT(wall_ms() - t0, 5000);
        EXPECT_NE(sys.read("node1/NODE.LOG").find(" System down."), std::string::npos);
    }
    expect_next_call();
}

}  // namespace
}  // namespace qv::lines
