// The wait between calls on a scripted modem line under the manual clock:
// the box and its moves, blanking, the ring, the SysOp's keys and the SysOp-
// on-next offer, a due maintenance event, the answer delay, and how seldom an
// idle node wakes.  A console is attached to the node's socket, so that
// somebody sees the box; WaitForCallUnwatched has nobody looking.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli/version.h"
#include "node/comm/console.h"
#include "node/comm/keys.h"
#include "node/comm/serial.h"
#include "node/core/wait_for_call.h"
#include "node/core/node.h"
#include "tests/modemctl/hayes_line.h"
#include "node/comm/stop.h"
#include "tests/support/support.h"
#include "tests/support/test_console.h"
#include "tests/support/test_node.h"

namespace qv::test {
namespace {

constexpr int kEsc = 27;
constexpr int64_t kStart = kTestStartMs;  // a whole second
constexpr int kBoxW = 32, kBoxH = 8;
constexpr uint8_t kFrameAttr = 0x13;    // cyan on blue
constexpr uint8_t kTitleAttr = 0x1E;    // yellow on blue
constexpr uint8_t kWaitingAttr = 0x1A;  // light green on blue

// A modem line on which things happen at set clock times: the modem rings,
// the SysOp presses a key, the test looks at the screen.  Each moment wakes
// the node's wait as a real event would, except "quiet" ones, which are only
// seen when the node reads the modem status (a real port's ring).
class WaitLine : public HayesLine {
public:
    void at(int64_t ms, std::function<void()> act, bool quiet = false) {
        auto pos = std::find_if(acts_.begin(), acts_.end(), [&](const Act& a) { return a.at > ms; });
        acts_.insert(pos, Act{ms, std::move(act), quiet});
    }
    void set_status_poll(int64_t ms) { poll_ms_ = ms; }

    plat::ModemStatus status() override {
        fire(true);
        return HayesLine::status();
    }
    long read(uint8_t* data, size_t n) override {
        fire(false);
        return HayesLine::read(data, n);
    }
    bool ready_now() override { return fire(false) || HayesLine::ready_now(); }
    int64_t ready_at_ms() const override {
        int64_t t = HayesLine::ready_at_ms();
        const int64_t now = plat::clock().now_ms();
        for (const Act& a : acts_) {
            if (a.quiet || a.at <= now) continue;
            if (t < 0 || a.at < t) t = a.at;
            break;
        }
        return t;
    }
    int64_t status_poll_ms() const override { return poll_ms_; }

private:
    struct Act {
        int64_t at;
        std::function<void()> act;
        bool quiet;
    };
    // Runs what is due; quiet moments only when the status is read.
    bool fire(bool status_read) {
        const int64_t now = plat::clock().now_ms();
        bool any = false;
        for (auto it = acts_.begin(); it != acts_.end() && it->at <= now;) {
            if (it->quiet && !status_read) {
                ++it;
                continue;
            }
            auto act = std::move(it->act);
            it = acts_.erase(it);
            act();
            any = true;
        }
        return any;
    }
    std::vector<Act> acts_;
    int64_t poll_ms_ = -1;
};

// The text of a row between two columns (1-based, inclusive).
std::string cells(const Node& n, int row, int from, int to) {
    std::string s;
    for (int col = from; col <= to; ++col) s += static_cast<char>(n.screen.cell(col, row).ch);
    return s;
}

std::string frame_row(char left, char fill, char right) {
    return std::string(" ") + left + std::string(28, fill) + right + " ";
}

// The box's fixed rows, as the screen must show them at offsets x, y.
const std::vector<std::pair<int, std::string>>& fixed_rows() {
    static const std::vector<std::pair<int, std::string>> rows = {
        {1, frame_row('\xC9', '\xCD', '\xBB')},
        {4, frame_row('\xC7', '\xC4', '\xB6')},
        {kBoxH, frame_row('\xC8', '\xCD', '\xBC')},  // the box's last row
    };
    return rows;
}

void expect_box_at(const Node& n, int x, int y) {
    SCOPED_TRACE("box at " + std::to_string(x) + "," + std::to_string(y));
    for (const auto& [r, text] : fixed_rows()) {
        EXPECT_EQ(visible(cells(n, y + r, x + 1, x + kBoxW)), visible(text)) << "box row " << r;
        EXPECT_EQ(n.screen.cell(x + 1, y + r).attr, kFrameAttr);
    }
    std::string title = "   Quorvane v" + std::string(kVersion);
    title.resize(22, ' ');
    EXPECT_EQ(cells(n, y + 2, x + 6, x + 27), title);
    EXPECT_EQ(n.screen.cell(x + 9, y + 2).attr, kTitleAttr);
    EXPECT_EQ(cells(n, y + 5, x + 2, x + 16), "\xBA Last Caller: ");
    EXPECT_EQ(cells(n, y + 7, x + 2, x + 22), "\xBA Next System Event: ");
}

bool rows_blank(const Node& n) {
    for (int row = 1; row <= Screen::kTextRows; ++row)
        if (cells(n, row, 1, Screen::kCols) != std::string(Screen::kCols, ' ')) return false;
    return true;
}

std::string clock_at(int64_t ms) {
    std::tm tm = plat::local_tm(static_cast<plat::time32>(ms / 1000));
    return std::string(std::asctime(&tm)).substr(0, 24);
}

class WaitForCall : public ::testing::Test {
protected:
    explicit WaitForCall(bool watched = true) {
        attach(t, line);  // nobody on the line
        n.call.user = UserRecord{};
        set_slot(n.cfg.last_caller, "MARGARET HAMILTON");
        n.cfg.screen_blank_secs = 0;
        if (watched) watch();
    }
    // A console attaches and the node takes it in.
    void watch() {
        ASSERT_TRUE(serve_console(n, t.dir.path()));
        ASSERT_TRUE(console.dial(t.dir.path()));
        (void)local_key_waiting(n);
        ASSERT_TRUE(console_watched(n));
    }
    void ring_at(int64_t ms) {
        line.at(ms, [this] { line.set_ring(true); });
    }
    void key_at(int64_t ms, int key) {
        line.at(ms, [this, key] { t.press(key); });
    }
    // Runs `look` at clock time `ms` (the wait wakes for it).
    void look_at(int64_t ms, std::function<void()> look) { line.at(ms, std::move(look)); }
    int64_t now() { return t.clock.now_ms(); }
    void run() {
        const int level = t.exit_level([this] { wait_for_call(n); });
        ASSERT_EQ(level, -1) << "the node ended";
    }

