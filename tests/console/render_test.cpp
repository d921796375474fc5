// The renderer: CP437 as UTF-8, PC attributes as SGR, only changed cells drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "node/comm/console_render.h"
#include "formats/cp437.h"
#include "tests/console/screen_helpers.h"

namespace qv::test {
namespace {

// Draws one frame into a fresh string, so a test can compare exactly the bytes that frame added.
// The Renderer remembers what it drew before: its first frame paints the whole screen, a later one
// the differences. That is why several tests throw away the result of one draw() before they
// change the model.
std::string draw(Renderer& r, const Screen& s, CursorShape shape = CursorShape::off) {
    std::string out;
    r.frame(s, shape, out);
    return out;
}

TEST(Cp437, FullTable) {
    struct Glyph {
        uint8_t c;
        const char* utf8;
    };
    const Glyph glyphs[] = {
        {0x00, " "}, {0x01, "\u263A"}, {0x07, "\u2022"}, {0x0D, "\u266A"}, {0x1B, "\u2190"},
        {0x1F, "\u25BC"}, {0x20, " "}, {0x41, "A"}, {0x7E, "~"}, {0x7F, "\u2302"},
        {0x80, "\u00C7"}, {0x9E, "\u20A7"}, {0xB0, "\u2591"}, {0xB3, "\u2502"}, {0xBA, "\u2551"},
        {0xC9, "\u2554"}, {0xCD, "\u2550"}, {0xBB, "\u2557"}, {0xC7, "\u255F"}, {0xC4, "\u2500"},
        {0xB6, "\u2562"}, {0xC8, "\u255A"}, {0xBC, "\u255D"}, {0xDB, "\u2588"}, {0xE1, "\u00DF"},
        {0xE6, "\u00B5"}, {0xF9, "\u2219"}, {0xFA, "\u00B7"}, {0xFE, "\u25A0"}, {0xFF, "\u00A0"},
    };
    for (const Glyph& g : glyphs) EXPECT_EQ(cp437::glyph_utf8(g.c), g.utf8) << int(g.c);
    // Every byte has its own glyph, and typing the glyph gives the byte back.
    for (int c = 1; c < 256; ++c) {
        EXPECT_EQ(cp437::from_unicode(cp437::glyph(static_cast<uint8_t>(c))), c) << c;
        for (int d = c + 1; d < 256; ++d)
            ASSERT_NE(cp437::glyph(static_cast<uint8_t>(c)), cp437::glyph(static_cast<uint8_t>(d)))
                << c << " " << d;
    }
    EXPECT_EQ(cp437::from_unicode(U' '), 0x20);
    EXPECT_EQ(cp437::from_unicode(U'\u4E2D'), -1);
}

TEST(Renderer, FirstFrameDrawsEverything) {
    Screen s;
    feed(s, "\x1b[1;33;44mHi");
    Renderer r;
    std::string out = draw(r, s);
    // rfind with position 0 can match at the start alone, so this is a test of the prefix. Yellow
    // on blue is attribute 0x1E, hence 93;44, and the blanks after "Hi" bring back 0x07 as 37;40.
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J\x1b[1;1H\x1b[0;93;44mHi\x1b[0;37;40m", 0), 0u) << out;
    // 80 x 25 cells: two of them "Hi", the rest blanks.
    EXPECT_EQ(std::count(out.begin(), out.end(), ' '), 80 * 25 - 2);
    EXPECT_FALSE(r.changed(s, CursorShape::off));
    EXPECT_EQ(draw(r, s), "");
}

TEST(Renderer, OnlyChangedCellsAreDrawn) {
    Screen s;
    Renderer r;
    draw(r, s);
    s.local_attr = 0x1B;
    s.print(10, 5, "\xC9");
    EXPECT_TRUE(r.changed(s, CursorShape::off));
    // print() takes column then row, the cursor sequence row then column, so (10, 5) becomes 5;10.
    // Attribute 0x1B has background 1 and foreground 11, bright cyan on blue: 96;44.
    EXPECT_EQ(draw(r, s), "\x1b[5;10H\x1b[0;96;44m\u2554");
    // The same colour again needs no SGR; the cursor is where the last cell left it.
    s.print(11, 5, "\xCD");
    EXPECT_EQ(draw(r, s), "\u2550");
    s.print(1, 25, "\xBC");
    EXPECT_EQ(draw(r, s), "\x1b[25;1H\u255D");
}

TEST(Renderer, ShortGapsAreRewrittenNotJumped) {
    Screen s;
    Renderer r;
    draw(r, s);
    s.print(1, 1, "a");
    s.print(4, 1, "b");   // two unchanged blanks between
    s.print(40, 1, "c");  // far away
    // Two blanks cost two bytes where a jump to column 4 would take six; the 35 cells up to column
    // 40 are jumped with seven.
    EXPECT_EQ(draw(r, s), "\x1b[1;1Ha  b\x1b[1;40Hc");  // blanks left the colour set
}

TEST(Renderer, CursorFollowsTheModel) {
    Screen s;
    Renderer r;
    std::string first = draw(r, s, CursorShape::underline);
    EXPECT_NE(first.find("\x1b[3 q\x1b[?25h"), std::string::npos);
    feed(s, "\x1b[3;7H");
    EXPECT_TRUE(r.changed(s, CursorShape::underline));
    EXPECT_EQ(draw(r, s, CursorShape::underline), "\x1b[3;7H");
    // Drawing hides the cursor and shows it again where the model has it.
    feed(s, "x");
    EXPECT_EQ(draw(r, s, CursorShape::underline), "\x1b[?25lx\x1b[?25h");
    EXPECT_EQ(draw(r, s, CursorShape::block), "\x1b[1 q");
    EXPECT_EQ(draw(r, s, CursorShape::off), "\x1b[?25l");
    EXPECT_FALSE(r.changed(s, CursorShape::off));
}

TEST(Renderer, BellOncePerFrame) {
    Screen s;
    Renderer r;
    draw(r, s);
    feed(s, "\a\a\a");
    EXPECT_TRUE(r.changed(s, CursorShape::off));
    // The three bells were counted in the model, but one frame rings once for them, and the next
    // has nothing left to ring.
    EXPECT_EQ(draw(r, s), "\a");
    EXPECT_FALSE(r.changed(s, CursorShape::off));
}

TEST(Renderer, Attributes) {
    struct Attr {
        uint8_t attr;
        const char* sgr;
    };
    // The low four bits are the foreground, the next three the background and the top bit blink.
    // 0x9E splits into blink, background 1 and foreground 14, so 5, 44 and 93; PC blue is 1 where
    // ANSI blue is 4.
    const Attr attrs[] = {
        {0x08, "\x1b[0;90;40m"}, {0x0F, "\x1b[0;97;40m"}, {0x01, "\x1b[0;34;40m"},
        {0x06, "\x1b[0;33;40m"}, {0x0C, "\x1b[0;91;40m"}, {0x70, "\x1b[0;30;47m"},
        {0x9E, "\x1b[0;93;44;5m"}, {0x43, "\x1b[0;36;41m"},
    };
    for (const Attr& a : attrs) {
        SCOPED_TRACE(int(a.attr));
        Screen s;
        Renderer r;
        draw(r, s);
        s.local_attr = a.attr;
        s.print(2, 1, "x");
        EXPECT_EQ(draw(r, s), std::string("\x1b[1;2H") + a.sgr + "x");
    }
    Screen s;
    Renderer r;
    r.set_truecolor(true);
    draw(r, s);
    s.local_attr = 0x16;
    s.print(2, 1, "x");
    EXPECT_EQ(draw(r, s), "\x1b[1;2H\x1b[0;38;2;170;85;0;48;2;0;0;170mx");
}

TEST(Renderer, SmallTerminalShowsWhatFits) {
    Screen s;
    s.print(1, 1, std::string(80, 'a'));
    s.print(1, 20, "hidden");
    Renderer r;
    r.set_size(40, 10);
    std::string out = draw(r, s);
    EXPECT_EQ(std::count(out.begin(), out.end(), 'a'), 40);
    EXPECT_EQ(out.find("hidden"), std::string::npos);
    s.print(1, 20, "still");
    // Row 20 lies below the 10 rows, and with the cursor off its move does not count as a change
    // either.
    EXPECT_FALSE(r.changed(s, CursorShape::off));
    // Growing redraws everything.
    r.set_size(80, 25);
    out = draw(r, s);
    EXPECT_EQ(std::count(out.begin(), out.end(), 'a'), 80);
    EXPECT_NE(out.find("still"), std::string::npos);
}

// A terminal smaller than the screen says so on its last row, in black on
// grey, in place of the rows it cannot show; one that is too narrow but tall
// enough says it below the screen.  Once the screen fits, the notice goes.
TEST(Renderer, ASmallTerminalSaysSoOnItsLastRow) {
    struct Case {
        int cols, rows;
        const char* notice;  // as drawn, cut to the width
        int last_row;        // the last row of the screen drawn
    };
    const Case cases[] = {
        {80, 20, " Window 80x20: the screen needs 80x25 ", 19},
        {60, 25, " Window 60x25: the screen needs 80x25 ", 24},
        {70, 30, " Window 70x30: the screen needs 80x25 ", 25},
        {20, 5, " Window 20x5: the sc", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
        Screen s;
        for (int row = 1; row <= 25; ++row) s.print(1, row, "row" + std::to_string(row));
        Renderer r;
        r.set_size(c.cols, c.rows);
        std::string want(c.notice);
        want.resize(static_cast<size_t>(c.cols), ' ');
        EXPECT_EQ(r.size_notice(), want);
        const std::string out = draw(r, s);
        const std::string at = "\x1b[" + std::to_string(c.rows) + ";1H\x1b[0;30;47m" + want;
        EXPECT_NE(out.find(at), std::string::npos) << out;
        EXPECT_NE(out.find("row" + std::to_string(c.last_row)), std::string::npos);
        EXPECT_EQ(out.find("row" + std::to_string(c.last_row + 1)), std::string::npos);
        EXPECT_FALSE(r.changed(s, CursorShape::off));
        // The cursor stays on the rows of the screen.
        s.cur_row = 25;
        s.cur_col = 3;
        const std::string moved = draw(r, s, CursorShape::underline);
        EXPECT_NE(moved.find("\x1b[" + std::to_string(c.last_row) + ";3H"), std::string::npos) << moved;
        EXPECT_EQ(moved.find("\x1b[" + std::to_string(c.rows) + ";"), std::string::npos) << moved;
        r.set_size(80, 25);
        EXPECT_EQ(r.size_notice(), "");
        const std::string whole = draw(r, s);
        EXPECT_EQ(whole.find("Window"), std::string::npos);
        EXPECT_NE(whole.find("row25"), std::string::npos);
    }
}

TEST(Renderer, InvalidateRedrawsAll) {
    Screen s;
    s.print(1, 1, "abc");
    Renderer r;
    draw(r, s);
    // Without this the second draw of an unchanged screen would be empty.
    r.invalidate();
    std::string out = draw(r, s);
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u);
    EXPECT_NE(out.find("abc"), std::string::npos);
}

// The footer (qvcon's line saying how it detaches) goes below the screen
// on a terminal with a row to spare, once, and again after a redraw or a
// change of its text; a terminal of 25 rows or fewer has no room for it.
TEST(Renderer, TheFooterGoesBelowTheScreenWhereThereIsRoom) {
    Screen s;
    Renderer r;
    r.set_size(100, 30);
    r.set_footer(" Ctrl-] detaches");
    std::string out = draw(r, s);
    const std::string footer = "\x1b[26;1H\x1b[0;30;47m Ctrl-] detaches" + std::string(80 - 16, ' ');
    EXPECT_NE(out.find(footer), std::string::npos) << out;
    EXPECT_FALSE(r.changed(s, CursorShape::off));
    EXPECT_EQ(draw(r, s), "");
    r.set_footer(" Ctrl-] detaches");  // the same text: nothing to do
    EXPECT_FALSE(r.changed(s, CursorShape::off));
    r.set_footer(" waiting");
    EXPECT_TRUE(r.changed(s, CursorShape::off));
    out = draw(r, s);
    EXPECT_NE(out.find("\x1b[26;1H"), std::string::npos) << out;
    EXPECT_NE(out.find(" waiting"), std::string::npos) << out;
    r.invalidate();
    EXPECT_NE(draw(r, s).find(" waiting"), std::string::npos);

    Renderer small;
    small.set_size(80, 25);
    small.set_footer(" Ctrl-] detaches");
    EXPECT_EQ(draw(small, s).find("detaches"), std::string::npos);
    EXPECT_FALSE(small.changed(s, CursorShape::off));
}

// A narrow terminal with a row for the footer and no more: the footer keeps
// its row below the screen and the size notice takes the screen's last row.
TEST(Renderer, TheSizeNoticeLeavesTheFootersRow) {
    Screen s;
    for (int row = 1; row <= 25; ++row) s.print(1, row, "row" + std::to_string(row));
    Renderer r;
    r.set_size(70, 26);
    r.set_footer(" waiting");
    const std::string out = draw(r, s);
    EXPECT_NE(out.find("\x1b[25;1H\x1b[0;30;47m Window 70x26: the screen needs 80x25"), std::string::npos) << out;
    EXPECT_NE(out.find("\x1b[26;1H waiting"), std::string::npos) << out;  // in the notice's colors already
    EXPECT_NE(out.find("row24"), std::string::npos);
    EXPECT_EQ(out.find("row25"), std::string::npos);
    EXPECT_FALSE(r.changed(s, CursorShape::off));
    // Without the footer the notice goes below the screen.
    r.set_footer("");
    const std::string again = draw(r, s);
    EXPECT_NE(again.find("\x1b[26;1H\x1b[0;30;47m Window 70x26"), std::string::npos) << again;
    EXPECT_NE(again.find("row25"), std::string::npos);
}

}  // namespace
}  // namespace qv::test
