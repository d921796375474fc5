// The node's local screen: the status line, the waiting box, the error line,
// the mirror switch and the local keyboard of a headless console.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "cli/version.h"
#include "node/comm/console.h"
#include "node/comm/keys.h"
#include "platform/clock.h"
#include "platform/hostcfg.h"
#include "tests/console/screen_helpers.h"
#include "node/comm/comm.h"

namespace qv::test {
namespace {

// 2026-12-24 02:59:43 UTC, a Thursday.
constexpr int64_t kStartMs = 1798081183000LL;

// Checks what the local console leaves on an 80 x 25 screen held in memory: each test sets call
// fields, sends bytes or calls a draw function, then reads cells back. SetUp gives each test a
// fresh Terminal with one known caller and a clock that stands still until a test advances it, so
// minutes and dates come out the same on every run. The drawing functions share the cursor and the
// current attribute in n().screen, so many tests check those as well as the text.
class ConsoleTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        plat::set_clock(&clock_);
        n_ = std::make_unique<Terminal>();
        Terminal& n = *n_;
        // An exit request becomes a thrown int, so it ends the test at hand instead of the whole
        // test program.
        n.exit_fn = [](int level) { throw level; };
        set_slot(n.call.user.name, "TEST CALLER");
        n.call.user.security_level = 10;
        n.call.baud = 2400;
        n.call.node_num = 1;
        // 125 seconds before the clock's start, which the status line shows as 2 whole minutes
        // online (125 / 60 = 2).
        n.call.time.logon_time = static_cast<time32>(kStartMs / 1000) - 125;
        set_slot(n.call.time.time_left_str, "58");
    }
    // The clock is a member of the fixture, so the platform must let go of its address before the
    // fixture is destroyed.
    void TearDown() override { plat::set_clock(nullptr); }
    Terminal& n() { return *n_; }
    // Bytes go in one at a time, so an escape sequence is put together across calls. The cast
    // keeps bytes above 0x7F from turning negative where char is signed.
    void out(std::string_view text) {
        for (char c : text) local_putc(n(), static_cast<uint8_t>(c));
    }

    plat::ManualClock clock_{kStartMs};
    std::unique_ptr<Terminal> n_;
};

// Fills the text to the full 80 columns, so a comparison also catches leftovers to the right of
// it.
std::string padded(std::string s) {
    s.resize(80, ' ');
    return s;
}

