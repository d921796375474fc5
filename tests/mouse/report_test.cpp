// The click report of the caller's terminal: Ctrl-K "[" button column row,
// its XON/XOFF stand-ins, the checks of the position, reports that are not
// ones, reports broken off or split across reads, what the terminal routines
// make of the lead-in with and without mouse mode, and the yes/no answers of
// clicks.  The SysOp's click is taken at once.
#include <gtest/gtest.h>

#include <string>

#include "node/comm/mouse.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/users/limits.h"
#include "node/users/session.h"
#include "tests/mouse/mouse_fixture.h"

namespace qv::test {
namespace {

constexpr int64_t kSec = 1000;

// The report after its lead-in, read as a menu reads it: get_key gives the
// lead-in, read_mouse_report the rest.
int read_after_key(TestSession& t) {
    EXPECT_EQ(get_key(t.n), kKeyMouse);
    return read_mouse_report(t.n);
}

TEST(ClickReport, PositionsAndTheirChecks) {
    struct Case {
        const char* what;
        std::string report;  // after the lead-in
        int button, col, row;  // 0 for an unreadable report
    };
    const Case cases[] = {
        {"a left click", std::string("[\x01\x05\x02"), 1, 5, 2},
        {"a right click in the corner", std::string("[\x02\x50\x19"), 2, 80, 25},
        {"column a is 17", std::string("[\x01" "a\x03"), 1, 17, 3},
        {"row c is 19", std::string("[\x02\x05" "c"), 2, 5, 19},
        {"column c is 19, row a 17", std::string("[\x01" "ca"), 1, 19, 17},
        {"button 4", std::string("[\x04\x01\x01"), 4, 1, 1},
        {"button 5", std::string("[\x05\x01\x01"), 0, 0, 0},
        {"button 0", std::string("[\x00\x01\x01", 4), 0, 0, 0},
        {"column 81", std::string("[\x01\x51\x01"), 0, 0, 0},
        {"column 0", std::string("[\x01\x00\x01", 4), 0, 0, 0},
        {"row 26 of a 25-line screen", std::string("[\x01\x01\x1a"), 0, 0, 0},
        {"row 30 of a 25-line screen", std::string("[\x01\x01\x1e"), 0, 0, 0},
        {"row 0", std::string("[\x01\x01\x00", 4), 0, 0, 0},
        {"a second byte that is not [", std::string("X\x01\x05\x02"), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSession t;
        mouse_caller(t);
        t.n.mouse.click_button = 9;  // a click before, forgotten by an unreadable report
        t.type(std::string(1, kLeadIn) + c.report);
        EXPECT_EQ(read_after_key(t), c.button);
        EXPECT_EQ(+t.n.mouse.click_button, c.button);
        EXPECT_EQ(+t.n.mouse.click_col, c.col);
        EXPECT_EQ(+t.n.mouse.click_row, c.row);
        t.expect_output("");  // a report echoes nothing
    }
}

// The row is checked against the caller's screen length; a length below 10
// counts as 10.
TEST(ClickReport, RowsOfShortScreens) {
    struct Case {
        int16_t lines;
        int row;
        bool valid;
    };
    const Case cases[] = {{24, 24, true}, {24, 25, false}, {10, 10, true}, {10, 11, false},
                          {0, 10, true}, {0, 11, false}, {5, 10, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + " lines, row " + std::to_string(c.row));
        TestSession t;
        mouse_caller(t);
        t.n.call.user.screen_lines = c.lines;
        t.type(left(1, c.row));
        EXPECT_EQ(read_after_key(t), c.valid ? 1 : 0);
    }
}

// What comes after a report is thrown away with it; after a report that does
// not start with "[" the rest stays (only that byte was taken).
TEST(ClickReport, TheReceiveBufferAfterAReport) {
    TestSession t;
    mouse_caller(t);
    t.type(left(3, 4) + "xyz");
    EXPECT_EQ(read_after_key(t), 1);
    EXPECT_EQ(rx_count(t.n), 0);
    EXPECT_EQ(t.line.input_left(), 0u);

    t.type("\x0bXyz");
    EXPECT_EQ(read_after_key(t), 0);
    EXPECT_EQ(get_key(t.n), 'y');
}

// The report is read as its bytes come, within five seconds of the lead-in.
TEST(ClickReport, SplitAcrossReads) {
    TestSession t;
    mouse_caller(t);
    const int64_t start = t.clock.now_ms();
    t.type("\x0b[");
    t.type_at(start + 1 * kSec, "\x02");
    t.type_at(start + 3 * kSec, "\x07");
    t.type_at(start + 4 * kSec, "\x09");
    EXPECT_EQ(read_after_key(t), 2);
    EXPECT_EQ(+t.n.mouse.click_col, 7);
    EXPECT_EQ(+t.n.mouse.click_row, 9);
    EXPECT_LT(t.clock.now_ms() - start, 5 * kSec);
}

// A report broken off is unreadable once five seconds have passed; bytes of it
// that come later are ordinary keys.
TEST(ClickReport, TruncatedReports) {
    const char* heads[] = {"\x0b", "\x0b[", "\x0b[\x01", "\x0b[\x01\x05"};
    for (const char* head : heads) {
        SCOPED_TRACE(visible(head));
        TestSession t;
        mouse_caller(t);
        const int64_t start = t.clock.now_ms();
        t.type(head);
        t.type_at(start + 6 * kSec, "q");
        EXPECT_EQ(read_after_key(t), 0);
        const int64_t waited = t.clock.now_ms() - start;
        EXPECT_GE(waited, 5 * kSec);
        EXPECT_LT(waited, 6 * kSec);
        EXPECT_EQ(+t.n.mouse.click_button, 0);
        EXPECT_EQ(get_key(t.n), 'q');
    }
}

// A caller lost in the middle of a report ends the read at once.
TEST(ClickReport, ACallerLostInTheMiddle) {
    TestSession t;
    mouse_caller(t);
    const int64_t start = t.clock.now_ms();
    t.type("\x0b[\x01");
    t.line.hang_up_at(start + 1 * kSec);
    EXPECT_EQ(read_after_key(t), 0);
    EXPECT_LT(t.clock.now_ms() - start, 2 * kSec);
    EXPECT_EQ(t.n.call.connected, 0);
}

// The click of the SysOp's mouse needs no reading.
TEST(ClickReport, TheSysOpsClickIsTakenAtOnce) {
    TestSession t;
    t.n.mouse.click_button = 2;
    t.n.mouse.click_col = 38;
    t.n.mouse.click_row = 2;
    t.n.term.mouse_clicked = 1;
    t.type(left(1, 1));  // a caller's report waiting meanwhile stays
    const int64_t start = t.clock.now_ms();
    EXPECT_EQ(get_key(t.n), kKeyMouse);
    EXPECT_EQ(read_mouse_report(t.n), 2);
    EXPECT_EQ(t.clock.now_ms(), start);
    EXPECT_EQ(t.n.term.mouse_clicked, 0);
    EXPECT_EQ(+t.n.mouse.click_col, 38);
}

// ---- the lead-in in the terminal routines ----------------------------------------

// Outside mouse mode a caller's 11 is a key like any other: hot keys take it
// (and throw the rest away), a line stores it.
TEST(LeadIn, OutsideMouseModeItIsAnOrdinaryByte) {
    TestSession t;
    t.n.call.user.flags = uf_hotkeys;
    t.type(left(5, 2));
    EXPECT_EQ(get_key(t.n), kLeadIn);
    EXPECT_EQ(rx_count(t.n), 0);

    // In a line it is a control character, which is not typed.
    t.n.call.user.flags = 0;
    t.type("a\x0b" "b\r");
    char buf[10];
    get_line(t.n, buf, 9);
    EXPECT_EQ(std::string(buf), "ab");
    t.expect_output("ab\r\r\n");

    t.type(left(5, 2));
    EXPECT_EQ(poll_key(t.n), kLeadIn);
}

TEST(LeadIn, InMouseModeItLeadsAReport) {
    TestSession t;
    mouse_caller(t);
    t.n.call.user.flags &= static_cast<uint16_t>(~uf_hotkeys);
    // A line: what was typed is given up, CR LF echoed, the click read.
    t.type("ab" + right(9, 8));
    char buf[10];
    get_line(t.n, buf, 9);
    EXPECT_EQ(std::string(buf), "");
    t.expect_output("ab\r\n");
    EXPECT_EQ(+t.n.mouse.click_button, 2);
    EXPECT_EQ(+t.n.mouse.click_col, 9);
    // A key without hot keys: the line of three ends at the lead-in.
    t.type(left(1, 1));
    EXPECT_EQ(get_key(t.n), kKeyMouse);
    EXPECT_EQ(read_mouse_report(t.n), 1);
}

// poll_key turns a click into the display's keys: left S (stop), right P (pause).
TEST(LeadIn, PollKeyGivesStopAndPause) {
    struct Case {
        std::string report;
        int key;
    };
    const Case cases[] = {{left(1, 1), 'S'}, {right(1, 1), 'P'}, {click(3, 1, 1), 0},
                          {std::string("\x0bX\x01\x01\x01"), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(visible(c.report));
        TestSession t;
        mouse_caller(t);
        t.type(c.report);
        t.flush();
        serial_poll_input(t.n);
        EXPECT_EQ(poll_key(t.n), c.key);
    }
}

// The auto-logoff countdown: a click logs off at once like Enter; without the
// mouse a caller's 11 is any other key, which keeps him on.
TEST(LeadIn, TheAutoLogoffCountdown) {
    for (int mouse = 0; mouse <= 1; ++mouse) {
        SCOPED_TRACE(mouse ? "mouse mode" : "no mouse");
        TestSession t;
        t.n.call.mouse_mode = static_cast<int16_t>(mouse);
        t.type_at(t.clock.now_ms() + 1500, left(5, 5));
        auto_logoff(t.n);
        EXPECT_EQ(t.n.call.connected, mouse ? 0 : 1);
    }
}

// ---- yes and no by the buttons --------------------------------------------------

TEST(YesNo, TheButtonsAnswer) {
    struct Case {
        bool ask_yes;
        std::string typed;
        int answer;
    };
    const Case cases[] = {
        {true, right(30, 5), 'Y'},
        {true, left(30, 5), 'N'},
        {true, click(3, 30, 5), 'N'},
        {true, std::string("\x0bX\x02\x01\x01"), 'N'},  // unreadable: no
        {true, std::string("\x0b[\x02\x01\x1e"), 'N'},  // row 30: unreadable
        {false, right(1, 1), 'Y'},
        {false, left(1, 1), 'N'},
        {false, std::string("\x0b[\x02\x51\x01"), 'N'},  // column 81
        {false, "y", 'Y'},
        {false, "\r", 'N'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(visible(c.typed) + (c.ask_yes ? " ask_yes" : " ask_no"));
        TestSession t;
        mouse_caller(t);
        t.type(c.typed);
        EXPECT_EQ(c.ask_yes ? ask_yes(t.n, 0) : ask_no(t.n, 0), c.answer);
        t.expect_output(" (Right)=yes (Left)=no?");
    }
}

// Without mouse mode a caller's 11 is a key ask_yes does not know: it asks on.
TEST(YesNo, WithoutMouseModeAnElevenIsIgnored) {
    TestSession t;
    t.n.call.user.flags = uf_hotkeys;
    t.type("\x0b");
    t.type_at(t.clock.now_ms() + kSec, "n");
    EXPECT_EQ(ask_yes(t.n, 0), 'N');
    t.expect_output(" (Enter)=yes? ");
}

}  // namespace
}  // namespace qv::test
