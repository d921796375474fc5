// Doors end to end over the virtual modem: a qvinit system whose node runs
// its start script; the caller is a telnet client on 127.0.0.1.  The sample
// Greeter runs on the call (its output reaches the caller, his key reaches
// it); a door under the carrier watch is ended with everything it started
// when the caller vanishes; and the "$7" door ends the node, runs on the
// call the modem holds through the start script's errorlevel.7, and the
// restarted node takes the caller back into the door menu.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "formats/door.h"
#include "formats/maint.h"
#include "formats/security.h"
#include "node/core/node.h"
#include "tests/lines/console_watch.h"
#include "tests/lines/dialogue.h"
#include "tests/lines/line_system.h"
#include "tests/lines/telnet_caller.h"

namespace qv::lines {
namespace {

const std::string kDoorPrompt = "Doors: Open#, (L)ist, (Enter)=none? ";

class DoorLine : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(sys.create(1, &why)) << why;
    }
    void TearDown() override {
        if (HasFailure()) std::fprintf(stderr, "%s\n", sys.diagnostics().c_str());
    }
    void start() { ASSERT_TRUE(sys.start(1)) << sys.diagnostics(); }

    // The SysOp on the line, at the door prompt.
    ::testing::AssertionResult to_doors(TelnetCaller& c) {
        ::testing::AssertionResult r = lines::dial(c, sys.port(1));
        if (r) r = log_on(c, kSysopName, kSysopPassword);
        if (r) r = to_main_menu(c);
        if (r) r = play(c, {{"", "D"}, {kDoorPrompt.c_str(), ""}});
        return r;
    }