TEST_F(ConsoleTest, StatusLineText) {
    struct Case {
        const char* what;
        const char* name;
        int chat;
        std::string line;
    };
    // Names up to 14 characters stay whole. A longer one becomes initial, dot, space and at most
    // 11 characters of the second word, again 14 at most: "Montgomery-Smith" gives "C.
    // Montgomery-". With no second word only "B. " is left, and its space joins the two before
    // "Sec".
    const Case cases[] = {
        {"a short name", "TEST CALLER", 0,
         " N1  User: TEST CALLER  Sec: 10  2400 baud  Online: 2  Left: 58"},
        {"14 characters are kept", "ABCDEF GHIJKLM", 0,
         " N1  User: ABCDEF GHIJKLM  Sec: 10  2400 baud  Online: 2  Left: 58"},
        {"15 characters are shortened", "ABCDEFG HIJKLMN", 0,
         " N1  User: A. HIJKLMN  Sec: 10  2400 baud  Online: 2  Left: 58"},
        {"the second word is cut at 11", "Christopher Montgomery-Smith", 0,
         " N1  User: C. Montgomery-  Sec: 10  2400 baud  Online: 2  Left: 58"},
        {"a long single word", "Bartholomewxyzzy", 0,
         " N1  User: B.   Sec: 10  2400 baud  Online: 2  Left: 58"},
        {"chat", "TEST CALLER", 1,
         " N1  User: TEST CALLER  Sec: 10  2400 baud  Online: 2  Left: 58  *Chat*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same screen serves all cases, so a line shorter than the one before must also blank
        // the old tail.
        set_slot(n().call.user.name, c.name);
        n().call.chat_mark = static_cast<int16_t>(c.chat);
        status_line(n());
        EXPECT_EQ(row_cells(n().screen, 25), padded(c.line));
    }
}

// A caller found by name before his call's timing started has been online 0 minutes.
TEST_F(ConsoleTest, StatusLineBeforeTheTimingStarts) {
    // Zero means not started. Taken as a real time it would give about 29.9 million minutes since
    // 1970.
    n().call.time.logon_time = 0;
    status_line(n());
    EXPECT_EQ(row_cells(n().screen, 25),
              padded(" N1  User: TEST CALLER  Sec: 10  2400 baud  Online: 0  Left: 58"));
}

TEST_F(ConsoleTest, StatusLineColorsAndKeepsCursorAndAttribute) {
    n().screen.print(1, 25, std::string(80, 'x'));
    // Bright yellow is attribute 0x0E, and the cursor goes to row 5, column 10. Both must survive
    // the status line, which draws in 0x70, black on grey.
    out("\x1b[1;33m\x1b[5;10H");
    status_line(n());
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(n().screen.cell(col, 25).attr, 0x70) << col;
    EXPECT_EQ(n().screen.cur_col, 10);
    EXPECT_EQ(n().screen.cur_row, 5);
    EXPECT_EQ(n().screen.local_attr, 0x0E);
}

TEST_F(ConsoleTest, StatusLineNeedsTheMirrorAndAName) {
    n().call.local_video = 0;
    status_line(n());
    EXPECT_EQ(row_text(n().screen, 25), "");
    n().call.local_video = 1;
    set_slot(n().call.user.name, "");
    status_line(n());
    EXPECT_EQ(row_text(n().screen, 25), "");
}

// Between calls (no caller's name) the last caller's status line is wiped.
TEST_F(ConsoleTest, StatusLineWithoutACallerLeavesTheBottomRowBlank) {
    status_line(n());
    ASSERT_NE(row_text(n().screen, 25), "");
    out("\x1b[5;10H");
    set_slot(n().call.user.name, "");
    status_line(n());
    EXPECT_EQ(row_text(n().screen, 25), "");
    // The wipe also takes back the grey bar: the blanks are in the normal 0x07.
    EXPECT_EQ(n().screen.cell(1, 25).attr, 0x07);
    EXPECT_EQ(n().screen.cur_col, 10);
    EXPECT_EQ(n().screen.cur_row, 5);
}

TEST_F(ConsoleTest, StatusLineLongFieldsStayOnOneRow) {
    n().call.baud = 115200;
    n().call.user.security_level = 63999;
    n().call.node_num = 250;
    set_slot(n().call.time.time_left_str, "999999");
    n().call.chat_mark = 1;
    n().screen.print(1, 1, "above");
    status_line(n());
    // The full text would be 82 characters, so the last two of "*Chat*" are cut.
    EXPECT_EQ(row_cells(n().screen, 25),
              " N250  User: TEST CALLER  Sec: 63999  115200 baud  Online: 2  Left: 999999  *Cha");
    // Had the text run past column 80 of the bottom row, the screen could have scrolled and lost
    // row 1.
    EXPECT_EQ(row_text(n().screen, 1), "above");
}

TEST_F(ConsoleTest, ClearsRedrawTheStatusLine) {
    const std::string line = padded(" N1  User: TEST CALLER  Sec: 10  2400 baud  Online: 2  Left: 58");
    for (const char* clear : {"\x1b[2J", "\x1b[J", "\x0c"}) {
        SCOPED_TRACE(clear + 1);
        // Blanks the status line first, so that finding it afterwards proves the clear drew it
        // again.
        n().screen.print(1, 25, std::string(80, ' '));
        out(std::string("some text") + clear);
        EXPECT_EQ(row_text(n().screen, 1), "");
        EXPECT_EQ(row_cells(n().screen, 25), line);
        // All three clears end with the cursor at the top left, even ESC [ J, which in the ANSI
        // standard leaves it in place.
        EXPECT_EQ(n().screen.cur_col, 1);
        EXPECT_EQ(n().screen.cur_row, 1);
    }
    n().screen.print(1, 25, std::string(80, ' '));
    local_cls(n());
    EXPECT_EQ(row_cells(n().screen, 25), line);
}

TEST_F(ConsoleTest, MonoLocalFollowsTheSwitch) {
    n().call.mono_local = 1;
    out("\x1b[31mA");
    EXPECT_EQ(n().screen.cell(1, 1).attr, 0x07);
    local_color(n(), 14, 1);
    EXPECT_EQ(n().screen.local_attr, 0x07);
    n().call.mono_local = 0;
    // The colour is sent again after the switch goes off; ANSI red (31) is PC colour 4.
    out("\x1b[31mB");
    EXPECT_EQ(n().screen.cell(2, 1).attr, 0x04);
}

TEST_F(ConsoleTest, WaitingBoxCells) {
    LocalScreen& s = n().screen;
    // box_x and box_y count from 0 while cells count from 1: 25 and 7 put the 32 x 8 box on
    // columns 26 to 57 and rows 8 to 15.
    s.box_x = 25;
    s.box_y = 7;
    draw_box(n());
    const std::string rows[8] = {
        " \xC9" + std::string(28, '\xCD') + "\xBB ",
        " \xBA" + std::string(28, ' ') + "\xBA ",
        " \xBA" + std::string(28, ' ') + "\xBA ",
        " \xC7" + std::string(28, '\xC4') + "\xB6 ",
        " \xBA Last Caller:               \xBA ",
        " \xBA Status:                    \xBA ",
        " \xBA Next System Event:         \xBA ",
        " \xC8" + std::string(28, '\xCD') + "\xBC ",
    };
    // The title names the version this build was made as, within the box.
    std::string title = "   Quorvane v" + std::string(kVersion);
    // Pads a short version and cuts a long one, so the title always takes 22 cells.
    title.resize(22, ' ');
    std::string row2 = rows[1];
    // Offset 5 in the row is column 26 + 5 = 31, so the title covers columns 31 to 52, the cells
    // checked for 0x1E below.
    row2.replace(5, 22, title);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cells_text(s, 26, 8 + i, 32), i == 1 ? row2 : rows[i]);
    }
    EXPECT_EQ(s.cell(26, 8).attr, 0x13);
    EXPECT_EQ(s.cell(57, 15).attr, 0x13);
    EXPECT_EQ(s.cell(30, 9).attr, 0x13);
    for (int col = 31; col < 53; ++col) EXPECT_EQ(s.cell(col, 9).attr, 0x1E) << col;
    EXPECT_EQ(s.cell(53, 9).attr, 0x13);
    EXPECT_EQ(s.cell(25, 8).ch, ' ');
    EXPECT_EQ(s.cell(25, 8).attr, 0x07);
    EXPECT_EQ(s.cell(58, 8).attr, 0x07);
    EXPECT_EQ(s.box_drawn, 1);
}

