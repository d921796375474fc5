// The local ANSI interpreter against the cell model: control characters,
// escape sequences and their limits, scrolling within rows 1-24.
#include <gtest/gtest.h>

#include <string>

#include "node/comm/ansi_screen.h"
#include "tests/console/screen_helpers.h"

namespace qv::test {
namespace {

// Puts ESC [ in front of a sequence's parameters and letter. The tests below join such pieces with
// plain text, feed() them byte by byte through Screen::putc and then look at the cells, the cursor
// and the attribute. The parser state lives in the Screen, so a case that needs a clean start
// makes a new one.
std::string seq(std::string_view body) { return "\x1b[" + std::string(body); }

struct Case {
    const char* what;
    std::string in;
    int row;            // the row checked
    std::string text;   // that row without trailing blanks
    // Column first here, while the H sequence takes the row first: ESC[5;10H is checked as 10, 5.
    int cur_col, cur_row;
    uint8_t attr;       // local_attr afterwards
    bool mono = false;  // /N
};

TEST(AnsiScreen, ControlCharactersAndSequences) {
    // Exactly one full row, so its last character is written in column 80 and wraps the cursor at
    // once. With CR LF after it the cursor goes from row 2 to row 3, which leaves row 2 empty.
    const std::string eighty(80, 'A');
    // Attributes build up parameter by parameter: 0;1;5;37;44 goes 0x07, 0x0F, 0x8F, 0x8F and
    // 0x9F. Reverse sets 0x70 outright, dropping bright and blink. The tab stops tested are
    // columns 7, 15 and 79. In the last case h does not end the sequence, so the A after it does
    // and moves up two rows, from row 5 to 3; B and C are then printed as text, which leaves the
    // cursor in column 7.
    const Case cases[] = {
        {"plain text", "Hello", 1, "Hello", 6, 1, 0x07},
        {"ESC and a character other than [ shows nothing", "\x1bXAB", 1, "AB", 3, 1, 0x07},
        {"ESC then ESC: the second one is dropped too", "\x1b\x1b[5Cx", 1, "[5Cx", 5, 1, 0x07},
        {"ESC[2J clears", "junk" + seq("2J"), 1, "", 1, 1, 0x07},
        {"ESC[J clears", "junk" + seq("J"), 1, "", 1, 1, 0x07},
        {"ESC[1;33m is bright yellow", seq("1;33m") + "Y", 1, "Y", 2, 1, 0x0E},
        {"ESC[0m is light grey on black", seq("1;33;44m") + seq("0m"), 1, "", 1, 1, 0x07},
        {"ESC[m is normal as well", seq("1;31m") + seq("m"), 1, "", 1, 1, 0x07},
        {"/N: ESC[31m leaves the attribute", seq("31m"), 1, "", 1, 1, 0x07, true},
        {"/N: bright is ignored", seq("1m"), 1, "", 1, 1, 0x07, true},
        {"/N: background is ignored", seq("44m"), 1, "", 1, 1, 0x07, true},
        {"/N: blink and reverse apply", seq("5m") + seq("7m"), 1, "", 1, 1, 0x70, true},
        {"every parameter in turn", seq("0;1;5;37;44m"), 1, "", 1, 1, 0x9F},
        {"reverse is black on white", seq("1;32m") + seq("7m"), 1, "", 1, 1, 0x70},
        {"blink", seq("5m"), 1, "", 1, 1, 0x87},
        {"foreground keeps bright", seq("1m") + seq("34m"), 1, "", 1, 1, 0x09},
        {"unknown attribute numbers do nothing", seq("4;38;99m"), 1, "", 1, 1, 0x07},
        {"80 characters and CR LF leave an empty row", eighty + "\r\nB", 1, eighty, 2, 3, 0x07},
        {"column 80 moves the cursor at once", eighty, 1, eighty, 1, 2, 0x07},
        {"CR", "abc\rX", 1, "Xbc", 2, 1, 0x07},
        {"LF keeps the column", "ab\ncd", 2, "  cd", 5, 2, 0x07},
        {"backspace erases the cell before", "AB\b", 1, "A", 2, 1, 0x07},
        {"backspace at column 1 does nothing", "\bA", 1, "A", 2, 1, 0x07},
        {"tab from column 1 to 7", "\tX", 1, "      X", 8, 1, 0x07},
        {"tab from column 7 to 15", seq("1;7H") + "\tX", 1, std::string(14, ' ') + "X", 16, 1, 0x07},
        {"tab from column 8 to 15", "1234567\tX", 1, "1234567" + std::string(7, ' ') + "X", 16, 1, 0x07},
        {"tab from column 71 to 79", seq("1;71H") + "\t", 1, "", 79, 1, 0x07},
        {"tab from column 72 does nothing", seq("1;72H") + "\t", 1, "", 72, 1, 0x07},
        {"tab at column 80 does nothing", seq("1;80H") + "\t", 1, "", 80, 1, 0x07},
        {"form feed clears", "abc\x0c", 1, "", 1, 1, 0x07},
        {"bell writes nothing", "\a", 1, "", 1, 1, 0x07},
        {"other control characters are characters", std::string("\x01\x02\x1f\x00", 4), 1,
         std::string("\x01\x02\x1f\x00", 4), 5, 1, 0x07},
        {"cursor to row and column", seq("5;10H"), 1, "", 10, 5, 0x07},
        {"f is H", seq("6;11f"), 1, "", 11, 6, 0x07},
        {"H alone goes home", "abc" + seq("H"), 1, "abc", 1, 1, 0x07},
        {"missing row", seq(";5H"), 1, "", 5, 1, 0x07},
        {"missing column", seq("5;H"), 1, "", 1, 5, 0x07},
        {"zero parameters are 1", seq("0;0H"), 1, "", 1, 1, 0x07},
        {"H beyond the screen stays in rows 1-24", seq("99;99H"), 1, "", 80, 24, 0x07},
        {"up stops at row 1", seq("3;3H") + seq("99A"), 1, "", 3, 1, 0x07},
        {"down stops at row 24", seq("99B"), 1, "", 1, 24, 0x07},
        {"right stops at column 80", seq("99C"), 1, "", 80, 1, 0x07},
        {"left stops at column 1", seq("5;5H") + seq("99D"), 1, "", 1, 5, 0x07},
        {"missing count moves one", seq("5;5H") + seq("A") + seq("C"), 1, "", 6, 4, 0x07},
        {"a 0 count moves one", seq("5;5H") + seq("0B"), 1, "", 5, 6, 0x07},
        {"K erases to the end of the line", "abcdef" + seq("1;3H") + seq("K"), 1, "ab", 3, 1, 0x07},
        {"P deletes characters", "ABCDEF" + seq("1;2H") + seq("2P"), 1, "ADEF", 2, 1, 0x07},
        {"P without count deletes one", "ABCDEF" + seq("1;2H") + seq("P"), 1, "ACDEF", 2, 1, 0x07},
        {"P beyond the line clears its rest", "ABCDEF" + seq("1;3H") + seq("200P"), 1, "AB", 3, 1, 0x07},
        {"s and u", seq("5;5H") + seq("s") + seq("10;10H") + seq("u"), 1, "", 5, 5, 0x07},
        {"u without s goes home", seq("10;10H") + seq("u"), 1, "", 1, 1, 0x07},
        {"numbers saturate", seq("99999999999999999999C"), 1, "", 80, 1, 0x07},
        {"a letter outside the set is collected", seq("5;5H") + seq("?2hAB") + "C", 5, "", 7, 3, 0x07},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen s;
        s.mono_local = c.mono;
        feed(s, c.in);
        EXPECT_EQ(row_text(s, c.row), c.text);
        EXPECT_EQ(s.cur_col, c.cur_col);
        EXPECT_EQ(s.cur_row, c.cur_row);
        EXPECT_EQ(s.local_attr, c.attr);
        EXPECT_EQ(s.esc_state, Esc::normal);
    }
}

TEST(AnsiScreen, AnsiColorsMapToPcColors) {
    // Red and blue trade places: ANSI numbers red 1 and blue 4, the PC attribute red 4 and blue 1,
    // so bits 0 and 2 are swapped and 3 becomes 6.
    const uint8_t pc_of_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        Screen s;
        feed(s, seq(std::to_string(30 + i) + ";" + std::to_string(40 + i) + "m"));
        // The shift binds tighter than the or, so the background lands in the high four bits: for
        // i = 1, 31;41 gives 4 | 0x40 = 0x44.
        EXPECT_EQ(s.local_attr, pc_of_ansi[i] | pc_of_ansi[i] << 4);
    }
}

// The sequence after ESC [ is at most 25 characters with its letter: 24 and 25
// execute; at 26 it was abandoned and the letter is an ordinary character.
TEST(AnsiScreen, SequenceLengthLimit) {
    struct Len {
        int length;
        int cur_row, cur_col;
        std::string row1;
    };
    const Len lens[] = {{24, 5, 10, ""}, {25, 5, 10, ""}, {26, 1, 2, "H"}};
    for (const Len& l : lens) {
        SCOPED_TRACE(l.length);
        std::string body = "5;10H";
        // Leading zeros stretch the sequence without changing its value. For length 24, 19 zeros
        // go before the 5 characters of 5;10H and the row still reads as 5.
        body.insert(0, static_cast<size_t>(l.length) - body.size(), '0');
        ASSERT_EQ(body.size(), static_cast<size_t>(l.length));
        Screen s;
        feed(s, "\x1b[" + body);
        EXPECT_EQ(s.cur_row, l.cur_row);
        EXPECT_EQ(s.cur_col, l.cur_col);
        EXPECT_EQ(row_text(s, 1), l.row1);
        EXPECT_EQ(s.esc_state, Esc::normal);
    }
}

TEST(AnsiScreen, ClearsReportThemselvesForTheStatusLine) {
    Screen s;
    EXPECT_EQ(feed(s, "abc"), Screen::fx_none);
    EXPECT_EQ(feed(s, seq("2J")), Screen::fx_cleared);
    EXPECT_EQ(feed(s, seq("J")), Screen::fx_cleared);
    EXPECT_EQ(feed(s, seq("0J")), Screen::fx_cleared);
    EXPECT_EQ(feed(s, "\x0c"), Screen::fx_cleared);
    EXPECT_EQ(feed(s, "\a"), Screen::fx_bell);
    EXPECT_EQ(s.bells, 1u);
}

TEST(AnsiScreen, ClearKeepsTheStatusRowAndUsesTheAttribute) {
    Screen s;
    s.print(1, 25, "status");
    // The H comes first because print() left the cursor in row 25. ANSI background 44 over 0x07
    // gives 0x17, and the clear fills the text rows with that.
    feed(s, seq("H") + seq("44m") + "text" + seq("2J"));
    EXPECT_EQ(row_text(s, 25), "status");
    EXPECT_EQ(row_text(s, 1), "");
    EXPECT_EQ(s.cell(1, 1).attr, 0x17);
    EXPECT_EQ(s.cell(80, 24).attr, 0x17);
}

// Fills rows 1-24 with "row N".
void number_rows(Screen& s) {
    for (int r = 1; r <= Screen::kTextRows; ++r) s.print(1, r, "row " + std::to_string(r));
    // Printing this last leaves the cursor in row 25, so the tests place it with a sequence before
    // they feed anything else.
    s.print(1, 25, "status");
}

TEST(AnsiScreen, ScrollsWithinRows1To24) {
    Screen s;
    number_rows(s);
    feed(s, seq("24;1H") + "\nnext");
    EXPECT_EQ(row_text(s, 1), "row 2");
    EXPECT_EQ(row_text(s, 23), "row 24");
    EXPECT_EQ(row_text(s, 24), "next");
    EXPECT_EQ(row_text(s, 25), "status");
    EXPECT_EQ(s.cur_row, 24);

    // Writing column 80 of row 24 scrolls at once.
    Screen w;
    number_rows(w);
    feed(w, seq("24;80H") + "Z");
    EXPECT_EQ(row_text(w, 23), "row 24" + std::string(73, ' ') + "Z");
    EXPECT_EQ(row_text(w, 24), "");
    EXPECT_EQ(w.cur_col, 1);
    EXPECT_EQ(w.cur_row, 24);
    EXPECT_EQ(row_text(w, 25), "status");
}

TEST(AnsiScreen, ScrolledInRowTakesTheAttribute) {
    Screen s;
    feed(s, seq("24;1H") + seq("41m") + "\n");
    EXPECT_EQ(s.cell(1, 24).attr, 0x47);
    // The row that moved up keeps its own 0x07; the new colour goes to the blank row that came in.
    EXPECT_EQ(s.cell(1, 23).attr, 0x07);
}

TEST(AnsiScreen, InsertAndDeleteLines) {
    struct LineCase {
        const char* what;
        std::string in;
        int row;
        std::string text;
    };
    // L and M move whole rows wherever the cursor's column is, hence 2;5H in some cases. Three
    // lines inserted at row 2 push "row 2" to row 5, and three deleted there bring "row 5" up to
    // row 2. Counts above the rows left clear down to row 24 and stop there.
    const LineCase cases[] = {
        {"L inserts a blank line", seq("2;5H") + seq("L"), 2, ""},
        {"L moves the rest down", seq("2;5H") + seq("L"), 3, "row 2"},
        {"L loses the last text row", seq("2;5H") + seq("L"), 24, "row 23"},
        {"L with a count", seq("2;1H") + seq("3L"), 5, "row 2"},
        {"L beyond the text rows clears them", seq("20;1H") + seq("99L"), 24, ""},
        {"M deletes a line", seq("2;1H") + seq("M"), 2, "row 3"},
        {"M blanks the last text row", seq("2;1H") + seq("M"), 24, ""},
        {"M with a count", seq("2;1H") + seq("3M"), 2, "row 5"},
        {"M at row 24", seq("24;1H") + seq("M"), 24, ""},
        {"M beyond the text rows", seq("10;1H") + seq("99M"), 10, ""},
        {"the status row is never moved (L)", seq("1;1H") + seq("30L"), 25, "status"},
        {"the status row is never moved (M)", seq("1;1H") + seq("30M"), 25, "status"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        Screen s;
        number_rows(s);
        feed(s, c.in);
        EXPECT_EQ(row_text(s, c.row), c.text);
        EXPECT_EQ(row_text(s, 1), c.in.find("1;1H") != std::string::npos ? "" : "row 1");
    }
}

TEST(AnsiScreen, LocalPrintWritesAsIsAndMovesTheCursor) {
    Screen s;
    s.local_attr = 0x1E;
    s.print(5, 3, "a\x1b[2Jb");
    // ESC is stored as a character like the rest: six of them from column 5 leave the cursor in
    // column 11.
    EXPECT_EQ(cells_text(s, 5, 3, 6), "a\x1b[2Jb");
    EXPECT_EQ(s.cell(5, 3).attr, 0x1E);
    EXPECT_EQ(s.cur_col, 11);
    EXPECT_EQ(s.cur_row, 3);

    // Past column 80 the text runs on into the next row; it stops at the end.
    s.print(79, 1, "wxyz");
    EXPECT_EQ(cells_text(s, 79, 1, 2), "wx");
    EXPECT_EQ(cells_text(s, 1, 2, 2), "yz");
    // The text is cut at the last cell instead of scrolling, and the cursor stays on column 80.
    s.print(79, 25, "12345");
    EXPECT_EQ(cells_text(s, 79, 25, 2), "12");
    EXPECT_EQ(s.cur_col, 80);
    EXPECT_EQ(s.cur_row, 25);
}

TEST(AnsiScreen, LocalColorWithMono) {
    struct ColorCase {
        int fg, bg;
        bool mono;
        uint8_t attr;
    };
    // The attribute is bg * 16 + fg, so background 8 with foreground 3 is 0x83. With /N the pairs
    // made of 0 and 7 are taken, and the others tested leave the old attribute.
    const ColorCase cases[] = {
        {14, 1, false, 0x1E}, {7, 0, false, 0x07}, {15, 7, false, 0x7F}, {3, 8, false, 0x83},
        {14, 1, true, 0x55},  {7, 0, true, 0x07},  {0, 7, true, 0x70},   {0, 0, true, 0x00},
        {7, 7, true, 0x77},   {15, 0, true, 0x55}, {7, 1, true, 0x55},
    };
    for (const ColorCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fg << " on " << c.bg << (c.mono ? " /N" : ""));
        Screen s;
        // A start value that no accepted pair in the table gives, so finding it again means
        // color() changed nothing.
        s.local_attr = 0x55;
        s.mono_local = c.mono;
        s.color(c.fg, c.bg);
        EXPECT_EQ(s.local_attr, c.attr);
    }
}

TEST(AnsiScreen, SequencesSplitAnywhereGiveTheSameScreen) {
    const std::string art = seq("2J") + seq("1;33;44m") + "\xc9\xcd\xbb" + seq("3;5H") + "x" +
                            seq("s") + seq("0m") + seq("u") + seq("K") + "\tq\r\n";
    Screen whole;
    feed(whole, art);
    // Both ends are included, so an empty first or second part is tried as well. A cut inside a
    // sequence works because its state stays in the Screen between the two calls.
    for (size_t cut = 0; cut <= art.size(); ++cut) {
        Screen s;
        feed(s, art.substr(0, cut));
        feed(s, art.substr(cut));
        ASSERT_EQ(s.cells, whole.cells) << cut;
        ASSERT_EQ(s.cur_col, whole.cur_col) << cut;
        ASSERT_EQ(s.cur_row, whole.cur_row) << cut;
    }
}

TEST(AnsiScreen, ResetAnsiDropsASequenceUnderWay) {
    Screen s;
    feed(s, "\x1b[5;");
    EXPECT_EQ(s.esc_state, Esc::collecting);
    // Without the reset the next two characters would complete ESC[5;5H and move the cursor
    // instead of being printed.
    s.reset_ansi();
    feed(s, "5H");
    EXPECT_EQ(row_text(s, 1), "5H");
}

}  // namespace
}  // namespace qv::test
