// Moving through the text in the full-screen editor: the caller's cursor
// sequences and the SysOp's keys, Home and End, Page Up and Page Down, the
// window scrolling at its top and bottom rows, and terminals of ANSI type 3
// that have no line insert and delete.
#include "node/comm/keys.h"
#include "tests/fse/fse_fixture.h"

namespace qv {
namespace {

using test::at;
using test::ctrl;
using test::expect_tail;
using test::FullScreen;
using test::kDown;
using test::kEnd;
using test::kHome;
using test::kLeft;
using test::kPgDn;
using test::kPgUp;
using test::kRight;
using test::kUp;
using test::repeat;

const std::string kErase = "\033[K";

// "L1\r" ... "Lk": k lines, the cursor at the end of the last.
std::string lines(int k) {
    std::string s;
    for (int i = 1; i <= k; ++i) s += "L" + std::to_string(i) + (i < k ? "\r" : "");
    return s;
}

// The text window shows lines L<first> .. from row 3 on.
void expect_window(FullScreen& f, int first, int shown) {
    for (int r = 3; r <= 22; ++r) {
        SCOPED_TRACE(r);
        const int k = first + (r - 3);
        EXPECT_EQ(f.row(r), k < first + shown ? "L" + std::to_string(k) : "");
    }
}

TEST_F(FullScreen, CursorKeysOfTheCaller) {
    struct Case {
        std::string keys;
        std::string sent;  // what the last key sent
    };
    const Case cases[] = {
        {"abc\rlonger line" + kUp, at(3, 4)},          // the end of a shorter line
        {"abc\rlonger line" + kUp + kDown, at(4, 4)},  // the column kept
        {"abc" + kLeft, at(3, 3)},
        {"abc" + kLeft + kRight, at(3, 4)},
        {"abc" + kRight, "\a"},                         // at the end of the line
        {"abc" + kLeft + kLeft + kLeft + kLeft, at(3, 1)},
        {"abc" + kHome, at(3, 1)},
        {"abc" + kHome + kEnd, at(3, 4)},
        {"abc" + ctrl('A'), at(3, 1)},
        {"abc" + ctrl('A') + ctrl('E'), at(3, 4)},
        {"abc" + kUp, "abc"},                           // nothing above line 0
        {"abc" + kDown, "abc"},                         // nothing below the last line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(test::visible(c.keys));
        draft();
        edit(c.keys);
        expect_tail(after_start(), c.sent);
    }
}

// The keys of today's terminals in each form they send: xterm's and the VT
// keypad's (CSI n ~), the application mode (SS3), PuTTY's and the Linux
// console's, screen's and tmux's; each does what the editor's key does.
TEST_F(FullScreen, TheKeysOfTodaysTerminals) {
    struct Form {
        const char* name;
        std::string key;
        std::string sent;  // after "abc" + Left Left
    };
    const Form forms[] = {
        {"Home CSI 1 ~ (PuTTY, the Linux console, tmux)", "\033[1~", at(3, 1)},
        {"Home CSI 7 ~ (rxvt)", "\033[7~", at(3, 1)},
        {"Home CSI H (xterm)", "\033[H", at(3, 1)},
        {"Home SS3 H", "\033OH", at(3, 1)},
        {"End CSI 4 ~", "\033[4~", at(3, 4)},
        {"End CSI 8 ~", "\033[8~", at(3, 4)},
        {"End CSI F", "\033[F", at(3, 4)},
        {"End SS3 F", "\033OF", at(3, 4)},
        {"End CSI K (DOS terminals)", "\033[K", at(3, 4)},
        {"Del CSI 3 ~", "\033[3~", "\033[1P"},
        {"Left SS3 D", "\033OD", at(3, 1)},
        {"Right SS3 C", "\033OC", at(3, 3)},
        {"Left with Ctrl is no key of the editor", "\033[1;5D", at(3, 2)},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.name);
        draft();
        edit("abc" + kLeft + kLeft + f.key);
        expect_tail(after_start(), f.sent);
        EXPECT_EQ(text(0), f.key == "\033[3~" ? "ac" : "abc");
    }
    // Page Up and Page Down as CSI 5 ~ and 6 ~ move as ESC [ M and Page Down do.
    draft();
    edit(lines(30) + repeat(kUp, 5) + "\033[5~");
    expect_tail(after_start(), at(3, 1));
    draft();
    edit(lines(30) + repeat(kUp, 25) + "\033[6~");
    expect_tail(after_start(), at(22, 1));
}

// Sequences that name no key of the editor are dropped whole; an ESC not
// followed by "[" is dropped with the character after it.
TEST_F(FullScreen, OtherSequencesTypeNothing) {
    edit("a\033[5~b\033[Zc\033xd\033[1;5Ae");
    EXPECT_EQ(text(0), "abcde");
    EXPECT_EQ(after_start(), "abcde");
}

// ESC [ H is Home, unless ESC [ 2 follows within about 100 ms: then it is
// Page Down and what else is waiting is dropped.
TEST_F(FullScreen, PageDownAsHomeAndClear) {
    edit(lines(30) + repeat(kUp, 25) + kPgDn + "abc");
    expect_tail(after_start(), at(3, 3) + at(22, 1));  // "Page Down to row 22"
    EXPECT_EQ(text(23), "L24") << "abc was dropped";

    draft();
    const int64_t now = b.t.clock.now_ms();
    b.t.type_at(now + 10, "abc\rdef" + kUp + kHome);
    b.t.type_at(now + 60, "\033[2J");
    b.t.type_at(now + 1000, "x");
    b.t.type_at(now + 4000, kUp);
    b.t.type_at(now + 5000, kHome);
    b.t.type_at(now + 5300, "\033[2Jy");
    edit("");
    EXPECT_EQ(text(1), "xef") << "ESC [ H ESC [ 2 at once is Page Down";
    EXPECT_EQ(text(0), "ybc") << "a late ESC [ 2 J is no Page Down";
}

TEST_F(FullScreen, TheSysOpsKeys) {
    for (int k : {int{'a'}, int{'b'}, int{'c'}, 13, int{'d'}, int{'e'}, int{'f'}, kKeyUp, kKeyHome, int{'X'}, kKeyEnd,
                  kKeyLeft, kKeyDel, 27, kKeyDown, kKeyRight, kKeyRight})
        b.t.press(k);
    edit("");
    EXPECT_EQ(text(0), "Xb");
    EXPECT_EQ(text(1), "def");
    const std::string out = after_start();
    expect_tail(out, "def" + at(3, 4) + at(3, 1) + "X" + at(3, 4) + at(3, 3) + "\033[1P" + at(4, 3) + at(4, 4) + "\a");
}

// Moving down past row 22 deletes the top row and draws the new line on
// row 22; Up on row 3 opens row 3 for the line above.
TEST_F(FullScreen, TheWindowScrolls) {
    edit(lines(21));
    std::string out = after_start();
    EXPECT_NE(out.find("L20" + at(3, 1) + "\033[1M" + at(22, 1) + kErase + at(22, 1) + "L21"), std::string::npos)
        << test::visible(out);
    expect_window(*this, 2, 20);

    draft();
    edit(lines(25) + repeat(kUp, 20));
    out = after_start();
    expect_tail(out, at(3, 3) + at(22, 1) + kErase + at(3, 1) + "\033[1L" + at(3, 1) + kErase + "L5" + at(3, 3));
    expect_window(*this, 5, 20);

    draft();
    edit(lines(25) + repeat(kUp, 20) + repeat(kDown, 20));
    expect_tail(after_start(), at(3, 1) + "\033[1M" + at(22, 1) + kErase + "L25" + at(22, 3));
    expect_window(*this, 6, 20);
}

// Page Up twice from the middle of a long text: the first goes to the line
// on row 3, the second shows the 19 lines before it.
TEST_F(FullScreen, PageUpTwice) {
    edit(lines(60) + repeat(kUp, 5) + kPgUp);
    expect_tail(after_start(), at(17, 4) + at(3, 1));
    EXPECT_EQ(row(3), "L41");

    draft();
    edit(lines(60) + repeat(kUp, 5) + kPgUp + ctrl('N'));
    const std::string out = after_start();
    std::string window;
    for (int r = 3; r <= 22; ++r) window += at(r, 1) + kErase + "L" + std::to_string(22 + r - 3);
    expect_tail(out, at(3, 1) + window + at(3, 1));
    expect_window(*this, 22, 20);
    EXPECT_EQ(text(21), "L22");

    draft();
    edit(lines(10) + kPgUp + kPgUp + kPgUp);
    expect_tail(after_start(), "L10" + at(3, 1));  // "to line 0, then nothing"
}

// Page Down (^P here: the terminal's ESC [ H ESC [ 2 drops what follows it)
// from the top of a long text: to row 22, then the next window from row 3,
// then the last line, then nothing.
TEST_F(FullScreen, PageDown) {
    const std::string top = lines(60) + repeat(kUp, 5) + kPgUp + kPgUp;
    const std::string pd = ctrl('P');
    edit(top + pd);
    expect_tail(after_start(), at(22, 1));
    EXPECT_EQ(row(22), "L41");

    draft();
    edit(top + pd + pd);
    const std::string out = after_start();
    std::string window;
    for (int r = 3; r <= 21; ++r) window += at(r, 1) + kErase + "L" + std::to_string(42 + r - 3);
    expect_tail(out, at(22, 1) + window + at(22, 1) + kErase + at(3, 1));
    expect_window(*this, 42, 19);

    draft();
    edit(top + pd + pd + pd + pd);
    expect_tail(after_start(), at(3, 1) + at(21, 1));
}

// ANSI type 3 has no line insert or delete: Enter past row 22 clears the
// window and goes on at row 3; Down on row 22 shows the new line on row 22;
// a deleted line has the rows below it drawn again.
TEST_F(FullScreen, AnsiType3RepaintsRows) {
    n.call.user.ansi_type3 = 1;
    draft();
    edit(lines(21));
    std::string out = after_start();
    EXPECT_EQ(out.find("\033[1M"), std::string::npos);
    EXPECT_EQ(out.find("\033[1L"), std::string::npos);
    std::string cleared;
    for (int r = 3; r <= 22; ++r) cleared += at(r, 1) + kErase;
    EXPECT_NE(out.find("L20" + cleared + at(3, 1) + "L21"), std::string::npos) << test::visible(out);
    EXPECT_EQ(row(3), "L21");
    for (int r = 4; r <= 22; ++r) EXPECT_EQ(row(r), "") << r;

    draft();
    edit(lines(25) + repeat(kUp, 20) + repeat(kDown, 20));
    out = after_start();
    EXPECT_EQ(out.find("\033[1M"), std::string::npos);
    EXPECT_EQ(out.find("\033[1L"), std::string::npos);
    expect_window(*this, 6, 20);

    draft();
    edit("one\r\rthree\rfour" + kUp + kUp + ctrl('D'));
    expect_tail(after_start(), at(4, 1) + kErase + "three" + at(5, 1) + kErase + "four" + at(6, 1) + kErase + at(4, 1));
    EXPECT_EQ(row(4), "three");
    EXPECT_EQ(row(5), "four");
    EXPECT_EQ(row(6), "");
}

}  // namespace
}  // namespace qv