    TestNode t;
    WaitLine line;
    Node& n = t.n;
    TestConsole console;
};

// Nobody looks at the screen: no terminal, no console attached.
class WaitForCallUnwatched : public WaitForCall {
protected:
    WaitForCallUnwatched() : WaitForCall(false) {}
};

TEST_F(WaitForCall, TheBoxStartsAtItsPlaceWithTheClockLastCallerStatusAndEvent) {
    ring_at(kStart + 2500);
    bool looked = false;
    look_at(kStart + 1500, [&] {
        looked = true;
        expect_box_at(n, 25, 7);
        EXPECT_EQ(cells(n, 10, 30, 53), clock_at(kStart + 1000));
        EXPECT_EQ(cells(n, 12, 42, 53), "M. HAMILTON ");
        EXPECT_EQ(cells(n, 13, 37, 52), "Waiting for call");
        EXPECT_EQ(n.screen.cell(37, 13).attr, kWaitingAttr);
        EXPECT_EQ(cells(n, 14, 48, 51), "None");
        // Nothing outside the box.
        EXPECT_EQ(cells(n, 7, 1, 80), std::string(80, ' '));
        EXPECT_EQ(cells(n, 16, 1, 80), std::string(80, ' '));
        EXPECT_EQ(cells(n, 10, 1, 25), std::string(25, ' '));
    });
    run();
    EXPECT_TRUE(looked);
    EXPECT_EQ(n.call.ring, 1);
    EXPECT_EQ(n.screen.box_x, 25);
    EXPECT_EQ(n.screen.box_y, 7);
}

TEST_F(WaitForCall, TheNextEventTimeShowsInTheBox) {
    n.screen.next_event_hhmm = "02:30";
    n.next_event_time = static_cast<time32>(kStart / 1000 + 3600);
    ring_at(kStart + 1500);
    run();
    EXPECT_EQ(cells(n, 14, 48, 52), "02:30");
}

TEST_F(WaitForCall, WithoutLocalVideoNoBoxIsDrawn) {
    n.call.local_video = 0;
    ring_at(kStart + 20000);
    run();
    EXPECT_TRUE(rows_blank(n));
    EXPECT_EQ(n.screen.box_drawn, 0);
}

TEST_F(WaitForCall, TheBoxMovesEveryFifteenSecondsWithinTheScreen) {
    std::vector<std::pair<int, int>> places;
    for (int k = 1; k <= 6; ++k) {
        look_at(kStart + k * 15000 - 100, [&, k] {
            const std::pair<int, int> before{n.screen.box_x, n.screen.box_y};
            if (k == 1) EXPECT_EQ(before, std::make_pair(25, 7));
            else EXPECT_EQ(before, places.back());
        });
        look_at(kStart + k * 15000 + 100, [&] {
            const int x = n.screen.box_x, y = n.screen.box_y;
            EXPECT_GE(x, 1);
            EXPECT_LE(x, 48);
            EXPECT_GE(y, 1);
            EXPECT_LE(y, 17);
            expect_box_at(n, x, y);
            EXPECT_EQ(cells(n, y + 6, x + 12, x + 27), "Waiting for call");
            places.emplace_back(x, y);
        });
    }
    ring_at(kStart + 6 * 15000 + 500);
    run();
    ASSERT_EQ(places.size(), 6u);
    const std::set<std::pair<int, int>> distinct(places.begin(), places.end());
    EXPECT_GT(distinct.size(), 3u) << "the box wanders";
}

TEST_F(WaitForCall, TheClockInTheBoxFollowsTheSeconds) {
    for (int s : {1, 7, 37}) {
        look_at(kStart + s * 1000 + 400, [&, s] {
            const int x = n.screen.box_x, y = n.screen.box_y;
            EXPECT_EQ(cells(n, y + 3, x + 5, x + 28), clock_at(kStart + s * 1000)) << s;
        });
    }
    ring_at(kStart + 40000);
    run();
}

TEST_F(WaitForCall, TheScreenBlanksAfterTheIdleTimeAndAKeyBringsTheBoxBack) {
    n.cfg.screen_blank_secs = 30;
    look_at(kStart + 29900, [&] {
        EXPECT_FALSE(rows_blank(n));
        EXPECT_EQ(n.screen.box_drawn, 1);
    });
    look_at(kStart + 30100, [&] {
        EXPECT_TRUE(rows_blank(n));
        EXPECT_EQ(n.screen.cursor, CursorShape::off);
    });
    key_at(kStart + 45000, 'x');
    look_at(kStart + 45100, [&] {
        EXPECT_FALSE(rows_blank(n));
        expect_box_at(n, n.screen.box_x, n.screen.box_y);
    });
    // The blanking time starts again from the key.
    look_at(kStart + 74900, [&] { EXPECT_FALSE(rows_blank(n)); });
    look_at(kStart + 75100, [&] { EXPECT_TRUE(rows_blank(n)); });
    ring_at(kStart + 80000);
    run();
    EXPECT_TRUE(rows_blank(n));
    EXPECT_EQ(n.call.ring, 1);
}

TEST_F(WaitForCall, ABlankedScreenWakesOnlyForWhatIsDue) {
    n.cfg.screen_blank_secs = 5;
    ring_at(kStart + 300000);
    const int before = t.clock.waits();
    run();
    // About one wake a second until the screen blanks, then hardly any.
    EXPECT_LE(t.clock.waits() - before, 5 + 300 / 60 + 4);
}

TEST_F(WaitForCall, ARingEndsTheWait) {
    ring_at(kStart + 2300);
    run();
    EXPECT_EQ(n.call.ring, 1);
    EXPECT_GE(now(), kStart + 2300);
    EXPECT_LT(now(), kStart + 2300 + 200);  // seen when it came, not at the next second
    EXPECT_EQ(n.call.local_call, 0);
}

// A real serial port's descriptor does not wake a wait when the ring
// indicator rises: the line is looked at again every 250 ms.
TEST_F(WaitForCall, APortWhoseRingDoesNotWakeIsLookedAtFourTimesASecond) {
    n.call.local_video = 0;  // no clock to refresh
    line.set_status_poll(250);
    line.at(kStart + 5100, [this] { line.set_ring(true); }, /*quiet=*/true);
    const int before = t.clock.waits();
    run();
    EXPECT_GE(now(), kStart + 5100);
    EXPECT_LE(now(), kStart + 5100 + 250 + 100);
    EXPECT_LE(t.clock.waits() - before, 5 * 4 + 4);
}

TEST_F(WaitForCall, F8AnswersAtOnce) {
    key_at(kStart + 5000, key_f(8));
    run();
    EXPECT_EQ(n.call.ring, 1);
    EXPECT_EQ(n.call.local_call, 0);
    EXPECT_LT(now(), kStart + 5200);
}

TEST_F(WaitForCall, F2LogsTheSysOpOnLocally) {
    n.call.local_video = 0;
    key_at(kStart + 3000, key_f(2));
    run();
    EXPECT_EQ(n.call.ring, 1);
    EXPECT_EQ(n.call.local_call, 1);
    EXPECT_EQ(n.call.connected, 1);
    EXPECT_EQ(n.call.local_video, 1);
    EXPECT_EQ(n.call.sysop_next, 0);
}

TEST_F(WaitForCall, HelpAndBackWithF5ShowsTheBoxAgainAtOnce) {
    key_at(kStart + 2000, key_f(1));
    look_at(kStart + 2500, [&] {
        EXPECT_EQ(t.screen_row(1), "Active SysOp Keys:");
        EXPECT_EQ(n.call.local_video, 0);
    });
    key_at(kStart + 5000, key_f(5));
    look_at(kStart + 5100, [&] {
        EXPECT_EQ(n.call.local_video, 1);
        EXPECT_EQ(t.screen_row(1), "");
        expect_box_at(n, 25, 7);  // not moved yet: the box is back where it was
    });
    ring_at(kStart + 6000);
    run();
}

TEST_F(WaitForCall, OrdinaryKeysDoNotEndTheWait) {
    key_at(kStart + 1000, 'a');
    key_at(kStart + 2000, kEsc);
    key_at(kStart + 3000, key_f(6));  // unassigned
    ring_at(kStart + 9000);
    run();
    EXPECT_GE(now(), kStart + 9000);
    EXPECT_EQ(n.call.last_key, 0x40 + 128);  // F6's scan code + 128
}

TEST_F(WaitForCall, F10TakesTheLineOffHookAndShutsDown) {
    line.answer("ATH1", {{"0\r", 200}});
    key_at(kStart + 4000, key_f(10));
    EXPECT_EQ(t.exit_level([this] { wait_for_call(n); }), 0);
    ASSERT_FALSE(line.commands().empty());
    EXPECT_EQ(line.commands().back(), "ATH1");
}

TEST_F(WaitForCall, SysOpNextOfferAnsweredWithAKeyLogsOn) {
    n.call.sysop_next = 1;
    look_at(kStart + 1000, [&] {
        EXPECT_EQ(t.screen_row(1), "SysOp on next page....");
        EXPECT_EQ(t.screen_row(2), "ESC to abort, any other key to Log On.");
        EXPECT_EQ(n.call.sysop_next, 2);
        EXPECT_EQ(n.screen.box_drawn, 0);
    });
    key_at(kStart + 2000, 'y');
    ring_at(kStart + 60000);  // not reached
    run();
    EXPECT_LT(now(), kStart + 3000);
    EXPECT_EQ(n.call.ring, 1);
    EXPECT_EQ(n.call.local_call, 1);
    EXPECT_EQ(n.call.sysop_next, 0);
    EXPECT_GE(n.screen.bells, 1u);
}

TEST_F(WaitForCall, SysOpNextOfferRefusedWithEscGoesBackToTheBox) {
    n.call.sysop_next = 1;
    key_at(kStart + 2000, kEsc);
    look_at(kStart + 3000, [&] {
        EXPECT_EQ(n.call.sysop_next, 0);
        EXPECT_NE(t.screen_row(1), "SysOp on next page....");
        expect_box_at(n, n.screen.box_x, n.screen.box_y);
    });
    key_at(kStart + 6000, key_f(8));
    run();
    EXPECT_GE(now(), kStart + 6000);
    EXPECT_EQ(n.call.local_call, 0);
    EXPECT_EQ(n.call.sysop_next, 0);
}

TEST_F(WaitForCall, SysOpNextOfferNobodyAnswersTheBellRunsOut) {
    n.call.sysop_next = 1;
    n.board().page_bell_secs = 4;  // 6 rings
    bool back = false;
    look_at(kStart + 20000, [&] {
        back = true;
        EXPECT_EQ(n.call.sysop_next, 0);
        expect_box_at(n, n.screen.box_x, n.screen.box_y);
    });
    ring_at(kStart + 21000);
    run();
    EXPECT_TRUE(back);
    EXPECT_EQ(n.screen.bells, 6u);
    EXPECT_EQ(n.call.local_call, 0);
}

TEST_F(WaitForCall, ADueEventRunsThenThePortAndModemAreSetUpAgain) {
    line.answer("ATE0V0Q0S0=0", {{"0\r", 100}});
    n.next_event_time = static_cast<time32>(kStart / 1000 + 20);
    n.screen.next_event_hhmm = "12:00";
    ring_at(kStart + 40000);
    run();
    // The event was taken (with no events loaded there is no next one).
    EXPECT_EQ(n.next_event_time, 0);
    ASSERT_FALSE(line.commands().empty());
    EXPECT_EQ(line.commands().front(), "ATE0V0Q0S0=0");
    ASSERT_FALSE(line.writes().empty());
    EXPECT_GE(line.writes().front().first, kStart + 20000);
    EXPECT_LT(line.writes().front().first, kStart + 21000);
    EXPECT_GE(line.dtr_drops(), 1);  // the modem was hung up before its init
    EXPECT_EQ(cells(n, n.screen.box_y + 7, n.screen.box_x + 23, n.screen.box_x + 26), "None");
    expect_box_at(n, n.screen.box_x, n.screen.box_y);
}

// A modem program that ends while the node waits is started again and set up,
// so that the next caller can still ring.
TEST_F(WaitForCall, AModemThatWentAwayIsOpenedAgainAndSetUp) {
    line.answer("ATE0V0Q0S0=0", {{"0\r", 100}});
    int opens = 0;
    n.port.open_device = [this, &opens](Terminal&, int) -> plat::LineDevice* {
        ++opens;
        line.set_gone(false);
        return &line;
    };
    look_at(kStart + 5000, [this] { line.set_gone(true); });
    ring_at(kStart + 30000);
    run();
    EXPECT_EQ(opens, 1);
    ASSERT_FALSE(line.commands().empty());
    EXPECT_EQ(line.commands().front(), "ATE0V0Q0S0=0");
    EXPECT_GE(line.writes().front().first, kStart + 5000);
    EXPECT_LT(line.writes().front().first, kStart + 7000);
}

// A missed event does not run late; the next one is looked for (with no
// events loaded there is none).
TEST_F(WaitForCall, AnEventMissedByMoreThanFiveSecondsDoesNotRun) {
    n.next_event_time = static_cast<time32>(kStart / 1000 - 6);
    ring_at(kStart + 10000);
    run();
    EXPECT_EQ(n.next_event_time, 0);
    EXPECT_TRUE(line.commands().empty());
}

TEST_F(WaitForCall, AnEventFiveSecondsLateStillRuns) {
    line.answer("ATE0V0Q0S0=0", {{"0\r", 100}});
    n.next_event_time = static_cast<time32>(kStart / 1000 - 5);
    ring_at(kStart + 10000);
    run();
    EXPECT_EQ(n.next_event_time, 0);
    ASSERT_FALSE(line.commands().empty());
}

// The box is not drawn while the screen is blanked, but the node's
// maintenance does not wait for the SysOp to touch a key.
TEST_F(WaitForCall, AnEventRunsOnABlankedScreenWhichStaysBlank) {
    line.answer("ATE0V0Q0S0=0", {{"0\r", 100}});
    n.cfg.screen_blank_secs = 10;
    n.next_event_time = static_cast<time32>(kStart / 1000 + 60);
    ring_at(kStart + 90000);
    run();
    EXPECT_EQ(n.next_event_time, 0);
    ASSERT_FALSE(line.commands().empty());
    EXPECT_TRUE(rows_blank(n));
    EXPECT_EQ(n.screen.cursor, CursorShape::underline);  // on again after the wait
}

TEST_F(WaitForCall, AnIdleMinuteCostsAboutOneWakeASecond) {
    ring_at(kStart + 60000);
    const int waits = t.clock.waits();
    const int64_t waited = t.clock.waited_ms(), slept = t.clock.slept_ms();
    run();
    EXPECT_LE(t.clock.waits() - waits, 70);
    // Time passed only inside waits and sleeps: nothing spun.
    EXPECT_EQ((t.clock.waited_ms() - waited) + (t.clock.slept_ms() - slept), now() - kStart);
}

TEST_F(WaitForCall, AnIdleMinuteWithTheScreenOffHardlyWakes) {
    n.call.local_video = 0;
    ring_at(kStart + 60000);
    const int waits = t.clock.waits();
    run();
    EXPECT_LE(t.clock.waits() - waits, 3);
}

TEST_F(WaitForCall, TheAnswerDelayPassesAndTheBufferIsEmptiedAfterTheRing) {
    n.call.answer_delay_ms = 700;
    n.screen.cursor = CursorShape::off;
    ring_at(kStart + 1000);
    line.feed_at(kStart + 1300, "2\r");  // the modem's RING while the node pauses
    run();
    EXPECT_GE(now(), kStart + 1700);
    EXPECT_LT(now(), kStart + 1700 + 200);
    EXPECT_EQ(n.screen.cursor, CursorShape::underline);
    EXPECT_EQ(rx_count(n), 0);
    EXPECT_EQ(line.input_left(), 0u);
}

TEST_F(WaitForCall, CallerBytesWhileWaitingAreDiscardedWithoutStoppingTheModem) {
    n.call.local_video = 0;
    for (int k = 0; k < 10; ++k) line.feed_at(kStart + 1000 + k * 100, std::string(300, 'z'));
    ring_at(kStart + 5000);
    run();
    EXPECT_LT(now(), kStart + 5200);
    EXPECT_EQ(line.output().find('\x13'), std::string::npos) << "no XOFF went to the modem";
    EXPECT_EQ(rx_count(n), 0);
    EXPECT_EQ(line.input_left(), 0u);
}

TEST_F(WaitForCall, ARingAlreadyThereEndsTheWaitAtOnceAndStartsFromAClearScreen) {
    local_print(n, 1, 1, "left over from the call");
    line.set_ring(true);
    run();
    EXPECT_EQ(n.call.ring, 1);
    EXPECT_LT(now(), kStart + 200);
    EXPECT_EQ(t.screen_row(1), "");
    expect_box_at(n, 25, 7);
}

// With nobody to see the box, its clock and its wandering wake nothing: an
// idle node blocks until something happens.
TEST_F(WaitForCallUnwatched, AnIdleMinuteDoesNotWake) {
    ring_at(kStart + 60000);
    const int waits = t.clock.waits();
    run();
    EXPECT_EQ(n.call.ring, 1);
    EXPECT_LE(t.clock.waits() - waits, 2);  // the wait the ring ended, and the answer delay's
}

TEST_F(WaitForCallUnwatched, AConsoleThatAttachesSeesTheBoxAsItIsNow) {
    look_at(kStart + 30500, [&] { ASSERT_TRUE(console.dial(t.dir.path())); });
    bool looked = false;
    look_at(kStart + 31200, [&] {
        looked = true;
        ASSERT_TRUE(console.read());
        EXPECT_EQ(console.node, n.call.node_num);
        EXPECT_GE(console.screens, 1);
        const int x = n.screen.box_x, y = n.screen.box_y;
        std::string clock;
        for (int col = x + 5; col <= x + 28; ++col) clock += static_cast<char>(console.screen.cell(col, y + 3).ch);
        EXPECT_EQ(clock, clock_at(kStart + 31000));
        EXPECT_EQ(console.row(y + 6).substr(x + 11, 16), "Waiting for call");
    });
    ring_at(kStart + 32000);
    ASSERT_TRUE(serve_console(n, t.dir.path()));
    run();
    EXPECT_TRUE(looked);
}

// The node's maintenance does not depend on anybody watching.
TEST_F(WaitForCallUnwatched, ADueEventRunsWithNobodyWatching) {
    line.answer("ATE0V0Q0S0=0", {{"0\r", 100}});
    n.next_event_time = static_cast<time32>(kStart / 1000 + 20);
    ring_at(kStart + 40000);
    run();
    EXPECT_EQ(n.next_event_time, 0);
    ASSERT_FALSE(line.writes().empty());
    EXPECT_GE(line.writes().front().first, kStart + 20000);
    EXPECT_LT(line.writes().front().first, kStart + 21000);
}

// SIGTERM between calls: the node shuts down at once, as F10 does.
TEST_F(WaitForCallUnwatched, AStopShutsTheNodeDownAsF10Does) {
    ASSERT_TRUE(watch_stop_signals(n));
    line.answer("ATH1", {{"0\r", 200}});
    look_at(kStart + 3000, [] { ::raise(SIGTERM); });
    ring_at(kStart + 60000);  // not reached
    EXPECT_EQ(t.exit_level([this] { wait_for_call(n); }), 0);
    EXPECT_LT(now(), kStart + 3000 + 1000);  // the off-hook command's answer is what it waited for
    ASSERT_FALSE(line.commands().empty());
    EXPECT_EQ(line.commands().back(), "ATH1");
    EXPECT_NE(t.dir.read("BBS/NODE.LOG").find(" System down."), std::string::npos);
}

}  // namespace
}  // namespace qv::test