TEST_F(ConsoleTest, BoxAtTheFarCorner) {
    LocalScreen& s = n().screen;
    // The farthest position that fits: columns 49 to 80, rows 18 to 25. Writing the last cell must
    // not scroll, or the corners would sit a row higher.
    s.box_x = 48;
    s.box_y = 17;
    draw_box(n());
    EXPECT_EQ(s.cell(80, 25).ch, ' ');
    EXPECT_EQ(s.cell(79, 25).ch, 0xBC);
    EXPECT_EQ(s.cell(50, 18).ch, 0xC9);
}

TEST_F(ConsoleTest, BoxStatus) {
    struct Case {
        int status;
        const char* text;
        uint8_t attr;
    };
    // Each text is exactly 16 characters, so a new status covers the old one completely.
    const Case cases[] = {
        {0, "Waiting for call", 0x1A}, {1, " Ring detected  ", 0x1F}, {2, "** Answering ** ", 0x1F},
        {3, "  Local logon   ", 0x1F}, {4, " Checking speed ", 0x1F}, {5, " Modem offhook  ", 0x1F},
        {6, "Modem init      ", 0x1C},
    };
    LocalScreen& s = n().screen;
    set_slot(n().cfg.last_caller, "Christopher Montgomery-Smith");
    // No position is set here, so the columns and rows below rely on the screen's default box
    // position.
    draw_box(n());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        box_status(n(), c.status);
        EXPECT_EQ(cells_text(s, 37, 13, 16), c.text);
        EXPECT_EQ(s.cell(37, 13).attr, c.attr);
        EXPECT_EQ(s.cell(52, 13).attr, c.attr);
    }
    EXPECT_EQ(cells_text(s, 30, 10, 24), "Thu Dec 24 02:59:43 2026");
    EXPECT_EQ(s.cell(30, 10).attr, 0x1B);
    EXPECT_EQ(cells_text(s, 42, 12, 14), "C. Montgomery-");
    EXPECT_EQ(s.cell(42, 12).attr, 0x1B);
    // "None " is padded to the five characters of a time such as "04:30", so either can replace
    // the other.
    EXPECT_EQ(cells_text(s, 48, 14, 5), "None ");
    EXPECT_EQ(s.cell(48, 14).attr, 0x1B);
    EXPECT_EQ(cells_text(s, 26, 14, 32), " \xBA Next System Event: None    \xBA ");

    s.next_event_hhmm = "04:30";
    box_status(n(), 0);
    EXPECT_EQ(cells_text(s, 48, 14, 5), "04:30");

    // Nine days and seven hours on: Dec 24 02:59:43 becomes Jan 2 09:59:43. Each box_status call
    // draws the time anew, whatever the status.
    clock_.advance(86400LL * 1000 * 9 + 7 * 3600 * 1000);
    box_status(n(), 0);
    EXPECT_EQ(cells_text(s, 30, 10, 24), "Sat Jan  2 09:59:43 2027");
}

