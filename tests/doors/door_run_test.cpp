// Doors as child programs on the caller's line, for real: a shell script
// run on a fake line's node (through the relay), on a local call (the local
// screen and keyboard), and what carrier loss does with and without the
// watch.  The node waits on real processes here, so the clock is the
// host's while a door runs.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "node/boards/doors.h"
#include "node/comm/console.h"
#include "node/comm/keys.h"
#include "node/comm/serial.h"
#include "node/comm/stop.h"
#include "node/core/node.h"
#include "platform/clock.h"
#include "tests/doors/door_fixtures.h"
#include "tests/support/real_time.h"
#include "tests/support/support.h"
#include "tests/support/test_node.h"

namespace qv::test {
namespace {

std::string read_all(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string node_log(TestNode& t) { return t.dir.read("BBS/NODE.LOG"); }

std::string screen_text(TestNode& t) {
    std::string s;
    for (int row = 1; row <= 25; ++row) s += t.screen_row(row) + "\n";
    return s;
}

// Lines of the log in this order.
::testing::AssertionResult in_order(const std::string& log, std::initializer_list<const char*> lines) {
    size_t at = 0;
    for (const char* l : lines) {
        const size_t found = log.find(l, at);
        if (found == std::string::npos) return ::testing::AssertionFailure() << "no \"" << l << "\" in order in\n" << log;
        at = found;
    }
    return ::testing::AssertionSuccess();
}

// Ended: gone, or a zombie that nobody has reaped yet.
bool process_gone(int pid, int within_ms) {
    for (int waited = 0; waited < within_ms; waited += 20) {
        if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
        const std::string stat = read_all("/proc/" + std::to_string(pid) + "/stat");
        const size_t paren = stat.rfind(')');
        if (paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z') return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Event 3's text and the free text " in DOOR", a blank between them.
constexpr const char* kDroppedInDoor = " Dropped carrier  in DOOR";

constexpr const char* kGreeter = R"(name=$(sed -n 10p DOOR.SYS | tr -d '\r')
printf 'Hello %s (%s %s)\r\n' "$name" "$1" "$2"
printf 'Press a key: '
k=$(dd bs=1 count=1 2>/dev/null)
printf 'You pressed %s\r\n' "$k"
pwd > ran_in.txt
exit 3
)";

// The door runs in its directory with its parameters, reads its drop
// file, writes to the caller and reads what he types.
TEST(DoorRun, TheDoorTalksToTheCaller) {
    TestNode t;
    door_program(t, "BBS/DOORS/GREET.SH", kGreeter);
    install_doors(t, {door("Greeter", "C:\\BBS\\DOORS\\", "greet.sh", "one two")});
    const std::string bbs = t.n.paths.current_dir();
    {
        RealTime real(t);
        t.line.feed_at(real.now_ms() + 300, "x");
        open_door(t.n, 1);
    }
    t.flush();
    EXPECT_EQ(visible(t.line.output()),
              visible("\r\nLoading, please wait....Hello TEST CALLER (one two)\r\nPress a key: You pressed x\r\n"));
    EXPECT_NE(screen_text(t).find("Hello TEST CALLER (one two)"), std::string::npos) << screen_text(t);
    EXPECT_EQ(t.dir.read("BBS/DOORS/ran_in.txt"), t.dir.path("BBS/DOORS") + "\n");
    EXPECT_TRUE(in_order(node_log(t), {"Door opened: Greeter.", "Door closed."}));
    EXPECT_EQ(node_log(t).find("Dropped carrier"), std::string::npos);
    EXPECT_EQ(t.n.paths.current_dir(), bbs);
    EXPECT_EQ(t.n.port.open, 1) << "the port is the node's again";
}

// A door is a binary stretch of the line only when HOST.CFG's binary_doors
// names its program (commas or blanks between names, any case).
TEST(DoorRun, ADoorMarkedBinaryIsABinaryStretch) {
    struct Case {
        const char* binary_doors;  // nullptr: no HOST.CFG
        bool binary;
    };
    const Case cases[] = {
        {nullptr, false}, {"other.sh", false}, {"greet.sh", true}, {"ZMODEM.SH, Greet.SH", true},
        {"x.sh greet.sh", true}, {"greet", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binary_doors ? c.binary_doors : "no HOST.CFG");
        TestNode t;
        door_program(t, "BBS/DOORS/GREET.SH", "printf 'in the door'\n");
        install_doors(t, {door("Greeter", "C:\\BBS\\DOORS\\", "greet.sh", "")});
        if (c.binary_doors) t.dir.write("BBS/HOST.CFG", std::string("binary_doors = ") + c.binary_doors + "\n");
        {
            RealTime real(t);
            open_door(t.n, 1);
        }
        t.flush();
        if (!c.binary) {
            EXPECT_TRUE(t.line.binary_calls().empty());
            continue;
        }
        ASSERT_EQ(t.line.binary_calls(), (std::vector<bool>{true, false}));
        const std::string& out = t.line.output();
        const size_t start = t.line.binary_marks()[0], end = t.line.binary_marks()[1];
        EXPECT_EQ(out.substr(0, start), "\r\nLoading, please wait....");
        EXPECT_EQ(out.substr(start, end - start), "in the door");
    }
}

// What the caller typed before the door stays for the node.
TEST(DoorRun, TypedAheadKeysStayInTheReceiveRing) {
    TestNode t;
    door_program(t, "BBS/DOORS/HI.SH", "printf 'hi\\r\\n'\n");
    install_doors(t, {door("Hi", "C:\\BBS\\DOORS\\", "hi.sh")});
    t.type("abc");
    serial_poll_input(t.n);
    ASSERT_EQ(rx_count(t.n), 3);
    {
        RealTime real(t);
        open_door(t.n, 1);
    }
    EXPECT_EQ(rx_count(t.n), 3);
    t.flush();
    EXPECT_NE(t.line.output().find("hi\r\n"), std::string::npos);
}

// With the watch, carrier loss ends the door and everything it started.
TEST(DoorRun, CarrierLossUnderTheWatchEndsTheDoorsProcessGroup) {
    TestNode t;
    door_program(t, "BBS/DOORS/HOLD.SH", "sleep 30 &\necho $! > sleeper.pid\nprintf 'ready\\r\\n'\nwait\n");
    install_doors(t, {door("Holder", "C:\\BBS\\DOORS\\", "hold.sh", "", 10, 0, 1)});
    const auto start = std::chrono::steady_clock::now();
    {
        RealTime real(t);
        t.line.hang_up_at(real.now_ms() + 500);
        open_door(t.n, 1);
    }
    // Ended by the carrier loss, not by its child's sleep of 30 seconds
    // (a bound far above what the loss takes, on a busy machine too).
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25));
    const int sleeper = std::atoi(t.dir.read("BBS/DOORS/sleeper.pid").c_str());
    ASSERT_GT(sleeper, 0);
    EXPECT_TRUE(process_gone(sleeper, 20000)) << "the door's own child was left running";
    EXPECT_NE(t.line.output().find("ready\r\n"), std::string::npos);
    EXPECT_TRUE(in_order(node_log(t), {"Door opened: Holder.", "System rebooted", "Door closed.",
                                       kDroppedInDoor}));
}

// A stop of the node (SIGTERM) ends the door and everything it started,
// watch or no watch; then the call ends as a hang-up ends it.
TEST(DoorRun, AStopEndsTheDoorsProcessGroupAndThenTheCall) {
    TestNode t;
    ASSERT_TRUE(watch_stop_signals(t.n));
    door_program(t, "BBS/DOORS/HOLD.SH", "sleep 30 &\necho $! > sleeper.pid\nprintf 'ready\\r\\n'\nwait\n");
    install_doors(t, {door("Holder", "C:\\BBS\\DOORS\\", "hold.sh")});
    std::thread stopper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ::kill(::getpid(), SIGTERM);
    });
    const auto start = std::chrono::steady_clock::now();
    {
        RealTime real(t);
        open_door(t.n, 1);
    }
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    const int sleeper = std::atoi(t.dir.read("BBS/DOORS/sleeper.pid").c_str());
    ASSERT_GT(sleeper, 0);
    EXPECT_TRUE(process_gone(sleeper, 3000)) << "the door's own child was left running";
    EXPECT_EQ(t.n.call.connected, 0);
    t.flush();
    const std::string out = t.line.output();
    EXPECT_NE(out.find("ready\r\n"), std::string::npos) << visible(out);
    EXPECT_NE(out.find(kGoingDownText), std::string::npos) << visible(out);
    const std::string log = node_log(t);
    EXPECT_EQ(log.find("System rebooted"), std::string::npos) << "the watch did not end it";
    EXPECT_TRUE(in_order(log, {"Door opened: Holder.", "Door closed."}));
}

// Without it the node does not end the door; what it writes after the
// caller left goes nowhere, and the loss is logged when it returns.
TEST(DoorRun, CarrierLossWithoutTheWatchLetsTheDoorEnd) {
    TestNode t;
    door_program(t, "BBS/DOORS/SLOW.SH", "printf 'ready\\r\\n'\nsleep 1\nprintf 'after\\r\\n'\n");
    install_doors(t, {door("Slow", "C:\\BBS\\DOORS\\", "slow.sh")});
    {
        RealTime real(t);
        t.line.hang_up_at(real.now_ms() + 300);
        open_door(t.n, 1);
    }
    const std::string out = t.line.output();
    EXPECT_NE(out.find("ready\r\n"), std::string::npos) << visible(out);
    EXPECT_EQ(out.find("after"), std::string::npos) << visible(out);
    const std::string log = node_log(t);
    EXPECT_EQ(log.find("System rebooted"), std::string::npos);
    EXPECT_TRUE(in_order(log, {"Door opened: Slow.", "Door closed.", kDroppedInDoor}));
}

// A door without the watch learns of the loss as a program on a modem line
// does, from its terminal hanging up: one that waits for the caller's key
// ends then, and the node is not left waiting for a caller who is gone.
TEST(DoorRunHangup, ADoorWaitingForTheLostCallersKeyIsToldTheLineHungUp) {
    TestNode t;
    door_program(t, "BBS/DOORS/WAIT.SH",
                 "printf 'ready\\r\\n'\nk=$(timeout 40 dd bs=1 count=1 2>/dev/null)\n"
                 "printf 'went on\\r\\n' > went_on.txt\n");
    install_doors(t, {door("Waiter", "C:\\BBS\\DOORS\\", "wait.sh")});
    const auto start = std::chrono::steady_clock::now();
    {
        RealTime real(t);
        t.line.hang_up_at(real.now_ms() + 500);
        open_door(t.n, 1);
    }
    // Ended by the hang-up, long before its own timeout of 40 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_NE(t.line.output().find("ready\r\n"), std::string::npos) << visible(t.line.output());
    EXPECT_FALSE(t.dir.exists("BBS/DOORS/went_on.txt")) << "the door went on as if nothing happened";
    const std::string log = node_log(t);
    EXPECT_EQ(log.find("System rebooted"), std::string::npos);
    EXPECT_TRUE(in_order(log, {"Door opened: Waiter.", "Door closed.", kDroppedInDoor}));
}

// A call at the local keyboard: the door is on the local screen, and the
// SysOp's keys (those with a character) reach it.
TEST(DoorRun, ALocalCallsDoorIsOnTheLocalScreenAndKeyboard) {
    TestNode t({.local_call = true});
    door_program(t, "BBS/DOORS/LOCAL.SH",
                 "printf 'LOCAL HELLO\\r\\n'\nk=$(dd bs=1 count=1 2>/dev/null)\nprintf 'GOT %s\\r\\n' \"$k\"\n");
    install_doors(t, {door("Local", "C:\\BBS\\DOORS\\", "local.sh", "", 10, 0, 1)});
    t.press(kKeyF1);
    t.press('k');
    {
        RealTime real(t);
        open_door(t.n, 1);
    }
    const std::string screen = screen_text(t);
    EXPECT_NE(screen.find("LOCAL HELLO"), std::string::npos) << screen;
    EXPECT_NE(screen.find("GOT k"), std::string::npos) << screen;
    EXPECT_TRUE(in_order(node_log(t), {"Door opened: Local.", "Door closed."}));
    EXPECT_EQ(node_log(t).find("Dropped carrier"), std::string::npos);
}

// ---- the node's watch over the call while a door runs -------------------

// The caller's line, on which the SysOp presses `keys` at the local keyboard
// once the door has written `cue` (the relay reads the line as it moves the
// door's output, so the keys come while the door runs).
class CueLine : public FakeLine {
public:
    CueLine(Terminal& n, std::string cue, std::vector<int> keys) : n_(n), cue_(std::move(cue)), keys_(std::move(keys)) {}
    long read(uint8_t* data, size_t k) override {
        if (!keys_.empty() && output().find(cue_) != std::string::npos) {
            for (int key : keys_) push_local_key(n_, key);
            keys_.clear();
        }
        return FakeLine::read(data, k);
    }
    bool pressed() const { return keys_.empty(); }

private:
    Terminal& n_;
    std::string cue_;
    std::vector<int> keys_;
};

// Puts `line` on the node's port in place of the test's own.
void use_line(TestNode& t, FakeLine& line) {
    close_port(t.n);
    t.n.port.device = &line;
    line.set_carrier(true);
    open_port(t.n, 2400);
    line.status();
}

// A door that holds the line (with a child of its own) until it is ended.
constexpr const char* kHolder = "sleep 30 &\necho $! > sleeper.pid\nprintf 'ready\\r\\n'\nwait\n";

// The caller's time runs out in the door: he is warned at five and at two
// minutes as at the node's prompts, the status line goes on, and at the end
// the door and everything it started are ended and the call with it, as the
// time limit ends a call.  The clock runs 120 times faster here, the door on
// the host's time.
TEST(DoorTime, TheCallersTimeIsWatchedAndEndsTheDoor) {
    TestNode t;
    door_program(t, "BBS/DOORS/HOLD.SH", kHolder);
    install_doors(t, {door("Holder", "C:\\BBS\\DOORS\\", "hold.sh")});
    const auto start = std::chrono::steady_clock::now();
    {
        RealTime real(t, "120");
        CallTime& ct = t.n.call.time;
        t.n.call.logged_on = 1;
        ct.time_allowed = 3600;
        ct.logon_time = static_cast<time32>(plat::clock().now() - (3600 - 365));  // 6 minutes and 5 seconds left
        ct.last_status = plat::clock().now();
        open_door(t.n, 1);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    const int sleeper = std::atoi(t.dir.read("BBS/DOORS/sleeper.pid").c_str());
    ASSERT_GT(sleeper, 0);
    EXPECT_TRUE(process_gone(sleeper, 3000)) << "the door's own child was left running";
    const std::string out = t.line.output();
    const size_t ready = out.find("ready\r\n");
    const size_t warn5 = out.find("\r\a\aYou have 5 minutes remaining this call\r");
    const size_t warn2 = out.find("\r\a\aYou have 2 minutes remaining this call\r");
    const size_t over = out.find("\r\nYou have exceeded your time allowed in a 24 hour period!\r\n");
    ASSERT_NE(ready, std::string::npos) << visible(out);
    ASSERT_NE(warn5, std::string::npos) << visible(out);
    ASSERT_NE(warn2, std::string::npos) << visible(out);
    ASSERT_NE(over, std::string::npos) << visible(out);
    EXPECT_LT(warn5, warn2);
    EXPECT_LT(warn2, over);
    EXPECT_EQ(t.n.call.connected, 0);
    EXPECT_GT(t.line.dtr_drops(), 0) << "the line was hung up";
    EXPECT_NE(t.screen_row(25).find("Left: 0"), std::string::npos) << t.screen_row(25);
    const std::string log = node_log(t);
    EXPECT_TRUE(in_order(log, {"Door opened: Holder.", "Exceeded time limit, user logged off.", "Door closed."}));
    EXPECT_EQ(log.find("Dropped carrier"), std::string::npos) << log;
    EXPECT_EQ(log.find("System rebooted"), std::string::npos) << log;
}

// Alt-H at the local keyboard while a door runs hangs up on the caller, as
// at the node's prompts, and ends the door with everything it started.
TEST(DoorKeys, AltHHangsUpAndEndsTheDoor) {
    TestNode t;
    CueLine line(t.n, "ready", {key_alt('H'), 'Y'});
    use_line(t, line);
    door_program(t, "BBS/DOORS/HOLD.SH", kHolder);
    install_doors(t, {door("Holder", "C:\\BBS\\DOORS\\", "hold.sh")});
    const auto start = std::chrono::steady_clock::now();
    {
        RealTime real(t);
        open_door(t.n, 1);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(line.pressed());
    const int sleeper = std::atoi(t.dir.read("BBS/DOORS/sleeper.pid").c_str());
    ASSERT_GT(sleeper, 0);
    EXPECT_TRUE(process_gone(sleeper, 3000)) << "the door's own child was left running";
    EXPECT_EQ(t.n.call.connected, 0);
    EXPECT_FALSE(line.carrier());
    EXPECT_GT(line.dtr_drops(), 0);
    EXPECT_NE(screen_text(t).find("Force user off (Y/N)?"), std::string::npos) << screen_text(t);
    const std::string log = node_log(t);
    EXPECT_TRUE(in_order(log, {"Door opened: Holder.", "User forced off by SysOp", "Door closed."}));
    EXPECT_EQ(log.find("Dropped carrier"), std::string::npos) << log;
}

// The other function keys while a door runs: those that act on the call
// without taking the line or the screen from the door are performed; those
// that would (the help, the caller's record, chat, the security change, the
// shell) and those of the time between calls are ignored.  The door runs to
// its own end and the caller gets only what it wrote.
TEST(DoorKeys, KeysThatMakeNoSenseDuringADoorAreIgnored) {
    struct Case {
        const char* what;
        std::vector<int> keys;
        int16_t video;         // local_video afterwards
        int32_t added_secs;    // time the SysOp gave the caller
        bool exempt;
    };
    const Case cases[] = {
        {"F1 help", {kKeyF1}, 1, 0, false},
        {"F3 record", {key_f(3)}, 1, 0, false},
        {"F4 chat", {key_f(4)}, 1, 0, false},
        {"F8 answer", {key_f(8)}, 1, 0, false},
        {"Alt-S security", {key_alt('S'), '5', '0', '\r'}, 1, 0, false},
        {"Alt-J shell", {key_alt('J')}, 1, 0, false},
        {"F5 mirror", {key_f(5)}, 0, 0, false},
        {"Alt-I time", {key_alt('I'), '5', '\r'}, 1, 300, false},
        {"Alt-E exemption", {key_alt('E')}, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestNode t;
        CueLine line(t.n, "ready", c.keys);
        use_line(t, line);
        door_program(t, "BBS/DOORS/SHORT.SH", "printf 'ready\\r\\n'\nsleep 0.3\nprintf 'done\\r\\n'\n");
        install_doors(t, {door("Short", "C:\\BBS\\DOORS\\", "short.sh")});
        {
            RealTime real(t);
            t.n.call.logged_on = 1;
            t.n.call.time.time_allowed = 3600;
            t.n.call.time.logon_time = plat::clock().now();
            open_door(t.n, 1);
        }
        EXPECT_TRUE(line.pressed());
        EXPECT_EQ(visible(line.output()), visible("\r\nLoading, please wait....ready\r\ndone\r\n"));
        EXPECT_EQ(t.n.call.connected, 1);
        EXPECT_EQ(t.n.call.local_video, c.video);
        EXPECT_EQ(t.n.call.in_chat, 0);
        EXPECT_EQ(+t.n.call.user.security_level, 10);
        EXPECT_EQ(t.n.call.time.time_allowed, 3600 + c.added_secs);
        EXPECT_EQ((t.n.call.user.flags & uf_exempt) != 0, c.exempt);
        EXPECT_TRUE(in_order(node_log(t), {"Door opened: Short.", "Door closed."}));
        EXPECT_EQ(node_log(t).find("forced off"), std::string::npos);
    }
}

}  // namespace
}  // namespace qv::test