    // SYSTEM.LOG holds `text` within a few seconds (the call's lines are
    // merged into it at the end of the call).
    ::testing::AssertionResult logged(const std::string& text, int timeout_ms = kPromptMs) {
        const int64_t until = wall_ms() + timeout_ms;
        for (;;) {
            const std::string log = sys.read("common/SYSTEM.LOG") + sys.read("node1/NODE.LOG");
            if (log.find(text) != std::string::npos) return ::testing::AssertionSuccess();
            if (wall_ms() >= until) return ::testing::AssertionFailure() << "no \"" << text << "\" in\n" << log;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    LineSystem sys;
};

TEST_F(DoorLine, TheGreeterTalksWithTheCallerOnTheCall) {
    start();
    TelnetCaller c;
    ASSERT_TRUE(to_doors(c));
    ASSERT_TRUE(play(c, {{"", "1\r"},
                         {"Loading, please wait....", ""},
                         {"Hello, Ada Sysop!  This is the Greeter", ""},
                         {"minutes left this call.", ""},
                         {"Press any key to go back to the BBS... ", "z"},
                         {kDoorPrompt.c_str(), "Q\r"},
                         {"Command", "G"},
                         {"Log off system", "\r"},
                         {"Thank you for calling the", ""}}));
    EXPECT_TRUE(c.wait_closed(kPromptMs));
    EXPECT_TRUE(logged("Door opened: The Greeter."));
    EXPECT_TRUE(logged("Door closed."));
    EXPECT_EQ(sys.read("common/SYSTEM.LOG").find("Dropped carrier"), std::string::npos);
    // The drop files went into the node's own directory.
    EXPECT_NE(sys.read("node1/DOOR.SYS").find("\r\nAda Sysop\r\n"), std::string::npos);
    EXPECT_NE(sys.read("node1/DORINFO1.DEF").find("\r\nAda\r\nSysop\r\nCOM1\r\n9600 BAUD,N,8,1\r\n"),
              std::string::npos);
}

// Ended (this process reaps the orphans of the system, so an ended one may
// still be a zombie here).
bool process_gone(int pid, int within_ms) {
    for (int waited = 0; waited < within_ms; waited += 20) {
        if (!alive(pid)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST_F(DoorLine, ACallerWhoVanishesEndsAWatchedDoorAndAllItStarted) {
    DoorRecord d = sys.record<DoorRecord>("node1/DOORCTRL.DAT");
    set_slot(d.name, "Holder");
    set_slot(d.door_path, "C:\\NODE1\\");
    set_slot(d.program, "hold.sh");
    set_slot(d.params, "");
    d.watch_carrier = 1;
    sys.put_record("node1/DOORCTRL.DAT", d);
    sys.write("node1/hold.sh", "#!/bin/sh\nsleep 60 &\necho $! > sleeper.pid\nprintf 'HOLDING\\r\\n'\nwait\n");
    std::filesystem::permissions(sys.sys() + "/node1/hold.sh", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    start();
    TelnetCaller c;
    ASSERT_TRUE(to_doors(c));
    ASSERT_TRUE(play(c, {{"", "1\r"}, {"HOLDING", ""}}));
    const int sleeper = std::atoi(sys.read("node1/sleeper.pid").c_str());
    ASSERT_GT(sleeper, 0);
    c.vanish();
    EXPECT_TRUE(process_gone(sleeper, kPromptMs)) << "the door's child outlived the call";
    EXPECT_TRUE(logged("System rebooted"));
    EXPECT_TRUE(logged(" Dropped carrier  in DOOR"));
    EXPECT_TRUE(logged(" User offline"));
    // And the node takes the next caller.
    TelnetCaller next;
    EXPECT_TRUE(lines::dial(next, sys.port(1)));
}

// The caller's time runs out while a door without the carrier watch holds
// the line: the node ends the door and everything it started, tells the
// caller and hangs up, as the time limit ends a call at its prompts.
TEST_F(DoorLine, ADoorEndsWhenTheCallersTimeIsOver) {
    DoorRecord d = sys.record<DoorRecord>("node1/DOORCTRL.DAT");
    set_slot(d.name, "Holder");
    set_slot(d.door_path, "C:\\NODE1\\");
    set_slot(d.program, "hold.sh");
    set_slot(d.params, "");
    d.watch_carrier = 0;
    sys.put_record("node1/DOORCTRL.DAT", d);
    sys.write("node1/hold.sh", "#!/bin/sh\nsleep 600 &\necho $! > sleeper.pid\nprintf 'HOLDING\\r\\n'\nwait\n");
    std::filesystem::permissions(sys.sys() + "/node1/hold.sh", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    // Every level gets a minute a day (six seconds on the host's clock).
    const SecurityLevel level{1, 60, 1000};
    sys.write("node1/SECURITY.DAT", std::string(reinterpret_cast<const char*>(&level), sizeof level));
    start();
    TelnetCaller c;
    ASSERT_TRUE(to_doors(c));
    ASSERT_TRUE(play(c, {{"", "1\r"}, {"HOLDING", ""}}));
    const int sleeper = std::atoi(sys.read("node1/sleeper.pid").c_str());
    ASSERT_GT(sleeper, 0);
    EXPECT_TRUE(c.wait_for("You have exceeded your time allowed in a 24 hour period!", 3 * kPromptMs)) << c.text;
    EXPECT_TRUE(c.wait_closed(kPromptMs)) << "the node hangs up";
    EXPECT_TRUE(process_gone(sleeper, kPromptMs)) << "the door's child outlived the call";
    EXPECT_TRUE(logged("Exceeded time limit, user logged off."));
    EXPECT_TRUE(logged(" User offline"));
    EXPECT_EQ(sys.read("common/SYSTEM.LOG").find("Dropped carrier"), std::string::npos);
}

// The SysOp presses Alt-H at the node's keyboard while a door without the
// carrier watch holds the line: the node asks, hangs up on the caller and
// ends the door with everything it started.
TEST_F(DoorLine, AltHAtTheNodesKeyboardHangsUpOnACallerInADoor) {
    DoorRecord d = sys.record<DoorRecord>("node1/DOORCTRL.DAT");
    set_slot(d.name, "Holder");
    set_slot(d.door_path, "C:\\NODE1\\");
    set_slot(d.program, "hold.sh");
    set_slot(d.params, "");
    d.watch_carrier = 0;
    sys.put_record("node1/DOORCTRL.DAT", d);
    sys.write("node1/hold.sh", "#!/bin/sh\nsleep 600 &\necho $! > sleeper.pid\nprintf 'HOLDING\\r\\n'\nwait\n");
    std::filesystem::permissions(sys.sys() + "/node1/hold.sh", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    ConsoleWatch console;
    ASSERT_TRUE(console.ok());
    sys.terminal = console.path();
    start();
    TelnetCaller c;
    ASSERT_TRUE(to_doors(c));
    const size_t drawn = console.size();
    ASSERT_TRUE(play(c, {{"", "1\r"}, {"HOLDING", ""}}));
    const int sleeper = std::atoi(sys.read("node1/sleeper.pid").c_str());
    ASSERT_GT(sleeper, 0);
    ASSERT_TRUE(console.wait_for("HOLDING", drawn, kPromptMs)) << "the door is on the local screen";
    ASSERT_TRUE(console.type("\x1bh"));
    ASSERT_TRUE(console.wait_for("Force user off (Y/N)?", drawn, kPromptMs));
    ASSERT_TRUE(console.type("Y"));
    EXPECT_TRUE(c.wait_closed(kPromptMs)) << "the node hangs up";
    EXPECT_TRUE(process_gone(sleeper, kPromptMs)) << "the door's child outlived the call";
    EXPECT_TRUE(logged("User forced off by SysOp"));
    EXPECT_TRUE(logged(" User offline"));
    EXPECT_EQ(sys.read("common/SYSTEM.LOG").find("Dropped carrier"), std::string::npos);
}

// The whole way of an ERRORLEVEL door: the node saves the call and ends
// with 7, the start script runs the door on the call the modem holds, and
// the node started again goes on with the caller in the door menu.
TEST_F(DoorLine, AnErrorlevelDoorRunsOnTheHeldCallAndTheNodeTakesTheCallerBack) {
    start();
    const int first = sys.node_pid(1);
    TelnetCaller c;
    ASSERT_TRUE(to_doors(c));
    ASSERT_TRUE(play(c, {{"", "2\r"},
                         {"Loading, please wait....", ""},
                         {"Hello, Ada Sysop!  This is the Greeter", ""},
                         {"Press any key to go back to the BBS... ", "k"},
                         {kDoorPrompt.c_str(), "Q\r"},
                         {"Command", "G"},
                         {"Log off system", "\r"},
                         {"Thank you for calling the", ""}}));
    EXPECT_TRUE(c.wait_closed(kPromptMs));
    EXPECT_TRUE(logged("Exited with errorlevel set to 7 for The Greeter outside the node"));
    EXPECT_TRUE(logged("System reloaded after exit."));
    EXPECT_TRUE(logged(" User offline"));
    EXPECT_NE(sys.node_pid(1), first) << "the node program was started again";
    EXPECT_FALSE(sys.exists("node1/SYSEXIT.DAT"));
}

// The caller hangs up while the start script runs the "$7" door on the held
// call: the restarted node finds the saved call without its caller, ends it
// as a hang-up does (the logs and his record written), and answers the next
// caller.
TEST_F(DoorLine, ACallerWhoHangsUpInAnErrorlevelDoorLeavesTheNodeAnsweringTheNext) {
    start();
    const int first = sys.node_pid(1);
    TelnetCaller c;
    ASSERT_TRUE(to_doors(c));
    ASSERT_TRUE(play(c, {{"", "2\r"}, {"Press any key to go back to the BBS... ", ""}}));
    c.vanish();
    EXPECT_TRUE(logged("System reloaded after exit."));
    EXPECT_TRUE(logged(" Dropped carrier  in DOOR"));
    EXPECT_TRUE(logged(" User offline"));
    EXPECT_NE(sys.node_pid(1), first) << "the node program was started again";
    TelnetCaller next;
    ASSERT_TRUE(lines::dial(next, sys.port(1)));
    EXPECT_TRUE(play(next, {{"Your Name/Handle ", ""}}));
    EXPECT_FALSE(sys.exists("node1/SYSEXIT.DAT"));
}

// A maintenance event that asks for a restart after its command: the node
// program starts afresh in its own process (its start script sees no exit),
// its clock going on, so the event runs once, and the node answers again.
// An event is due a whole minute (of the node's clock) after the node
// started, at the seconds it started with; the node's clock runs at twice
// the real pace, so the node waits long in its waiting box before the event
// however busy the machine is, and the event's window of five seconds is
// two and a half real ones (on the tenfold clock of the other tests it was
// half a second, which a loaded machine could let pass).
TEST_F(DoorLine, AnEventsRestartStartsTheNodeProgramAfreshInPlace) {
    sys.time_scale = "2";
    sys.clock_start = "2026-01-05T11:59:30";  // a Monday
    MaintEvent e = sys.record<MaintEvent>("node1/MAINT.DAT");
    e.event_flags = static_cast<uint8_t>(e.event_flags | ev_enabled);
    set_slot(e.event_time, "12:00");
    set_slot(e.command, "echo ran >> ran.txt");
    e.reboot_after = 1;
    sys.put_record("node1/MAINT.DAT", e);
    start();
    const int pid = sys.node_pid(1);
    ASSERT_TRUE(logged("System rebooted"));
    // Up again: the modem has the node back on its cable, and a caller is answered.
    TelnetCaller c;
    EXPECT_TRUE(lines::dial(c, sys.port(1)));
    EXPECT_EQ(sys.node_pid(1), pid) << "the same process, started afresh";
    EXPECT_EQ(sys.read("node1/ran.txt"), "ran\n");
    EXPECT_EQ(sys.read("common/ERROR.LOG").find("restart"), std::string::npos);
}

}  // namespace
}  // namespace qv::lines