TEST_F(ConsoleTest, ErrorLineKeepsTheCursor) {
    out("\x1b[1;33;44m\x1b[10;5H");
    n().screen.print(1, 24, std::string(80, '-'));
    // Puts the cursor at a known place after the fill, so the later check does not depend on where
    // print left it.
    n().screen.cur_col = 5;
    n().screen.cur_row = 10;
    show_error_line(n(), "12/24/26 02:59 Error 4: SYSTEM.CFG\r\n");
    LocalScreen& s = n().screen;
    // The message is 34 characters without its CR LF, which must not reach the screen; the other
    // 46 cells keep their dashes and their 0x1E.
    EXPECT_EQ(row_text(s, 24), "12/24/26 02:59 Error 4: SYSTEM.CFG" + std::string(46, '-'));
    EXPECT_EQ(s.cell(1, 24).attr, 0x0C);
    EXPECT_EQ(s.cell(34, 24).attr, 0x0C);
    EXPECT_EQ(s.cell(35, 24).attr, 0x1E);
    EXPECT_EQ(s.cur_col, 5);
    EXPECT_EQ(s.cur_row, 10);
    // Unlike status_line, the error line does not restore the attribute: 0x1E was set before, 0x07
    // is left.
    EXPECT_EQ(s.local_attr, 0x07);

    // A line longer than the row stops at column 80: the status line stays.
    s.print(1, 25, "status");
    show_error_line(n(), std::string(100, 'E'));
    EXPECT_EQ(row_text(s, 24), std::string(80, 'E'));
    EXPECT_EQ(row_text(s, 25), "status");
}

