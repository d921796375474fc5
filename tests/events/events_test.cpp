// Maintenance events on a scripted modem line under the manual clock: each
// kind at its time with its log line and its exit, the modem taken off hook
// first, a missed window, and the waiting box's next-event line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "formats/maint.h"
#include "node/comm/console.h"
#include "node/core/wait_for_call.h"
#include "node/core/events.h"
#include "node/core/node.h"
#include "platform/clock.h"
#include "tests/modemctl/hayes_line.h"
#include "tests/support/support.h"
#include "tests/support/test_node.h"

namespace qv::test {
namespace {

constexpr uint8_t kEveryDay = ev_sunday | ev_monday | ev_tuesday | ev_wednesday | ev_thursday | ev_friday |
                              ev_saturday;
constexpr int64_t kMinuteMs = 60000;

// A modem line that rings at a set clock time, so that the wait for a call ends.
class EventLine : public HayesLine {
public:
    int64_t ring_ms = -1;
    plat::ModemStatus status() override {
        if (ring_ms >= 0 && plat::clock().now_ms() >= ring_ms) set_ring(true);
        return HayesLine::status();
    }
    int64_t ready_at_ms() const override {
        const int64_t t = HayesLine::ready_at_ms();
        if (ring_ms > plat::clock().now_ms() && (t < 0 || ring_ms < t)) return ring_ms;
        return t;
    }
};

// "hh:mm" of the test clock `minutes` from its start.
std::string hhmm_in(int minutes) {
    const std::tm tm = plat::local_tm(static_cast<plat::time32>(kTestStartMs / 1000 + minutes * 60));
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d", tm.tm_hour, tm.tm_min);
    return buf;
}

MaintEvent event(const std::string& at, const char* command, int16_t level = 0, int16_t reboot = 0,
                 uint8_t flags = ev_enabled | kEveryDay) {
    MaintEvent e{};
    e.event_flags = flags;
    set_slot(e.event_time, at);
    set_slot(e.command, command);
    e.errorlevel = level;
    e.reboot_after = reboot;
    return e;
}

class Events : public ::testing::Test {
protected:
    Events() {
        attach(t, line);
        n.call.user = UserRecord{};
        line.answer("ATH1", {{"0\r", 100}});
        line.answer("ATE0V0Q0S0=0", {{"0\r", 100}});
    }
    void install(const std::vector<MaintEvent>& events) {
        t.dir.write("BBS/MAINT.DAT",
                    std::string(reinterpret_cast<const char*>(events.data()), events.size() * sizeof(MaintEvent)));
        load_maint_events(n);
    }
    // The wait for a call until the modem rings `minutes` from the start.
    void wait_until_ring(int minutes) {
        line.ring_ms = kTestStartMs + minutes * kMinuteMs;
        ASSERT_EQ(t.exit_level([this] { wait_for_call(n); }), -1) << "the node ended";
    }
    // Runs the next event by itself, on the port as the waiting loop leaves
    // it; the ERRORLEVEL it ended with, -1 when none.
    int run_next() {
        open_port(n, 2400);
        return t.exit_level([this] { run_maint_event(n); });
    }
    std::string node_log() { return t.dir.read("BBS/NODE.LOG"); }
    // The box's event line: what stands after "Next System Event:".
    std::string box_event() {
        std::string s;
        for (int col = n.screen.box_x + 23; col <= n.screen.box_x + 27; ++col)
            s += static_cast<char>(n.screen.cell(col, n.screen.box_y + 7).ch);
        return s;
    }
    // Clock times of the node's writes of `command`.
    std::vector<int64_t> sent(const std::string& command) {
        std::vector<int64_t> at;
        for (const auto& [ms, bytes] : line.writes())
            if (bytes.find(command) != std::string::npos) at.push_back(ms);
        return at;
    }

