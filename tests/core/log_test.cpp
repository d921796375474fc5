// NODE.LOG, ERROR.LOG and SYSTEM.LOG: the exact lines, the merge, and several
// nodes appending at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "node/comm/time_text.h"
#include "node/users/limits.h"
#include "node/comm/log.h"
#include "platform/file.h"
#include "tests/core/processes.h"
#include "tests/support/support.h"
#include "node/users/session.h"

namespace qv {
namespace {

using test::TestSession;

// Stamps are written in local time, so the zone is pinned to keep the expected texts true on every
// machine. tzset makes the C library take up the new TZ; the setting lasts for the rest of the
// process and passes to forked children.
void use_utc() {
    setenv("TZ", "UTC", 1);
    tzset();
}

// Takes calendar numbers as people write them. struct tm counts years from 1900 and months from 0,
// so January 1993 goes in as 93 and 0.
time32 local_time(int year, int mon, int mday, int hour, int min, int sec = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = mon - 1;
    tm.tm_mday = mday;
    tm.tm_hour = hour;
    tm.tm_min = min;
    tm.tm_sec = sec;
    // A negative value marks daylight time as unknown, so the caller need not say which applies.
    tm.tm_isdst = -1;
    return plat::make_time(tm);
}

// Fills in the {S} marks of an expected line. Each search starts again at the front, so the stamp
// itself must not contain {S} or the loop would never end; text without a mark comes back
// unchanged.
std::string replace_stamp(std::string s, const std::string& stamp) {
    for (size_t at; (at = s.find("{S}")) != std::string::npos;) s.replace(at, 3, stamp);
    return s;
}

// Columns count from 1. Trailing blanks are cut, so an empty row gives "" and an expected text has
// to be trimmed the same way before it is compared.
std::string screen_row(const Session& n, int row) {
    std::string s;
    for (int col = 1; col <= Screen::kCols; ++col) s += static_cast<char>(n.screen.cell(col, row).ch);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The blank that ends each stamp is part of it: five characters of time, a blank, nine of date
// with the day padded to two, and a blank make 16. Seconds are dropped and not rounded, so
// 23:59:58 still reads 23:59.
TEST(TimeStamp, SixteenCharactersFromTheLocalTime) {
    use_utc();
    struct Case { time32 t; const char* stamp; const char* clock; };
    const Case cases[] = {
        {local_time(1993, 1, 7, 9, 5), "09:05  7-Jan-93 ", "Thu Jan  7 09:05:00 1993"},
        {local_time(1999, 12, 25, 23, 59, 58), "23:59 25-Dec-99 ", "Sat Dec 25 23:59:58 1999"},
        {local_time(2000, 2, 29, 0, 0), "00:00 29-Feb-00 ", "Tue Feb 29 00:00:00 2000"},
        {local_time(2026, 1, 5, 12, 0), "12:00  5-Jan-26 ", "Mon Jan  5 12:00:00 2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp);
        EXPECT_EQ(time_stamp(c.t), c.stamp);
        EXPECT_EQ(time_stamp(c.t).size(), 16u);
        EXPECT_EQ(clock_text(c.t), c.clock);
    }
}

class LogTest : public ::testing::Test {
protected:
    LogTest() { use_utc(); }
    // Reads the clock when called, so a test that moves the clock must work out the stamp of an
    // earlier line itself.
    std::string stamp() { return time_stamp(t.clock.now()); }
    TestSession t;
};

// Each case gives the whole file. Codes 99, 9 and 1 put the dashed separator first, and 99 writes
// nothing else. In the forged name CR, LF, ESC and DEL each turn into one blank, so "X\r\n12:00"
// becomes "X  12:00" and stays on one line.
TEST_F(LogTest, NodeLogLinesByCode) {
    struct Case { int code; const char* text; const char* line; };
    const Case cases[] = {
        {99, "", "- - - - - - - -\r\n"},
        {9, "", "- - - - - - - -\r\n{S}  NODE# 1, SysOp online locally.\r\n"},
        {1, "", "- - - - - - - -\r\n{S}  NODE# 1, TEST CALLER online at 2400 baud\r\n"},
        {20, "", "{S}  User forced off \r\n"},
        {20, "by SysOp", "{S}  User forced off by SysOp\r\n"},
        {2, "", "{S}  User offline \r\n"},
        {7, "", "{S}  Invalid system password :  \r\n"},
        {11, "GAME.ZIP", "{S}  File downloaded :  GAME.ZIP\r\n"},
        {17, "", "{S}  System down. \r\n"},
        {21, "Exceeded time limit, user logged off.", "{S}  Exceeded time limit, user logged off.\r\n"},
        // A caller's text cannot start a line of its own.
        {21, "Unacceptable name: X\r\n12:00  1-Jan-26  forged\x1b[2J\x7f",
         "{S}  Unacceptable name: X  12:00  1-Jan-26  forged [2J \r\n"},
        {26, "", "{S}  \r\n"},
        {27, "beyond the table", "{S}  beyond the table\r\n"},
        {-1, "negative", "{S}  negative\r\n"},
    };
    // NODE.LOG is removed before every case, so the file read back holds this case's output alone.
    // The first pass has nothing to remove, hence the ignored result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        (void)plat::remove_file(t.dir.path("BBS/NODE.LOG"));
        syslog(t.n, c.code, c.text);
        EXPECT_EQ(test::visible(t.dir.read("BBS/NODE.LOG")),
                  test::visible(replace_stamp(c.line, stamp())));
    }
}

TEST_F(LogTest, NodeLogLinesFollowEachOther) {
    syslog(t.n, 1, "");
    t.clock.advance(61000);
    syslog(t.n, 2, "");
    // The clock moved 61000 ms, and now() counts seconds, so going back 61 gives the first line's
    // time. More than a minute lies between the two calls, so their stamps differ whatever second
    // the test starts at.
    const std::string first = time_stamp(t.clock.now() - 61);
    EXPECT_EQ(t.dir.read("BBS/NODE.LOG"), "- - - - - - - -\r\n" + first +
                                              "  NODE# 1, TEST CALLER online at 2400 baud\r\n" +
                                              stamp() + "  User offline \r\n");
}

TEST_F(LogTest, NodeLogThatCannotBeCreatedShutsTheNodeDown) {
    // NODE.LOG is placed by startup_dir, so a directory the test board does not have makes
    // creating it fail.
    set_slot(t.n.cfg.startup_dir, "C:\\NOWHERE\\");
    set_slot(t.n.cfg.offhook_cmd, "");  // no modem to take off hook
    EXPECT_EQ(t.exit_level([&] { syslog(t.n, 2, ""); }), 0);
    EXPECT_EQ(t.output(), "\r\nError creating NODE.LOG file");
    EXPECT_EQ(t.n.call.connected, 0);
}

TEST_F(LogTest, ErrorLogLineAndTheLocalScreen) {
    struct Case { int code; const char* text; const char* line; };
    const Case cases[] = {
        {4, "MENUS.DAT", "{S} NODE# 1 Error opening file - MENUS.DAT\r\n"},
        {3, "\r\nError starting callback verifier!", "{S} NODE# 1 Error   Error starting callback verifier!\r\n"},
        {10, " ", "{S} NODE# 1 Error Not enough free disk space for uploads \r\n"},
        {5, " MSGTEXT.DAT", "{S} NODE# 1 Error writing file -  MSGTEXT.DAT\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        (void)plat::remove_file(t.dir.path("COMMON/ERROR.LOG"));
        // Blanks the message row first, so that the rest of a longer line from the case before
        // cannot show behind a shorter one.
        t.n.screen.fill(1, 24, Screen::kCols, Cell{});
        t.n.screen.cur_col = 7;
        t.n.screen.cur_row = 3;
        const int64_t before = t.clock.now_ms();
        errlog(t.n, c.code, c.text);
        // errlog has already moved the clock on by 2 seconds here. Stamps only count minutes, so
        // this one matches the logged one as long as that pause does not cross into a new minute.
        const std::string line = replace_stamp(c.line, stamp());
        EXPECT_EQ(test::visible(t.dir.read("COMMON/ERROR.LOG")), test::visible(line));
        // Flashed on row 24 in light red without its CR LF; the cursor stays.
        std::string shown = line.substr(0, line.size() - 2);
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        EXPECT_EQ(screen_row(t.n, 24), shown);
        EXPECT_EQ(t.n.screen.cell(1, 24).attr, 0x0C);
        EXPECT_EQ(t.n.screen.cur_col, 7);
        EXPECT_EQ(t.n.screen.cur_row, 3);
        EXPECT_EQ(t.clock.now_ms() - before, 2000);
    }
}

TEST_F(LogTest, ErrorLogAppends) {
    t.dir.write("COMMON/ERROR.LOG", "earlier line\r\n");
    errlog(t.n, 4, "XFERS.DAT");
    EXPECT_EQ(t.dir.read("COMMON/ERROR.LOG"),
              "earlier line\r\n" + stamp() + " NODE# 1 Error opening file - XFERS.DAT\r\n");
}

TEST_F(LogTest, MergeAppendsNodeLogToSystemLogAndDeletesIt) {
    t.dir.write("COMMON/SYSTEM.LOG", "older call\r\n");
    syslog(t.n, 1, "");
    syslog(t.n, 2, "");
    // Read before the merge, which deletes the file.
    const std::string node_log = t.dir.read("BBS/NODE.LOG");
    merge_node_log(t.n);
    EXPECT_FALSE(t.dir.exists("BBS/NODE.LOG"));
    EXPECT_EQ(t.dir.read("COMMON/SYSTEM.LOG"), "older call\r\n" + node_log);
}

TEST_F(LogTest, MergeCreatesSystemLog) {
    syslog(t.n, 2, "");
    const std::string node_log = t.dir.read("BBS/NODE.LOG");
    merge_node_log(t.n);
    EXPECT_EQ(t.dir.read("COMMON/SYSTEM.LOG"), node_log);
}

TEST_F(LogTest, MergeWithoutNodeLogDoesNothing) {
    merge_node_log(t.n);
    // A merge with nothing to add must not leave an empty SYSTEM.LOG behind.
    EXPECT_FALSE(t.dir.exists("COMMON/SYSTEM.LOG"));
}

TEST_F(LogTest, SystemLogHeldElsewhereKeepsNodeLogForTheNextCall) {
    t.dir.write("COMMON/SYSTEM.LOG", "other node\r\n");
    syslog(t.n, 2, "");
    const std::string first = t.dir.read("BBS/NODE.LOG");
    {
        plat::File holder;  // another writer has it deny-write for the whole window
        ASSERT_EQ(plat::open_file(holder, t.dir.path("COMMON/SYSTEM.LOG"), plat::Access::read_write,
                                  plat::Share::deny_write),
                  plat::IoErr::ok);
        const int64_t before = t.clock.now_ms();
        merge_node_log(t.n);
        // The merge keeps trying for at least ten seconds of the test's clock before it gives up
        // and leaves both files as they were.
        EXPECT_GE(t.clock.now_ms() - before, 10000);
    }
    EXPECT_EQ(t.dir.read("BBS/NODE.LOG"), first);
    EXPECT_EQ(t.dir.read("COMMON/SYSTEM.LOG"), "other node\r\n");
    // The next call's merge takes both calls' lines.
    syslog(t.n, 2, "");
    // Holds the line kept from the failed merge as well as the new one, since syslog appends to
    // the NODE.LOG that is still there.
    const std::string both = t.dir.read("BBS/NODE.LOG");
    merge_node_log(t.n);
    EXPECT_EQ(t.dir.read("COMMON/SYSTEM.LOG"), "other node\r\n" + both);
    EXPECT_FALSE(t.dir.exists("BBS/NODE.LOG"));
}

// Eight nodes log at once: every line of SYSTEM.LOG and ERROR.LOG is whole,
// and each entry is there exactly once.
TEST(LogProcesses, EightNodesAppendWholeLines) {
    use_utc();
    test::TempDir dir;
    constexpr int kNodes = 8;
    constexpr int kEntries = 240;
    // With 240 entries a node merges 60 times inside the loop, so eight nodes compete for
    // SYSTEM.LOG about 480 times, and for ERROR.LOG once for each of 1920 lines.
    constexpr int kPerMerge = 4;
    dir.make_dir("COMMON");
    for (int i = 1; i <= kNodes; ++i) dir.make_dir("N" + std::to_string(i));
    const std::string root = dir.root();
    const std::vector<int> status = test::run_children(kNodes, [&](int i) {
        // The 2-second pause after each error line needs little real time;
        // an append holds its file only for a moment.
        test::YieldingClock clock(test::kTestStartMs, 5);
        // Every child installs a clock of its own before it builds its node. With the cap of 5 ms,
        // the 2000 ms pause after an error line costs 5 ms of real time and not 666.
        plat::set_clock(&clock);
        Terminal n;
        test::child_node(n, root, "N" + std::to_string(i + 1), i + 1);
        for (int e = 0; e < kEntries; ++e) {
            syslog(n, 21, "node " + std::to_string(i + 1) + " entry " + std::to_string(e));
            if (e % kPerMerge == kPerMerge - 1) merge_node_log(n);
            errlog(n, 3, "node " + std::to_string(i + 1) + " error " + std::to_string(e));
        }
        // Entry 239 has already merged, as 239 % 4 is 3. This call picks up lines that stayed in
        // NODE.LOG because an earlier merge found SYSTEM.LOG held.
        merge_node_log(n);
    });
    // The exit status is all a child reports: 0 if the body returned, 100 plus the level if the
    // node ended itself, 128 plus the signal number if it was killed.
    for (int s : status) EXPECT_EQ(s, 0);

    // Three blanks follow the date here and two in the error line, the first of them being the
    // stamp's own last character. One digit for the node is enough while kNodes stays below 10.
    const std::regex sys_line(R"(\d\d:\d\d [ \d]\d-[A-Z][a-z]{2}-\d\d   node (\d) entry (\d+))");
    const std::regex err_line(R"(\d\d:\d\d [ \d]\d-[A-Z][a-z]{2}-\d\d  NODE# (\d) Error node (\d) error (\d+))");
    // Checks one log line by line. Error lines name the node twice, in the heading and in the
    // text, so the entry number moves from group 2 to group 3. A failed ASSERT leaves only this
    // lambda, and the other log is still checked.
    auto check = [&](const std::string& text, const std::regex& re, bool node_twice) {
        std::set<std::pair<int, int>> seen;
        size_t pos = 0, lines = 0;
        while (pos < text.size()) {
            const size_t end = text.find("\r\n", pos);
            ASSERT_NE(end, std::string::npos) << "a torn last line";
            const std::string line = text.substr(pos, end - pos);
            pos = end + 2;
            ++lines;
            std::smatch m;
            // The whole line must match, so two entries run together or cut into each other fail
            // here.
            ASSERT_TRUE(std::regex_match(line, m, re)) << "line " << lines << ": " << test::visible(line);
            const int node = std::stoi(m[1]);
            if (node_twice) {
                // Differing numbers would mean that one node's heading was joined to another's
                // text.
                EXPECT_EQ(std::stoi(m[2]), node);
            }
            const int entry = std::stoi(m[node_twice ? 3 : 2]);
            EXPECT_TRUE(seen.insert({node, entry}).second) << "twice: " << line;
        }
        // 8 * 240 = 1920 lines with no pair seen twice means that no entry is missing either.
        EXPECT_EQ(lines, static_cast<size_t>(kNodes * kEntries));
        EXPECT_EQ(seen.size(), static_cast<size_t>(kNodes * kEntries));
    };
    check(dir.read("COMMON/SYSTEM.LOG"), sys_line, false);
    check(dir.read("COMMON/ERROR.LOG"), err_line, true);
    for (int i = 1; i <= kNodes; ++i) EXPECT_FALSE(dir.exists("N" + std::to_string(i) + "/NODE.LOG"));
}

}  // namespace
}  // namespace qv
