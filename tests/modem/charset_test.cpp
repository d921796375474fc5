// The edge's character set: CP437 to UTF-8 for a UTF-8 caller and back, the
// cursor-position probe that finds such a caller out, and the limit on how
// often one address may connect.
#include <gtest/gtest.h>

#include <string>

#include "formats/cp437.h"
#include "modem/charset.h"
#include "modem/probe.h"
#include "modem/rate_limit.h"

using namespace qv;
using namespace qv::modem;

namespace {

std::string str(const cable::ByteQueue& q) { return std::string(reinterpret_cast<const char*>(q.data()), q.size()); }

std::string to_utf8(const std::string& cp437, size_t cut = 0) {
    Utf8Writer w;
    cable::ByteQueue out;
    const auto* p = reinterpret_cast<const uint8_t*>(cp437.data());
    if (cut == 0 || cut >= cp437.size()) {
        w.encode(p, cp437.size(), out);
    } else {
        w.encode(p, cut, out);
        w.encode(p + cut, cp437.size() - cut, out);
    }
    return str(out);
}

std::string to_cp437(const std::string& utf8, size_t step = 0) {
    Utf8Reader r;
    cable::ByteQueue out;
    const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
    if (step == 0) step = utf8.size() ? utf8.size() : 1;
    for (size_t at = 0; at < utf8.size(); at += step) r.decode(p + at, std::min(step, utf8.size() - at), out);
    return str(out);
}

}  // namespace

// Every byte is drawn as its glyph -- the arrows and pictures below 20h
// too -- except the control bytes a terminal obeys, which stay controls.
TEST(Utf8Out, EveryByteIsItsGlyphButTheRealControls) {
    const std::string controls = std::string("\x00\x07\x08\x09\x0A\x0C\x0D", 7);
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const std::string one(1, static_cast<char>(b));
        if (b == 0x1B) continue;  // ESC: below
        if (controls.find(one) != std::string::npos) {
            EXPECT_EQ(to_utf8(one), one);
        } else {
            EXPECT_EQ(to_utf8(one), std::string(cp437::glyph_utf8(static_cast<uint8_t>(b))));
        }
    }
    struct Case { const char* cp437; const char* utf8; };
    const Case cases[] = {
        {"\x18\x19", "\u2191\u2193"},         // the chat bar's arrows
        {"\xc9\xcd\xbb", "\u2554\u2550\u2557"},  // a frame's top
        {"\xb0\xb1\xb2\xdb", "\u2591\u2592\u2593\u2588"},
        {"\x01\x03\x0e\x7f", "\u263a\u2665\u266b\u2302"},
        {"caf\x82\r\n", "caf\u00e9\r\n"},
        {"\xff", "\u00a0"},
    };
    for (const Case& c : cases) EXPECT_EQ(to_utf8(c.cp437), c.utf8) << c.cp437;
}

// ANSI sequences pass whole, wherever a read cut them; a sequence broken by
// a byte that cannot be in one ends there and the byte is drawn.
TEST(Utf8Out, EscapeSequencesPassWhole) {
    const std::string screen = "\x1b[2J\x1b[H\x1b[0;1;33;44m\xdb\x1b[10;20H\x18\x1b" "7x\x1b[?25l";
    const std::string want = "\x1b[2J\x1b[H\x1b[0;1;33;44m\u2588\x1b[10;20H\u2191\x1b" "7x\x1b[?25l";
    for (size_t cut = 0; cut < screen.size(); ++cut) EXPECT_EQ(to_utf8(screen, cut), want) << cut;
    EXPECT_EQ(to_utf8("\x1b[1\xdb"), "\x1b[1\u2588");   // broken by a glyph byte
    EXPECT_EQ(to_utf8("\x1b\x18m"), "\x1b\u2191m");    // ESC and then no sequence
    EXPECT_EQ(to_utf8("\x1b[\x1b[0m"), "\x1b[\x1b[0m");  // a second ESC starts anew
}

TEST(Utf8In, CharactersTheCodePageHasBecomeItsBytes) {
    struct Case { const char* utf8; const char* cp437; };
    const Case cases[] = {
        {"abc\r\x7f\x08\x1b[A", "abc\r\x7f\x08\x1b[A"},  // ASCII and control bytes as they are
        {"caf\u00e9 \u00fc\u00df", "caf\x82 \x81\xe1"},
        {"\u2554\u2550\u2557\u2588", "\xc9\xcd\xbb\xdb"},
        {"\u03b2\u2126", "\xe1\xea"},                  // the aliases keyboards produce
        {"\u20ac\u4e2d\U0001F600", "???"},             // no CP437 form
        {"\u263a\u2191\u2302", "???"},                 // pictures of control bytes: never controls
        {"\xff\x80z", "??z"},                          // no UTF-8 at all
        {"\xc3z", "?z"},                               // cut short by the next character
        {"\xc0\x80\xe0\x80\x80\xed\xa0\x80\xf4\x90\x80\x80", "????????????"},  // overlong, surrogate, past U+10FFFF
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        const std::string want = c.cp437;
        // Whatever the reads were, the same bytes.
        for (size_t step = 1; step <= 4; ++step) EXPECT_EQ(to_cp437(c.utf8, step), want) << step;
    }
}