    TestNode t;
    EventLine line;
    Node& n = t.n;
};

// A program event runs at its minute: the log line, the modem off hook,
// the command through the command interpreter; the box then shows the next
// event (the same one tomorrow).
TEST_F(Events, AProgramEventRunsAtItsTime) {
    const std::string at = hhmm_in(5);
    install({event(at, "echo ran > ran.txt")});
    EXPECT_EQ(n.screen.next_event_hhmm, at);
    wait_until_ring(10);
    EXPECT_EQ(t.dir.read("BBS/ran.txt"), "ran\n");
    EXPECT_NE(node_log().find("Maint: echo ran > ran.txt \r\n"), std::string::npos) << node_log();
    const std::vector<int64_t> offhook = sent("ATH1\r");
    ASSERT_EQ(offhook.size(), 1u);
    EXPECT_GE(offhook[0], kTestStartMs + 5 * kMinuteMs);
    EXPECT_LT(offhook[0], kTestStartMs + 5 * kMinuteMs + 1000);
    EXPECT_EQ(n.next_event_time, kTestStartMs / 1000 + 5 * 60 + 86400 + (n.next_event_time % 60));
    EXPECT_EQ(box_event(), at);
}

TEST_F(Events, TheBoxSaysNoneWithoutEvents) {
    install({event(hhmm_in(5), "true", 0, 0, kEveryDay)});  // switched off
    EXPECT_EQ(n.next_event_time, 0);
    wait_until_ring(1);
    EXPECT_EQ(box_event(), "None ");
}

// An ERRORLEVEL event ends the node with it; a command beside it is not run.
TEST_F(Events, AnErrorlevelEventEndsTheNode) {
    struct Case {
        const char* command;
        const char* logged;
    };
    for (const Case& c : {Case{"", "Maint: exited with errorlevel 9\r\n"},
                          Case{"echo ran > ran.txt", "Maint: echo ran > ran.txt \r\n"}}) {
        SCOPED_TRACE(c.command);
        const size_t offhook_before = sent("ATH1\r").size();
        n.events.events = {event(hhmm_in(5), c.command, 9)};
        n.events.next_index = 0;
        EXPECT_EQ(run_next(), 9);
        EXPECT_NE(node_log().find(c.logged), std::string::npos) << node_log();
        EXPECT_FALSE(t.dir.exists("BBS/ran.txt"));
        EXPECT_EQ(sent("ATH1\r").size(), offhook_before + 1) << "the line is busy for the start script's work";
        t.dir.write("BBS/NODE.LOG", "");
    }
}

// "execscript" in any case runs the script after its blank.
TEST_F(Events, AScriptEventRunsItsScript) {
    t.dir.write("BBS/SCRIPTS/EVENT.OSL", "main()\r\n{\r\n  syslog(\"event script ran\");\r\n}\r\n");
    n.events.events = {event(hhmm_in(5), "EXECSCRIPT C:\\BBS\\SCRIPTS\\EVENT.OSL")};
    n.events.next_index = 0;
    EXPECT_EQ(run_next(), -1);
    const std::string log = node_log();
    const size_t maint = log.find("Maint: EXECSCRIPT C:\\BBS\\SCRIPTS\\EVENT.OSL ");
    ASSERT_NE(maint, std::string::npos) << log;
    EXPECT_NE(log.find("event script ran", maint), std::string::npos) << log;
    EXPECT_EQ(n.events.next_index, 0);  // tomorrow's first
}

// The restart after the command: logged, and the node program starts again.
TEST_F(Events, ARestartAfterTheCommandStartsTheNodeAgain) {
    int restarts = 0;
    n.restart_fn = [&] { ++restarts; };
    n.events.events = {event(hhmm_in(5), "echo ran > ran.txt", 0, 1)};
    n.events.next_index = 0;
    EXPECT_EQ(run_next(), -1);
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(t.dir.exists("BBS/ran.txt"));
    const std::string log = node_log();
    EXPECT_LT(log.find("Maint: echo ran"), log.find("System rebooted"));
    ASSERT_NE(log.find("System rebooted"), std::string::npos) << log;

    // No command, no restart.
    n.events.events = {event(hhmm_in(5), "", 0, 1)};
    n.events.next_index = 0;
    EXPECT_EQ(run_next(), -1);
    EXPECT_EQ(restarts, 1);
}

// Off hook: the command again while the modem does not say OK, at most
// max_init_tries + 1 times in all.
TEST_F(Events, TheModemIsTakenOffHookUntilItSaysOk) {
    line.answer("ATH1", {{"4\r", 100}, {"4\r", 100}, {"0\r", 100}});
    n.events.events = {event(hhmm_in(5), "true")};
    n.events.next_index = 0;
    EXPECT_EQ(run_next(), -1);
    EXPECT_EQ(sent("ATH1\r").size(), 3u);

    line.answer("ATH1", {{"4\r", 100}});
    n.cfg.max_init_tries = 2;
    n.events.next_index = 0;
    EXPECT_EQ(run_next(), -1);
    EXPECT_EQ(sent("ATH1\r").size(), 3u + 3u);
}

// A window missed by more than five seconds: the event does not run late,
// the miss is logged, and the next event still runs at its time.
TEST_F(Events, AMissedWindowPassesToTheNextEvent) {
    const std::string late = hhmm_in(0), next = hhmm_in(3);
    n.events.events = {event(late, "echo late > late.txt"), event(next, "echo next > next.txt")};
    n.events.next_index = 0;
    n.next_event_time = static_cast<time32>(kTestStartMs / 1000 - 6);
    n.screen.next_event_hhmm = late;
    wait_until_ring(5);
    EXPECT_FALSE(t.dir.exists("BBS/late.txt"));
    EXPECT_EQ(t.dir.read("BBS/next.txt"), "next\n");
    const std::string log = node_log();
    const size_t missed = log.find("Maint: missed the event of " + late);
    ASSERT_NE(missed, std::string::npos) << log;
    EXPECT_LT(missed, log.find("Maint: echo next > next.txt "));
    EXPECT_EQ(log.find("Maint: echo late"), std::string::npos);
}

TEST(EventWindow, DueFromItsSecondToFiveSecondsAfter) {
    TestNode t;
    EXPECT_EQ(event_window(t.n), EventWindow::none);
    const time32 now = t.clock.now();
    struct Case {
        int offset;
        EventWindow want;
    };
    for (const Case& c : {Case{1, EventWindow::not_yet}, Case{0, EventWindow::due}, Case{-5, EventWindow::due},
                          Case{-6, EventWindow::missed}}) {
        t.n.next_event_time = now + c.offset;
        EXPECT_EQ(event_window(t.n), c.want) << c.offset;
    }
}

}  // namespace
}  // namespace qv::test
