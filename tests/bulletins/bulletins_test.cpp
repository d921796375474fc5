// Bulletins: the bulletin menu (read by number, the list again, a number
// without a bulletin, the remote-mouse form) and the new-bulletin check
// against the caller's last call by file date: the same minute, a later
// year with a smaller date, a gap in the numbering, the questions and their
// answers.  What the caller receives is compared byte for byte.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "node/boards/bulletins.h"
#include "node/boards/menus.h"
#include "node/comm/terminal.h"
#include "tests/menus/menu_fixtures.h"
#include "node/boards/board_session.h"
#include "tests/support/support.h"

namespace qv::test {
namespace {

constexpr int64_t kDaySecs = 86400;

// The clock's start (2026-01-05 12:00:00 UTC) in seconds.
constexpr time_t kStart = kTestStartMs / 1000;
// The caller's last call: 10:30:20 the same day.
constexpr time_t kLastCall = kStart - 90 * 60 + 20;

const std::string kAsk = "\r\n\nBulletins: Read#, (L)ist, (Enter)=none? ";
const std::string kReadNew = "\r\nRead new bulletin(s) (Enter)=yes? ";
const std::string kLast = "\r\n\nLast new bulletin, any key to continue...";

class Bulletins : public ::testing::Test {
public:
    void TestBody() override {}
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        install_menus(t);
        t.n.call.user.last_call_time = static_cast<time32>(kLastCall);
    }

