// Output towards the caller: characters, colors, clearing, padding and the
// labels of the caller's settings, compared byte for byte with what the line
// receives.
#include <gtest/gtest.h>

#include "node/comm/terminal.h"
#include "node/comm/comm.h"
#include "tests/support/support.h"

namespace qv {
namespace {

using test::TestTerminal;
using test::TestNodeOptions;
using test::visible;

// Sets the flag in the caller's record and the graphics mode of the call together, so the two
// agree before the first color is sent.
void make_ansi_color(Terminal& n) {
    n.call.user.flags |= uf_ansi_color;
    n.call.graphics = gfx_ansi_color;
}

// set_color from a known brightness: what each call sends.
TEST(SetColor, SendsOnlyTheBrightnessChangeItNeeds) {
    // The steps of a case run on one terminal, so the brightness one step leaves is where the next
    // one starts.
    struct Step {
        int color;
        const char* sent;
        int16_t bright_after;
    };
    struct Case {
        const char* name;
        // 0 is normal, 1 bright and 3 unknown; from 3 the next color carries its prefix whichever
        // brightness it needs.
        int16_t bright_before;
        std::vector<Step> steps;
    };
    // Color 14 is 8 + 6: the 8 asks for bright, sent as "1;" only when the line is not bright yet,
    // and the 6 becomes ANSI 33. After it 11 (8 + 3) needs no prefix, and 7 needs "0;" to go back
    // to normal. Color 8 is valid and sends 30, while 0 is replaced by 7.
    const Case cases[] = {
        {"from normal: 14, 11, 7", 0,
         {{14, "\033[1;33;40m", 1}, {11, "\033[36;40m", 1}, {7, "\033[0;37;40m", 0}}},
        {"from unknown both prefixes are sent", 3,
         {{7, "\033[0;37;40m", 0}}},
        {"from unknown to bright", 3, {{9, "\033[1;34;40m", 1}}},
        {"normal after normal", 0, {{4, "\033[31;40m", 0}, {2, "\033[32;40m", 0}}},
        {"each low color's ANSI code", 0,
         {{1, "\033[34;40m", 0}, {3, "\033[36;40m", 0}, {5, "\033[35;40m", 0},
          {6, "\033[33;40m", 0}, {15, "\033[1;37;40m", 1}, {8, "\033[30;40m", 1}}},
        {"0 and 16 act as 7", 1, {{0, "\033[0;37;40m", 0}, {16, "\033[37;40m", 0}}},
        {"negative acts as 7", 1, {{-3, "\033[0;37;40m", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestTerminal t;
        make_ansi_color(t.n);
        // Set directly, since getting there through set_color would put a sequence of its own into
        // the output.
        t.n.term.cur_bright = c.bright_before;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.color);
            set_color(t.n, s.color);
            t.expect_output(s.sent);
            EXPECT_EQ(t.n.term.cur_bright, s.bright_after);
        }
    }
}

TEST(SetColor, RemembersTheColor) {
    TestTerminal t;
    make_ansi_color(t.n);
    set_color(t.n, 12);
    EXPECT_EQ(t.n.term.cur_color, 12);
    // A color out of range is remembered as the 7 it is sent as, not as 99.
    set_color(t.n, 99);
    EXPECT_EQ(t.n.term.cur_color, 7);
}

TEST(SetColor, CallersWithoutAnsiColorGetNothing) {
    // A mono caller has ANSI but no color, so he gets the same as an ASCII caller here:
    // out_color_str still sends its text, without the sequences around it.
    for (uint16_t flags : {uint16_t{0}, uint16_t{uf_ansi_mono}}) {
        SCOPED_TRACE(flags);
        TestTerminal t;
        t.n.call.user.flags = flags;
        set_color(t.n, 14);
        reset_color(t.n);
        out_color_str(t.n, 12, "text");
        t.expect_output("text");
    }
}

TEST(ResetColor, SendsResetAndForgetsTheBrightness) {
    TestTerminal t;
    make_ansi_color(t.n);
    // Starts from a known brightness. If reset_color left it at 0, the color 7 below would go out
    // as 37;40 without its prefix.
    t.n.term.cur_bright = 0;
    reset_color(t.n);
    t.expect_output("\033[0m");
    EXPECT_EQ(t.n.term.cur_bright, 3);
    set_color(t.n, 7);  // unknown brightness: the 0; prefix again
    t.expect_output("\033[0;37;40m");
}

TEST(OutColorStr, ColorTextThenWhite) {
    TestTerminal t;
    make_ansi_color(t.n);
    t.n.term.cur_bright = 0;
    // 12 is 8 + 4, bright red; the change back to 7 needs the "0;" prefix because the text was
    // bright.
    out_color_str(t.n, 12, "Hello");
    t.expect_output("\033[1;31;40mHello\033[0;37;40m");
}

TEST(OutChar, CtrlZIsNeverSent) {
    TestTerminal t;
    out_char(t.n, 'a');
    out_char(t.n, 26);
    out_char(t.n, 'b');
    t.expect_output("ab");
}

TEST(OutChar, BytesAboveSevenBitsGoAsTheyAre) {
    TestTerminal t;
    // 0xFF goes out once: the doubling that telnet asks for this byte does not happen in out_str.
    out_str(t.n, "\xC9\xCD\xBB\xFF\xFE");
    t.expect_output("\xC9\xCD\xBB\xFF\xFE");
}

TEST(OutStr, StopsAtTheTerminator) {
    TestTerminal t;
    // The length is given because a view made from the bare literal would end at the zero itself,
    // and out_str would never meet it.
    out_str(t.n, std::string_view("abc\0def", 7));
    t.expect_output("abc");
}

TEST(OutChar, LocalCallSendsNothingToTheLine) {
    TestTerminal t(TestNodeOptions{.local_call = true});
    out_str(t.n, "local only");
    crlf(t.n);
    EXPECT_EQ(t.line.output(), "");
    EXPECT_EQ(tx_count(t.n), 0);
}

TEST(Cls, AnsiClearOrFormFeed) {
    struct Case {
        uint16_t flags;
        const char* sent;
    };
    // Either ANSI flag is enough. Clearing with ESC[2J need not move the cursor, so ESC[H sends it
    // home.
    const Case cases[] = {
        {uf_ansi_color, "\033[2J\033[H"},
        {uf_ansi_mono, "\033[2J\033[H"},
        {0, "\f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        TestTerminal t;
        t.n.call.user.flags = c.flags;
        cls(t.n);
        t.expect_output(c.sent);
    }
}

TEST(Pad, SpacesUpToTheWidth) {
    struct Case {
        int len, width;
        const char* sent;
    };
    // The first number is the length already used: 3 of 5 leaves two spaces, and 7 of 5 sends
    // nothing instead of a negative count.
    const Case cases[] = {{3, 5, "  "}, {5, 5, ""}, {7, 5, ""}, {0, 3, "   "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.len << "/" << c.width);
        TestTerminal t;
        pad(t.n, c.len, c.width);
        t.expect_output(c.sent);
    }
}

TEST(OutNum, UnsignedPaddedToFive) {
    struct Case {
        unsigned v;
        const char* sent;
    };
    // The spaces follow the number, and five is a minimum: 123456 goes out whole.
    const Case cases[] = {{0, "0    "}, {42, "42   "}, {65535, "65535"}, {123456, "123456"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        TestTerminal t;
        out_num(t.n, c.v);
        t.expect_output(c.sent);
    }
}

TEST(Labels, GraphicsModeEditorAndSwitches) {
    UserRecord u{};
    EXPECT_STREQ(graphics_label(u), "ASCII        ");
    u.flags = uf_ansi_mono;
    EXPECT_STREQ(graphics_label(u), "ANSI no Color");
    // With both flags set, color wins.
    u.flags = uf_ansi_color | uf_ansi_mono;
    EXPECT_STREQ(graphics_label(u), "ANSI Color   ");
    for (const char* label : {graphics_label(u), editor_label(u)}) {
        SCOPED_TRACE(label);
        EXPECT_TRUE(std::string_view(label).size() == 13 || std::string_view(label).size() == 18);
    }
    EXPECT_STREQ(editor_label(u), "Line Editor       ");
    u.flags = uf_fse;
    EXPECT_STREQ(editor_label(u), "Full Screen Editor");
    EXPECT_STREQ(on_off(true), "ON ");
    EXPECT_STREQ(on_off(false), "OFF");
}

TEST(Labels, FirstName) {
    struct Case {
        const char* name;
        const char* first;
    };
    const Case cases[] = {
        {"TEST CALLER", "TEST"}, {"Single", "Single"}, {"", ""}, {"  Lead Blank", "Lead"},
        {"A B C", "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserRecord u{};
        set_slot(u.name, c.name);
        EXPECT_EQ(first_name(u), c.first);
    }
}

TEST(Labels, FirstNameOfAFullSlotStaysInsideIt) {
    UserRecord u{};
    std::memset(u.name, 'X', sizeof u.name);  // no terminator in the slot
    // A zero here could end a read that ran past the name and so hide it; the Y does not.
    u.city_state[0] = 'Y';
    EXPECT_EQ(first_name(u).size(), sizeof u.name);
}

// Output leaves in blocks: a screenful of characters is a handful of writes.
TEST(OutChar, OutputLeavesInBlocks) {
    TestTerminal t;
    const std::string text(100 * 1024, 'x');
    out_str(t.n, text);
    // What still waits in the buffer has to go out before the sizes are compared.
    t.flush();
    EXPECT_EQ(t.line.output().size(), text.size());
    // 102400 bytes in at most 40 writes means at least 2560 bytes a write on average.
    EXPECT_LE(t.line.write_calls(), 40) << "writes for 100 KB";
    EXPECT_EQ(t.line.empty_writes(), 0);
}

}  // namespace
}  // namespace qv
