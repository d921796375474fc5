// Security levels and the time of a call: the allowances at logon, the time
// checks and warnings, the hour windows, time adjustments, auto-logoff and
// the small time helpers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "formats/security.h"
#include "node/users/limits.h"
#include "platform/file.h"
#include "node/users/session.h"
#include "tests/support/support.h"

namespace qv {
namespace {

// A packed record's field as a value (gtest would bind a reference to it).
template <class T>
T val(T v) {
    return v;
}

using test::TestSession;

// Turns the seconds that calls are counted in into the milliseconds that the test clock is set in.
constexpr int64_t kSec = 1000;

// Makes local time equal to UTC, so that an hour built with at() reads as the same hour and day
// through the C library's local time. Without tzset() the library could go on using the zone it
// had read before. The setting holds for the whole process and is not put back.
void use_utc() {
    setenv("TZ", "UTC", 1);
    tzset();
}

// Clock milliseconds of a UTC date and time.
int64_t at(int year, int mon, int mday, int hour, int min, int sec = 0) {
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0: 2026 becomes 126 and March becomes 2.
    tm.tm_year = year - 1900;
    tm.tm_mon = mon - 1;
    tm.tm_mday = mday;
    tm.tm_hour = hour;
    tm.tm_min = min;
    tm.tm_sec = sec;
    // timegm() takes the fields as UTC whatever TZ says. The widening comes before the
    // multiplication, so the milliseconds are worked out in 64 bits.
    return static_cast<int64_t>(timegm(&tm)) * 1000;
}

// Reads the bottom row of the local screen, where the status line is drawn. Columns count from 1
// and trailing blanks stay, so character i of the result is column i + 1.
std::string status_row(const Session& n) {
    std::string s;
    for (int col = 1; col <= Screen::kCols; ++col) s += static_cast<char>(n.screen.cell(col, 25).ch);
    return s;
}

// A session with three security records, each a level, its seconds and its kilobytes. The caller's
// last call was a minute ago, so what he used today still counts unless a test moves that time or
// the clock. Tests that leave his level alone expect the first record: 600 seconds and 100 K.
class LimitsTest : public ::testing::Test {
protected:
    LimitsTest() {
        use_utc();
        write_levels({{10, 600, 100}, {20, 1200, 200}, {30, 1800, 300}});
        t.n.call.user.last_call_time = t.clock.now() - 60;
    }
    // Writes the records as they lie in memory, one after the other with no header, so the layout
    // of SecurityLevel has to be that of the file.
    void write_levels(const std::vector<SecurityLevel>& levels) {
        t.dir.write("BBS/SECURITY.DAT",
                    std::string(reinterpret_cast<const char*>(levels.data()),
                                levels.size() * sizeof(SecurityLevel)));
    }
    // Gives a reference, so tests prepare and check the same state that the limit routines work
    // on. Inside the fixtures this name hides the C library's time().
    CallTime& time() { return t.n.call.time; }
    TestSession t;
};

TEST_F(LimitsTest, CallerGetsTheHighestLevelNotAboveHis) {
    // The level 0 record has the largest allowances and must still lose: the choice goes by level,
    // not by what it grants. For a caller at 25 the levels 0, 10 and 20 qualify, and 20 gives 1200
    // seconds.
    write_levels({{0, 9999, 9999}, {10, 600, 100}, {20, 1200, 200}, {30, 1800, 300}});
    struct Case { uint16_t level; uint16_t secs; uint16_t k; };
    const Case cases[] = {
        {25, 1200, 200}, {10, 600, 100}, {20, 1200, 200}, {30, 1800, 300}, {64000, 1800, 300},
        {11, 600, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        t.n.call.user.security_level = c.level;
        // The cases share one session, so the day's use is cleared each time; otherwise
        // time_allowed and k_left could fall below the figures of the level.
        t.n.call.user.time_today_secs = 0;
        t.n.call.user.down_k_today = 0;
        setup_limits(t.n);
        EXPECT_EQ(time().level_secs, c.secs);
        EXPECT_EQ(time().time_allowed, c.secs);
        EXPECT_EQ(time().level_k, c.k);
        EXPECT_EQ(time().k_left, c.k);
        EXPECT_EQ(time().logon_time, t.clock.now());
        EXPECT_EQ(t.output(), "");
        EXPECT_EQ(t.n.call.connected, 1);
    }
}

TEST_F(LimitsTest, LevelBelowEveryRecordGetsNoTime) {
    // Level 5 matches no record, as the lowest is 10. The old values are planted to show that
    // setup_limits() overwrites them with zero instead of letting this caller inherit them.
    time().time_allowed = 5000;  // the last caller's
    time().level_k = 500;
    t.n.call.user.security_level = 5;
    setup_limits(t.n);
    EXPECT_EQ(time().level_secs, 0);
    EXPECT_EQ(time().level_k, 0);
    EXPECT_EQ(t.output(), "You have exceeded your time allowed for today!\r\n");
    EXPECT_EQ(t.n.call.connected, 0);
}

TEST_F(LimitsTest, TodaysTimeUsedUpRefusesTheCall) {
    // Exactly the level's 600 seconds: nothing left is already a refusal, the use need not exceed
    // the allowance.
    t.n.call.user.time_today_secs = 600;
    setup_limits(t.n);
    EXPECT_EQ(t.output(), "You have exceeded your time allowed for today!\r\n");
    EXPECT_EQ(t.n.call.connected, 0);
}

TEST_F(LimitsTest, TodaysTimeIsTakenOff) {
    t.n.call.user.time_today_secs = 200;
    t.n.call.user.down_k_today = 30;
    setup_limits(t.n);
    // 600 - 200 seconds and 100 - 30 K. The day's counter itself stays at 200, as setup_limits()
    // only reads it here.
    EXPECT_EQ(time().time_allowed, 400);
    EXPECT_EQ(time().k_left, 70);
    EXPECT_EQ(val(t.n.call.user.time_today_secs), 200);
}

// The calendar date decides, not the hours passed: 23:00 to 01:00 is only two hours but a new day.
// At the new year the day number within the year drops back to 1, which must still count as later,
// while a clock set back to an earlier date must not clear the counters.
TEST_F(LimitsTest, ANewDayStartsAfresh) {
    struct Case { const char* what; int64_t last; int64_t logon; bool fresh; };
    const Case cases[] = {
        {"same day", at(2026, 3, 4, 9, 0), at(2026, 3, 4, 17, 0), false},
        {"next day within 24 hours", at(2026, 3, 4, 23, 0), at(2026, 3, 5, 1, 0), true},
        {"more than 24 hours", at(2026, 3, 1, 12, 0), at(2026, 3, 4, 12, 0), true},
        {"over the new year", at(2026, 12, 31, 23, 30), at(2027, 1, 1, 0, 10), true},
        {"clock set back", at(2026, 3, 5, 10, 0), at(2026, 3, 4, 10, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t.clock.set(c.logon);
        // The user record keeps seconds, while at() gives milliseconds.
        t.n.call.user.last_call_time = static_cast<time32>(c.last / 1000);
        t.n.call.user.time_today_secs = 100;
        t.n.call.user.down_k_today = 10;
        setup_limits(t.n);
        EXPECT_EQ(val(t.n.call.user.time_today_secs), c.fresh ? 0 : 100);
        EXPECT_EQ(val(t.n.call.user.down_k_today), c.fresh ? 0 : 10);
        // A fresh day gives the full 600 seconds, otherwise the 100 already used come off.
        EXPECT_EQ(time().time_allowed, c.fresh ? 600 : 500);
    }
}

TEST_F(LimitsTest, CallLimitSwitchCutsTheCall) {
    // The smaller limit wins: 5 minutes are 300 seconds, below the level's 600, but 60 minutes are
    // 3600 and change nothing. The second call also shows that the allowance is worked out anew
    // and not from the 300 left by the first.
    t.n.call.call_limit_mins = 5;
    setup_limits(t.n);
    EXPECT_EQ(time().time_allowed, 300);
    t.n.call.call_limit_mins = 60;
    setup_limits(t.n);
    EXPECT_EQ(time().time_allowed, 600);
}

TEST_F(LimitsTest, EventFourMinutesAheadRefusesTheCall) {
    // A call has to end five minutes before the event. With 240 seconds to go that moment has
    // already passed, so no time can be given.
    t.n.next_event_time = t.clock.now() + 240;
    setup_limits(t.n);
    EXPECT_EQ(t.output(), "\r\nSystem event in under 5 mins. Please call back later.\r\n");
    EXPECT_EQ(t.n.call.connected, 0);
}

TEST_F(LimitsTest, EventTwentyMinutesAheadLimitsTheCallToFifteen) {
    t.n.call.user.security_level = 30;  // 30 minutes a day
    t.n.next_event_time = t.clock.now() + 1200;
    const int64_t start = t.clock.now_ms();
    setup_limits(t.n);
    // 1200 seconds to the event less the margin of 300 leaves 900, which is below the 1800 of
    // level 30.
    EXPECT_EQ(time().time_allowed, 900);
    EXPECT_EQ(t.output(),
              "\r\nSystem event in 20 mins. Your time this call has been limited to 15 mins.");
    // The pause that lets the caller read the notice runs on the test clock, so it can be measured
    // without real waiting.
    EXPECT_EQ(t.clock.now_ms() - start, 2000);
    EXPECT_EQ(t.n.call.connected, 1);
}

// An event at 900 is the edge: 900 - 300 is just the 600 seconds allowed, so nothing is cut and no
// notice appears. An event time in the past must not be taken for one with no time left before it.
TEST_F(LimitsTest, EventsThatDoNotMatter) {
    struct Case { const char* what; int32_t ahead; };
    const Case cases[] = {
        {"after the call's end", 3600},
        {"exactly five minutes after the end", 900},
        {"missed while the node was busy", -30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t.n.next_event_time = t.clock.now() + c.ahead;
        setup_limits(t.n);
        EXPECT_EQ(time().time_allowed, 600);
        EXPECT_EQ(t.output(), "");
        EXPECT_EQ(t.n.call.connected, 1);
    }
}

TEST_F(LimitsTest, MissingSecurityFileShutsTheNodeDown) {
    ASSERT_EQ(plat::remove_file(t.dir.path("BBS/SECURITY.DAT")), plat::IoErr::ok);
    // setup_limits() ends the program in this case, so it runs inside exit_level(), which hands
    // back the exit status for the test to compare.
    EXPECT_EQ(t.exit_level([&] { setup_limits(t.n); }), 0);
    EXPECT_NE(t.dir.read("COMMON/ERROR.LOG").find("Error opening file - SECURITY.DAT, exiting\r\n"),
              std::string::npos);
    EXPECT_EQ(t.n.call.connected, 0);
}

// A caller already logged on, with 600 seconds from now. The values are set by hand and not by
// setup_limits(), so the warnings start unshown and the figures do not depend on the security
// file.
class CheckTimeTest : public LimitsTest {
protected:
    CheckTimeTest() {
        t.n.call.logged_on = 1;
        time().logon_time = t.clock.now();
        time().time_allowed = 600;
    }
    // Sets the clock to the moment when `secs` of the original 600 remain: at_left(150) is 450
    // seconds after logon. It does not follow time_allowed, so after adjust_time() the real
    // remainder differs.
    void at_left(int secs) { t.clock.set((time().logon_time + 600 - secs) * kSec); }
};

TEST_F(CheckTimeTest, NothingBeforeLogon) {
    t.n.call.logged_on = 0;
    at_left(100);
    check_time(t.n);
    // The current time is kept up to date even before logon, but secs_left stays 0 although 100
    // seconds would remain.
    EXPECT_EQ(time().now_time, t.clock.now());
    EXPECT_EQ(time().secs_left, 0);
    EXPECT_EQ(t.output(), "");
}

// The warnings come at 360 and 180 seconds but name 5 and 2 minutes, one less than is left. The
// steps on either side, 361 and 300 or 181 and 120, show that each comes at its threshold and is
// not repeated.
TEST_F(CheckTimeTest, WarningsOnceEachAtSixAndThreeMinutes) {
    struct Step { int left; const char* shown; };
    const Step steps[] = {
        {361, ""},
        {360, "\r\a\aYou have 5 minutes remaining this call\r"},
        {300, ""},
        {181, ""},
        {180, "\r\a\aYou have 2 minutes remaining this call\r"},
        {120, ""},
        {1, ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.left);
        // Sets an absolute time, so the two seconds of a warning's pause do not add up over the
        // steps.
        at_left(s.left);
        check_time(t.n);
        const int left_after = static_cast<int>(time().logon_time + 600 - time().now_time);
        // The remainder belongs to the moment of the check and is not lowered by the pause after
        // it. The text holds whole minutes rounded down: 361 gives "6" and 1 gives "0".
        EXPECT_EQ(time().secs_left, s.left);
        EXPECT_EQ(std::string(time().time_left_str), std::to_string(s.left / 60));
        EXPECT_EQ(t.output(), s.shown);
        EXPECT_EQ(t.clock.now() - time().now_time, *s.shown ? 2 : 0);  // a warning waits 2 seconds
        (void)left_after;
    }
    EXPECT_EQ(t.n.call.connected, 1);
}

TEST_F(CheckTimeTest, StraightToTheTwoMinuteWarning) {
    at_left(150);
    check_time(t.n);
    EXPECT_EQ(t.output(), "\r\a\aYou have 2 minutes remaining this call\r");
    at_left(100);
    check_time(t.n);
    EXPECT_EQ(t.output(), "");
    // The later warning marks the earlier one as given too, so a caller who skips past six minutes
    // does not get the outdated message afterwards.
    EXPECT_EQ(time().warned5, 1);
}

TEST_F(CheckTimeTest, TimeUpEndsTheCallOnce) {
    at_left(0);
    check_time(t.n);
    EXPECT_EQ(t.output(), "\r\nYou have exceeded your time allowed in a 24 hour period!\r\n");
    EXPECT_EQ(t.n.call.connected, 0);
    EXPECT_NE(t.dir.read("BBS/NODE.LOG").find("  Exceeded time limit, user logged off.\r\n"),
              std::string::npos);
    const std::string log = t.dir.read("BBS/NODE.LOG");
    // The second check finds the call already ended: it sends nothing and the log must not grow by
    // another entry.
    check_time(t.n);
    EXPECT_EQ(t.output(), "");
    EXPECT_EQ(t.dir.read("BBS/NODE.LOG"), log);
}

TEST_F(CheckTimeTest, StatusLineEveryMinute) {
    // 500 seconds are well above the first warning, so no pause moves the clock between the
    // checks. The status line is due again after 60 seconds: not at 441, which is 59 later, but at
    // 440.
    at_left(500);
    check_time(t.n);
    const time32 first = time().last_status;
    EXPECT_EQ(first, t.clock.now());
    EXPECT_EQ(status_row(t.n).substr(0, 19), " N1  User: TEST CAL");
    at_left(441);
    check_time(t.n);
    EXPECT_EQ(time().last_status, first);
    at_left(440);
    check_time(t.n);
    EXPECT_EQ(time().last_status, first + 60);
}

TEST_F(CheckTimeTest, AdjustTimeKinds) {
    // Brings on the two-minute warning first, so that there are marks for adjust_time() to keep or
    // clear.
    at_left(150);
    check_time(t.n);
    (void)t.output();
    // Kind 0 takes time away: 600 - 60 is 540. Even less remains than before, so the warning stays
    // marked as given.
    adjust_time(t.n, 0, 60);
    EXPECT_EQ(time().time_allowed, 540);
    EXPECT_EQ(time().warned2, 1);
    // Kind 1 adds time. 1140 seconds less the roughly 450 used leaves far more than six minutes,
    // so both warnings can come again.
    adjust_time(t.n, 1, 600);
    EXPECT_EQ(time().time_allowed, 1140);
    EXPECT_EQ(time().warned2, 0);
    EXPECT_EQ(time().warned5, 0);
    EXPECT_EQ(t.output(), "");

    t.n.cfg.upload_credit = 2;
    // Kind 2 multiplies the seconds by upload_credit before adding them: 300 becomes 600, shown as
    // 10 minutes. The next 45 become 90, shown as 1 whole minute, and credit_secs adds up to 690.
    adjust_time(t.n, 2, 300);
    EXPECT_EQ(t.output(), "\r\nGranting upload time credit of 10 mins.");
    EXPECT_EQ(time().credit_secs, 600);
    EXPECT_EQ(time().time_allowed, 1740);
    adjust_time(t.n, 2, 45);
    EXPECT_EQ(t.output(), "\r\nGranting upload time credit of 1 mins.");
    EXPECT_EQ(time().credit_secs, 690);
}

class HoursTest : public LimitsTest {};

// The hour has to lie between the two hours, ends included, and the minute is judged separately.
// With 08:30-17:45, 12:40 passes but 12:50 fails, as 50 is above 45. With 22:00-02:00 no hour is
// both at least 22 and at most 2. An end minute of 00 does not shut out 17:45.
TEST_F(HoursTest, WindowsCompareHoursAndMinutesApart) {
    struct Case { int kind; const char* window; int hour, min; bool exempt; int ok; };
    const Case cases[] = {
        {1, "08:00-17:00", 17, 45, false, 1},
        {1, "08:00-17:00", 18, 0, false, 0},
        {1, "08:00-17:00", 8, 0, false, 1},
        {1, "08:00-17:00", 7, 59, false, 0},
        {1, "08:30-17:00", 9, 15, false, 0},  // minutes are a window of their own
        {1, "08:30-17:45", 12, 50, false, 0},
        {1, "08:30-17:45", 12, 40, false, 1},
        {1, "22:00-02:00", 23, 0, false, 0},  // across midnight nothing passes
        {1, "22:00-02:00", 1, 0, false, 0},
        {1, "00:00-23:59", 23, 59, false, 1},
        {1, "08:00-17:00", 12, 0, true, 1},
        {1, "08:00-17:00", 20, 0, true, 0},   // the exemption does not page the SysOp
        {2, "08:00-17:00", 20, 0, true, 1},
        {3, "08:00-17:00", 20, 0, true, 1},
        {2, "08:00-17:00", 20, 0, false, 0},
        {3, "08:00-17:00", 20, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.window + " " + std::to_string(c.hour) + ":" +
                     std::to_string(c.min));
        BoardSettings& b = t.n.board();
        set_slot(c.kind == 1 ? b.page_hours : c.kind == 2 ? b.download_hours : b.door_hours, c.window);
        // Replaces the whole flag field, so an exemption does not carry over from the case before.
        t.n.call.user.flags = c.exempt ? uf_exempt : 0;
        t.clock.set(at(2026, 1, 5, c.hour, c.min, 30));
        EXPECT_EQ(hours_ok(t.n, c.kind), c.ok);
        (void)t.output();
    }
}

TEST_F(HoursTest, RefusalTexts) {
    struct Case { int kind; const char* shown; };
    const Case cases[] = {
        {1, "\r\nPaging hours are 08:00-17:00"},
        {2, "\r\nDownloading hours are 08:00-17:00"},
        {3, "\r\nDoor access hours are 08:00-17:00"},
    };
    BoardSettings& b = t.n.board();
    set_slot(b.page_hours, "08:00-17:00");
    set_slot(b.download_hours, "08:00-17:00");
    set_slot(b.door_hours, "08:00-17:00");
    // One hour past the last permitted one. Each refusal moves the clock on by two seconds, which
    // stays outside the window for the three cases.
    t.clock.set(at(2026, 1, 5, 18, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const int64_t start = t.clock.now_ms();
        EXPECT_EQ(hours_ok(t.n, c.kind), 0);
        EXPECT_EQ(t.output(), c.shown);
        EXPECT_EQ(t.clock.now_ms() - start, 2000);
    }
}

TEST_F(HoursTest, RefusalScreenOfTheMainBoard) {
    t.dir.write("BBS/SCREENS/NOPAGE.ASC", "The SysOp is asleep.\r\n");
    set_slot(t.n.board().page_hours, "08:00-17:00");
    // The board's own screen path points elsewhere, yet the file in the main board's directory has
    // to be found, and it takes the place of the built-in line of text.
    set_slot(t.n.board().screens_path, "C:\\BBS\\SUB\\");  // a sub-board's screens
    t.clock.set(at(2026, 1, 5, 18, 0));
    EXPECT_EQ(hours_ok(t.n, 1), 0);
    const std::string out = t.output();
    EXPECT_NE(out.find("The SysOp is asleep.\r\n"), std::string::npos) << test::visible(out);
    EXPECT_EQ(out.find("Paging hours"), std::string::npos);
}

class AutoLogoffTest : public LimitsTest {
protected:
    // The expected countdown from `from` down to `to`, both included. Each prompt starts with a
    // carriage return to overwrite the one before, and the number has two digits, as in "09".
    static std::string prompts(int from, int to, const char* label = "Enter") {
        std::string s;
        for (int n = from; n >= to; --n) {
            char buf[100];
            std::snprintf(buf, sizeof buf,
                          "\rAuto logoff in %.2d seconds. (%s)=logoff now, any other key to abort. ",
                          n, label);
            s += buf;
        }
        return s;
    }
    // What the caller received up to the log-off, which then clears the
    // screen for the good-bye screen and hangs up.
    static std::string before_logoff(const std::string& out) {
        const size_t ff = out.find('\f');
        EXPECT_NE(ff, std::string::npos) << "the log-off did not clear the screen";
        // Without a form feed the failure is already noted, and substr() then returns the whole
        // output, so the caller's comparison shows what was sent.
        return out.substr(0, ff);
    }
};

TEST_F(AutoLogoffTest, CountdownRunsOutAndLogsOff) {
    const int64_t start = t.clock.now_ms();
    auto_logoff(t.n);
    // One prompt a second from 09 to 01; the call ends without showing 00.
    EXPECT_EQ(before_logoff(t.output()), prompts(9, 1));
    EXPECT_EQ(t.n.call.connected, 0);
    // Nine seconds after the receive buffer was emptied, plus the hang-up's
    // response delays.
    EXPECT_GE(t.clock.now_ms() - start, 9000);
    EXPECT_LT(t.clock.now_ms() - start, 9000 + 4 * t.n.cfg.response_delay_ms + 1000);
}

TEST_F(AutoLogoffTest, EnterLogsOffAtOnce) {
    // The key arrives in the middle of the second second, after the prompts 09 and 08. The time is
    // one of the test clock, which moves on as the countdown waits.
    t.type_at(t.clock.now_ms() + 1500, "\r");
    auto_logoff(t.n);
    EXPECT_EQ(before_logoff(t.output()), prompts(9, 8));
    EXPECT_EQ(t.n.call.connected, 0);
}

TEST_F(AutoLogoffTest, AnyOtherKeyKeepsTheCallerOn) {
    t.type_at(t.clock.now_ms() + 2500, "x");
    auto_logoff(t.n);
    // The whole output is compared, without before_logoff(): an aborted countdown must not clear
    // the screen.
    EXPECT_EQ(t.output(), prompts(9, 7));
    EXPECT_EQ(t.n.call.connected, 1);
}

TEST_F(AutoLogoffTest, KeysTypedBeforeTheCountdownDoNotCount) {
    // This key is already waiting when the countdown starts. The receive buffer is emptied first;
    // if it were not, the "x" would abort the log-off.
    t.type("x");
    auto_logoff(t.n);
    EXPECT_EQ(t.n.call.connected, 0);
}

TEST_F(AutoLogoffTest, RemoteMouseSaysClick) {
    t.n.call.mouse_mode = 1;
    // The mouse mode changes only the label; a carriage return still confirms. At 300 ms only the
    // first prompt has been shown.
    t.type_at(t.clock.now_ms() + 300, "\r");
    auto_logoff(t.n);
    EXPECT_EQ(before_logoff(t.output()), prompts(9, 9, "click"));
}

TEST_F(LimitsTest, TouchFileSetsTheClockTime) {
    t.dir.write("BBS/UPLOAD.ZIP", "data");
    // A time other than the one at which the file was written, so the match below shows that
    // touch_file() set it.
    t.clock.set(at(2025, 6, 1, 10, 30));
    EXPECT_EQ(touch_file(t.n, "C:\\BBS\\UPLOAD.ZIP"), 1);
    EXPECT_EQ(plat::file_mtime(t.dir.path("BBS/UPLOAD.ZIP")), t.clock.now());
    // A missing file is reported by the result alone; it is neither created as a success nor
    // entered in the error log.
    EXPECT_EQ(touch_file(t.n, "C:\\BBS\\NOSUCH.ZIP"), 0);
    EXPECT_FALSE(t.dir.exists("COMMON/ERROR.LOG"));
}

}  // namespace
}  // namespace qv