    // BULLET<number>.ASC holding "bulletin <number>", dated `when`.
    void bulletin(int number, time_t when) {
        const std::string rel = "BBS/BULLETIN/BULLET" + std::to_string(number) + ".ASC";
        t.dir.write(rel, "bulletin " + std::to_string(number));
        const timeval tv[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(utimes(t.dir.path(rel).c_str(), tv), 0);
    }

    std::string node_log() const { return t.dir.read("BBS/NODE.LOG"); }

    TestBoard t;
};

size_t count_of(std::string_view text, std::string_view part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// ---- the bulletin menu -----------------------------------------------------------

TEST_F(Bulletins, TheMenuWithoutBulletins) {
    t.dir.write("BBS/SCREENS/BLTS.ASC", "list");
    const int64_t before = t.clock.now_ms();
    bulletin_menu(t.n);
    t.expect_output("\r\nNo bulletins available.");
    EXPECT_EQ(t.clock.now_ms() - before, 1000);
}

// Typed answers are upper-cased; a number without its bulletin shows only
// the cleared screen, and is logged like the others.
TEST_F(Bulletins, TheMenuShowsTheBulletinsByNumber) {
    t.dir.write("BBS/SCREENS/BLTS.ASC", "list");
    bulletin(1, kStart);
    bulletin(2, kStart);
    type_each(t, {"1\r", "l\r", "9\r", "2\r", "q\r"});
    bulletin_menu(t.n);
    t.expect_output("\flist" + kAsk + "1\r" + "\fbulletin 1" + kAsk + "L\r" + "\flist" + kAsk + "9\r" + "\f" +
                    kAsk + "2\r" + "\fbulletin 2" + kAsk + "Q\r");
    const std::string log = node_log();
    EXPECT_EQ(count_of(log, "Read bulletin #"), 3u) << log;
    EXPECT_LT(log.find("Read bulletin #1.\r\n"), log.find("Read bulletin #9.\r\n")) << log;
    EXPECT_LT(log.find("Read bulletin #9.\r\n"), log.find("Read bulletin #2.\r\n")) << log;
}

// Bulletins are numbered from 1: an answer that is no such number ("-1",
// "0", a letter) is asked again, shows nothing and is not logged.
TEST_F(Bulletins, AnAnswerThatIsNoBulletinNumberIsAskedAgain) {
    bulletin(1, kStart);
    type_each(t, {"-1\r", "0\r", "x\r", "1\r", "\r"});
    bulletin_menu(t.n);
    t.expect_output("\f" + kAsk + "-1\r" + kAsk + "0\r" + kAsk + "X\r" + kAsk + "1\r" + "\fbulletin 1" + kAsk +
                    "\r");
    const std::string log = node_log();
    EXPECT_EQ(count_of(log, "Read bulletin #"), 1u) << log;
    EXPECT_NE(log.find("Read bulletin #1.\r\n"), std::string::npos) << log;
}

TEST_F(Bulletins, EnterLeavesTheMenu) {
    bulletin(1, kStart);
    type_each(t, {"\r"});
    bulletin_menu(t.n);
    // No BLTS screen: only the cleared screen before the question.
    t.expect_output("\f" + kAsk + "\r");
    EXPECT_EQ(node_log().find("Read bulletin"), std::string::npos);
}

TEST_F(Bulletins, TheMenuFromTheMainMenu) {
    install_screens(t);
    bulletin(1, kStart);
    type_each(t, {"b\r", "1\r", "\r", "g\r", "y\r"});
    main_menu(t.n);
    t.expect_output("\fmain\r\nCommand?B\r\f" + kAsk + "1\r\fbulletin 1" + kAsk + "\r" +
                    "\fmain\r\nCommand?\fLog off system (Enter)=yes? Y\r\fbye");
}

TEST_F(Bulletins, WithTheRemoteMouseTheListIsTheMouseScreen) {
    bulletin(1, kStart);
    t.dir.write("BBS/SCREENS/M_BLTS.ASC", "click one");
    t.n.call.mouse_mode = 1;
    t.n.call.user.flags = uf_hotkeys;
    type_each(t, {"x", "Q"});
    bulletin_menu(t.n);
    const std::string screen = "\fclick one\r\n\nCursor to Selection and click a button";
    t.expect_output(screen + screen);
}

// ---- the new-bulletin check ------------------------------------------------------

TEST(BulletinStamp, TheDateAsTheCheckComparesIt) {
    std::tm tm{};
    tm.tm_year = 93;
    tm.tm_mon = 0;
    tm.tm_mday = 7;
    tm.tm_hour = 9;
    tm.tm_min = 5;
    const BulletinStamp s = bulletin_stamp(tm);
    EXPECT_EQ(s.year, 1993);
    EXPECT_EQ(s.mmddhhmm, 1070905);
    EXPECT_TRUE(bulletin_is_new({1994, 1010000}, s));
    EXPECT_TRUE(bulletin_is_new({1993, 1070905}, s));
    EXPECT_FALSE(bulletin_is_new({1993, 1070904}, s));
    EXPECT_FALSE(bulletin_is_new({1992, 12312359}, s));
}

TEST_F(Bulletins, ABulletinIsNewFromTheMinuteOfTheLastCall) {
    struct Case {
        const char* what;
        time_t date;
        bool is_new;
    };
    const Case cases[] = {
        {"the same minute, before the call", kLastCall - 20, true},
        {"the same minute, after the call", kLastCall + 39, true},
        {"the minute before", kLastCall - 21, false},
        {"a day before", kLastCall - kDaySecs, false},
        {"later the same day", kLastCall + 3600, true},
        // 2027-01-01 00:00: a smaller MMDDhhmm, but a later year.
        {"early in the next year", kLastCall + 361 * kDaySecs - 37820, true},
        // 2025-12-31 23:59: a larger MMDDhhmm, but an earlier year.
        {"late in the year before", kLastCall - 5 * kDaySecs + 48540, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bulletins s;
        s.SetUp();
        s.bulletin(1, c.date);
        type_each(s.t, {"n\r"});
        new_bulletins(s.t.n);
        if (c.is_new)
            s.t.expect_output("\f\r\nNew bulletin(s) - # 1" + kReadNew + "N\r" + " N\r\n\n");
        else
            s.t.expect_output("\f.\r\nNo new bulletins.\r\nAny key to continue....");
    }
}

TEST_F(Bulletins, TheDatesOfTheCaseTableAreWhatTheySay) {
    std::tm tm = plat::local_tm(static_cast<time32>(kLastCall + 361 * kDaySecs - 37820));
    EXPECT_EQ(tm.tm_year + 1900, 2027);
    EXPECT_EQ(tm.tm_mon * 100 + tm.tm_mday, 1);
    EXPECT_EQ(tm.tm_hour * 100 + tm.tm_min, 0);
    tm = plat::local_tm(static_cast<time32>(kLastCall - 5 * kDaySecs + 48540));
    EXPECT_EQ(tm.tm_year + 1900, 2025);
    EXPECT_EQ(tm.tm_mon * 100 + tm.tm_mday, 1131);
    EXPECT_EQ(tm.tm_hour * 100 + tm.tm_min, 2359);
}

// With BULLET1, BULLET2 and BULLET4 the check stops at the missing 3.  Every
// new one is shown in turn, each after its question.
TEST_F(Bulletins, TheCheckStopsAtAGapAndShowsTheNewOnesInTurn) {
    bulletin(1, kStart);
    bulletin(2, kStart);
    bulletin(4, kStart);
    type_each(t, {"\r", "y\r", " "});
    new_bulletins(t.n);
    t.expect_output("\f\r\nNew bulletin(s) - # 1 2" + kReadNew + "\r" + "\fbulletin 1" +
                    "\r\nRead bulletin #2 (Enter)=yes? Y\r" + "\fbulletin 2" + kLast);
    const std::string log = node_log();
    EXPECT_EQ(count_of(log, "Read bulletin #"), 2u) << log;
    EXPECT_NE(log.find("  Read bulletin #1\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("  Read bulletin #2\r\n"), std::string::npos) << log;
}

TEST_F(Bulletins, OldAndNewMixedAndTheSecondDeclined) {
    bulletin(1, kLastCall - 3600);
    bulletin(2, kStart);
    bulletin(3, kLastCall - 3600);
    bulletin(4, kStart);
    type_each(t, {"y\r", "n\r"});
    new_bulletins(t.n);
    t.expect_output("\f.\r\nNew bulletin(s) - # 2. 4" + kReadNew + "Y\r" + "\fbulletin 2" +
                    "\r\nRead bulletin #4 (Enter)=yes? N\r" + " N\r\n\n");
    EXPECT_EQ(count_of(node_log(), "Read bulletin #"), 1u);
}

TEST_F(Bulletins, AnAnsiCallerGetsTheBoardsColors) {
    bulletin(1, kStart);
    t.dir.write("BBS/BULLETIN/BULLET1.ANS", "one");
    t.n.call.graphics = gfx_ansi_color;
    t.n.call.user.flags = uf_ansi_color;
    type_each(t, {"n\r"});
    new_bulletins(t.n);
    const std::string got = t.output();
    // The heading in the output color (11), the numbers in the input color (15).
    EXPECT_NE(got.find("\033[1;36;40m\r\nNew bulletin(s) - #\033[0;37;40m\033[1;37;40m 1"), std::string::npos)
        << visible(got);
    EXPECT_NE(got.find("\033[1;37;40m N\r\n\n"), std::string::npos) << visible(got);
}

TEST_F(Bulletins, CallersBelowTheBulletinCommandSkipTheCheck) {
    bulletin(1, kStart);
    t.n.menus.bulletin_security = 11;
    new_bulletins(t.n);
    t.expect_output("\f");
}

// The mail check clears the screen next: the caller gets the pause to read
// that there is nothing new, unless he is an expert.
TEST_F(Bulletins, WithoutBulletinsNothingIsNew) {
    type_each(t, {" "});
    new_bulletins(t.n);
    t.expect_output("\f\r\nNo new bulletins.\r\nAny key to continue....");
    EXPECT_EQ(t.n.call.connected, 1);
    t.n.call.user.flags |= uf_level_lo;  // Expert
    new_bulletins(t.n);
    t.expect_output("\f\r\nNo new bulletins.");
}

// Of more than a hundred new bulletins the first hundred are offered.
TEST_F(Bulletins, AHundredNewBulletinsAreOffered) {
    std::string numbers;
    for (int i = 1; i <= 105; ++i) {
        bulletin(i, kStart);
        numbers += " " + std::to_string(i);
    }
    int64_t at = t.clock.now_ms();
    for (int i = 0; i < 100; ++i) t.type_at(at += 1000, "y\r");
    t.type_at(at += 1000, " ");
    new_bulletins(t.n);
    const std::string got = t.output();
    EXPECT_EQ(got.substr(0, got.find(kReadNew)), "\f\r\nNew bulletin(s) - #" + numbers);
    EXPECT_NE(got.find("\r\nRead bulletin #100 (Enter)=yes? Y\r\fbulletin 100" + kLast), std::string::npos);
    EXPECT_EQ(got.find("Read bulletin #101"), std::string::npos);
    EXPECT_EQ(count_of(node_log(), "Read bulletin #"), 100u);
}

}  // namespace
}  // namespace qv::test