TEST_F(ConsoleTest, ToggleVideo) {
    out("text");
    cursor_on(n());
    toggle_video(n());
    EXPECT_EQ(n().call.local_video, 0);
    EXPECT_EQ(n().screen.cursor, CursorShape::off);
    EXPECT_EQ(row_text(n().screen, 1), "");
    EXPECT_EQ(row_text(n().screen, 25), "");  // no status line while the mirror is off
    // Output while the mirror is off is lost, not kept: row 1 is still empty once the mirror is
    // back on.
    out("more");
    toggle_video(n());
    EXPECT_EQ(n().call.local_video, 1);
    EXPECT_EQ(n().screen.cursor, CursorShape::underline);
    EXPECT_EQ(row_text(n().screen, 1), "");
    EXPECT_EQ(row_text(n().screen, 25).substr(0, 10), " N1  User:");
}

TEST_F(ConsoleTest, DetectVideo) {
    detect_video(n());
    EXPECT_EQ(n().screen.vid_seg, 0xB800);
    EXPECT_EQ(n().screen.vid_page_off, 0);
    EXPECT_EQ(n().screen.under_desqview, 0);
    EXPECT_EQ(n().screen.screen_rows, 25);
}

TEST_F(ConsoleTest, HeadlessKeyboardTakesPushedKeys) {
    // False here means that no terminal was opened; the console still works, fed by
    // push_local_key.
    EXPECT_FALSE(console_open(n(), "none"));
    EXPECT_TRUE(console_headless(n()));
    EXPECT_EQ(console_waitable(n()), nullptr);
    EXPECT_FALSE(local_key_waiting(n()));
    // No key is -1, and keys come out in the order they were pushed. Extended keys carry the scan
    // code in the high byte: F1 is 0x3B00, Alt-J 0x2400.
    EXPECT_EQ(local_get_key(n()), -1);
    push_local_key(n(), 'a');
    push_local_key(n(), kKeyF1);
    push_local_key(n(), key_alt('J'));
    EXPECT_TRUE(local_key_waiting(n()));
    EXPECT_EQ(local_get_key(n()), 'a');
    EXPECT_EQ(local_get_key(n()), 0x3B00);
    EXPECT_EQ(local_get_key(n()), 0x2400);
    EXPECT_EQ(local_get_key(n()), -1);
    EXPECT_TRUE(numlock_on(n()));
    // Headless there is nothing to draw.
    out("abc");
    // With no terminal no redraw is ever due, hence -1; tick and flush must still be callable.
    EXPECT_EQ(console_due_ms(n()), -1);
    console_tick(n());
    console_flush(n());
}

TEST_F(ConsoleTest, AutoWithoutATerminalIsHeadless) {
    // The test runner's stdin is not the console's terminal; when it happens to
    // be one this check says nothing.
    if (isatty(0) && isatty(1)) GTEST_SKIP() << "run from a terminal";
    EXPECT_FALSE(console_open(n(), "auto"));
    EXPECT_FALSE(console_open(n(), "tty"));
    EXPECT_TRUE(console_headless(n()));
}

TEST_F(ConsoleTest, HostConfigNoneIsHeadless) {
    plat::HostConfig host;
    // Capitals must work like the "none" used above.
    host.set("console", "NONE");
    EXPECT_FALSE(console_open(n(), host));
    EXPECT_TRUE(console_headless(n()));
}

TEST_F(ConsoleTest, BellCountsForTheRenderer) {
    out("\a");
    console_bell(n());
    // One bell from the output stream and one from console_bell add up in the same counter, and
    // neither prints a character.
    EXPECT_EQ(n().screen.bells, 2u);
    EXPECT_EQ(row_text(n().screen, 1), "");
}

TEST(ConsoleNames, ShortName) {
    EXPECT_EQ(short_name(""), "");
    EXPECT_EQ(short_name("SYSOP"), "SYSOP");
    // 16 characters are too long, so the first name shrinks to its initial and the third word is
    // dropped.
    EXPECT_EQ(short_name("Anne Marie Smith"), "A. Marie");
    EXPECT_EQ(short_name("Al Supercalifragilistic"), "A. Supercalifr");
}

}  // namespace
}  // namespace qv::test