TEST(Utf8In, EveryHighByteComesBackAsItself) {
    for (int b = 0x80; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(to_cp437(to_utf8(one)), one) << b;
    }
}

// A binary stretch that begins after a lead byte: the byte goes on as it is.
TEST(Utf8In, AnUnfinishedCharacterIsReleasedAsItCame) {
    Utf8Reader r;
    cable::ByteQueue out;
    const uint8_t part[] = {'x', 0xE2, 0x94};
    r.decode(part, 3, out);
    EXPECT_EQ(r.pending(), 2u);
    r.release(out);
    EXPECT_EQ(str(out), "x\xe2\x94");
    EXPECT_EQ(r.pending(), 0u);
}

namespace {

struct ProbeRun {
    CharsetProbe::Answer answer;
    std::string rest;
};

ProbeRun probe(const std::string& in, size_t step) {
    CharsetProbe p;
    cable::ByteQueue rest;
    for (size_t at = 0; at < in.size(); at += step)
        p.take(reinterpret_cast<const uint8_t*>(in.data()) + at, std::min(step, in.size() - at), rest);
    return {p.answer(), str(rest)};
}

}  // namespace

// The answer's column tells the terminal; the answer never reaches the node,
// whatever came around it and however it was cut.
TEST(CharsetProbe, TheColumnTellsTheTerminal) {
    using A = CharsetProbe::Answer;
    struct Case { const char* in; A answer; const char* rest; };
    const Case cases[] = {
        {"\x1b[1;2R", A::utf8, ""},
        {"\x1b[12;3R", A::utf8, ""},                      // drawn wide
        {"\x1b[1;4R", A::cp437, ""},
        {"\x1b[5;9R", A::cp437, ""},
        {"ab\x1b[1;2Rcd", A::utf8, "abcd"},               // keys typed around it
        {"\x1b[A\x1b[1;4R\x1b[B", A::cp437, "\x1b[A\x1b[B"},  // cursor keys are no answer
        {"\x1b[1;5H\x1b[24;2R", A::utf8, "\x1b[1;5H"},
        {"\x1b\x1b[1;2R", A::utf8, "\x1b"},
        {"\x1b[99999999;2R", A::none, "\x1b[99999999;2R"},  // numbers no terminal has: not an answer
        {"\x1b[;4R\x1b[2;R", A::none, "\x1b[;4R\x1b[2;R"},   // a number missing: not one either
        {"no answer", A::none, "no answer"},
    };
    for (const Case& c : cases) {
        for (size_t step = 1; step <= 3; ++step) {
            SCOPED_TRACE(std::string(c.in) + " step " + std::to_string(step));
            ProbeRun r = probe(c.in, step);
            EXPECT_EQ(r.answer, c.answer);
            EXPECT_EQ(r.rest, c.rest);
        }
    }
    // A second answer after the first is the caller's own (xterm's Shift-F3 looks like one).
    ProbeRun twice = probe("\x1b[1;2R\x1b[1;2R", 1);
    EXPECT_EQ(twice.answer, A::utf8);
    EXPECT_EQ(twice.rest, "\x1b[1;2R");
}

TEST(CharsetProbe, StoppingGivesBackAHalfAnswer) {
    CharsetProbe p;
    cable::ByteQueue rest;
    const std::string half = "x\x1b[1;";
    p.take(reinterpret_cast<const uint8_t*>(half.data()), half.size(), rest);
    EXPECT_EQ(str(rest), "x");
    p.stop(rest);
    EXPECT_EQ(str(rest), half);
    EXPECT_EQ(p.answer(), CharsetProbe::Answer::none);
}

TEST(ConnectLimit, SoManyConnectionsOfOneAddressInASecond) {
    ConnectLimit l(3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(l.allow("10.0.0.1", 5000 + i));
    EXPECT_FALSE(l.allow("10.0.0.1", 5900));
    EXPECT_TRUE(l.allow("10.0.0.2", 5900));  // another address has its own
    EXPECT_TRUE(l.allow("10.0.0.1", 6000));  // the next second
    // A second of more addresses than the table holds: the rest are turned away.
    ConnectLimit many(1);
    for (size_t i = 0; i < ConnectLimit::kMaxAddresses; ++i) ASSERT_TRUE(many.allow("a" + std::to_string(i), 0));
    EXPECT_FALSE(many.allow("one more", 10));
    EXPECT_TRUE(many.allow("one more", 1000));
}
