// The screen markup of the sample system: each code in each variant.
#include <gtest/gtest.h>

#include "tests/support/support.h"
#include "tools/screen_markup.h"

namespace qv::sample {
namespace {

using test::visible;

// A row holds one markup text and what it must become in each variant. The ans text ends with a
// reset even where no color was set; anc drops the colors but keeps the clear-screen, and asc
// drops both.
struct Case {
    const char* markup;
    const char* ans;
    const char* anc;
    const char* asc;
};

TEST(Markup, EachCodeInEachVariant) {
    const Case cases[] = {
        {"plain", "plain\x1b[0m", "plain", "plain"},
        {"a\nb\n", "a\r\nb\r\n\x1b[0m", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\r\nb", "a\r\nb\x1b[0m", "a\r\nb", "a\r\nb"},
        {"{14}Hi", "\x1b[0;1;33;40mHi\x1b[0m", "Hi", "Hi"},
        {"{7}x{1}y", "\x1b[0;37;40mx\x1b[0;34;40my\x1b[0m", "xy", "xy"},
        {"{15/1}B", "\x1b[0;1;37;44mB\x1b[0m", "B", "B"},
        {"{0}z", "\x1b[0;30;40mz\x1b[0m", "z", "z"},
        {"{cls}x", "\x1b[2J\x1b[Hx\x1b[0m", "\x1b[2J\x1b[Hx", "x"},
        {"{^F:A}{^K:O}", "\x06" "A\x0bO\x1b[0m", "\x06" "A\x0bO", "\x06" "A\x0bO"},
        {"a{pause}b", "a\x01" "b\x1b[0m", "a\x01" "b", "a\x01" "b"},
        {"{{x}", "{x}\x1b[0m", "{x}", "{x}"},
        {"╔═╗║", "\xC9\xCD\xBB\xBA\x1b[0m", "\xC9\xCD\xBB\xBA", "+=+|"},
        {"─│┌┘", "\xC4\xB3\xDA\xD9\x1b[0m", "\xC4\xB3\xDA\xD9", "-|++"},
        {"░▒▓█", "\xB0\xB1\xB2\xDB\x1b[0m", "\xB0\xB1\xB2\xDB", " :##"},
        {"{bbs}!", "Test BBS!\x1b[0m", "Test BBS!", "Test BBS!"},
    };
    const Vars vars = {{"bbs", "Test BBS"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        const char* want[] = {c.ans, c.anc, c.asc};
        for (int v = 0; v < 3; ++v) {
            std::string out, error;
            ASSERT_TRUE(render_markup(c.markup, static_cast<Variant>(v), vars, out, error)) << error;
            EXPECT_EQ(visible(out), visible(want[v])) << "variant " << v;
        }
    }
}

TEST(Markup, WhatCannotBeShownIsRefusedWithItsLine) {
    struct Bad {
        const char* markup;
        Variant v;
        const char* error;
    };
    const Bad cases[] = {
        {"a\n{nosuch}", Variant::ans, "line 2: unknown code {nosuch}"},
        {"{16}", Variant::ans, "line 1: color out of range {16}"},
        {"{7/8}", Variant::ans, "line 1: color out of range {7/8}"},
        {"{123}", Variant::ans, "line 1: unknown code {123}"},
        {"{7", Variant::ans, "line 1: a { without its }"},
        {"☺", Variant::ans, "line 1: not a code page 437 graphic: U+263A"},  // CP437 01h: a control code
        {"€", Variant::anc, "line 1: not a code page 437 graphic: U+20AC"},
        {"é", Variant::asc, "line 1: no ASCII form for U+00E9"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.markup);
        std::string out, error;
        EXPECT_FALSE(render_markup(c.markup, c.v, {}, out, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(Markup, AnsiColorsFollowThePcColorOrder) {
    // DOS blue (1) is ANSI 34, DOS red (4) is ANSI 31, the bright half adds bold.
    EXPECT_EQ(ansi_color(1, 0), "\x1b[0;34;40m");
    EXPECT_EQ(ansi_color(4, 0), "\x1b[0;31;40m");
    // 12 is 8 + 4, so bold joins DOS red (31), and background 1 gives 44.
    EXPECT_EQ(ansi_color(12, 1), "\x1b[0;1;31;44m");
    EXPECT_EQ(ansi_color(6, 7), "\x1b[0;33;47m");
}

}  // namespace
}  // namespace qv::sample
