// The local key decoder: what terminals send for each key, in one read and
// split across reads, and what a lone ESC means when nothing follows.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "node/comm/keys.h"

namespace qv::test {
namespace {

std::vector<int> decode(KeyDecoder& d, std::string_view bytes) {
    std::deque<int> out;
    d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
    return {out.begin(), out.end()};
}

std::vector<int> decode_then_timeout(std::string_view bytes) {
    KeyDecoder d;
    std::deque<int> out;
    d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
    d.timeout(out);
    return {out.begin(), out.end()};
}

struct Case {
    const char* bytes;
    std::vector<int> keys;
};

const Case kSequences[] = {
    // ordinary keys
    {"a", {'a'}}, {"Z", {'Z'}}, {"\r", {13}}, {"\t", {9}}, {"\x7f", {8}}, {"\x08", {8}},
    {"\x17", {23}}, {"\x03", {3}}, {"ab", {'a', 'b'}},
    // F1-F12 as xterm, VT220, rxvt and the Linux console send them
    {"\x1bOP", {0x3B00}}, {"\x1bOQ", {0x3C00}}, {"\x1bOR", {0x3D00}}, {"\x1bOS", {0x3E00}},
    {"\x1b[11~", {0x3B00}}, {"\x1b[12~", {0x3C00}}, {"\x1b[13~", {0x3D00}}, {"\x1b[14~", {0x3E00}},
    {"\x1b[[A", {0x3B00}}, {"\x1b[[E", {0x3F00}},
    {"\x1b[15~", {0x3F00}}, {"\x1b[17~", {0x4000}}, {"\x1b[18~", {0x4100}}, {"\x1b[19~", {0x4200}},
    {"\x1b[20~", {0x4300}}, {"\x1b[21~", {0x4400}}, {"\x1b[23~", {0x8500}}, {"\x1b[24~", {0x8600}},
    // cursor keys, normal and application mode
    {"\x1b[A", {0x4800}}, {"\x1b[B", {0x5000}}, {"\x1b[C", {0x4D00}}, {"\x1b[D", {0x4B00}},
    {"\x1bOA", {0x4800}}, {"\x1bOB", {0x5000}}, {"\x1bOC", {0x4D00}}, {"\x1bOD", {0x4B00}},
    {"\x1b[H", {0x4700}}, {"\x1b[F", {0x4F00}}, {"\x1bOH", {0x4700}}, {"\x1bOF", {0x4F00}},
    {"\x1b[1~", {0x4700}}, {"\x1b[4~", {0x4F00}}, {"\x1b[7~", {0x4700}}, {"\x1b[8~", {0x4F00}},
    {"\x1b[2~", {0x5200}}, {"\x1b[3~", {0x5300}}, {"\x1b[5~", {0x4900}}, {"\x1b[6~", {0x5100}},
    // Alt with letters and digits
    {"\x1b" "a", {0x1E00}}, {"\x1b" "A", {0x1E00}}, {"\x1b" "e", {0x1200}}, {"\x1b" "i", {0x1700}},
    {"\x1b" "d", {0x2000}}, {"\x1b" "s", {0x1F00}}, {"\x1b" "h", {0x2300}}, {"\x1b" "j", {0x2400}},
    {"\x1b" "z", {0x2C00}}, {"\x1b" "q", {0x1000}}, {"\x1b" "m", {0x3200}}, {"\x1b" "1", {0x7800}},
    {"\x1b" "0", {0x8100}}, {"\x1b\x7f", {0x0E00}},
    // ESC and a character that is no Alt key: Esc, then the character
    {"\x1b,", {27, ','}}, {"\x1b\r", {27, 13}},
    // modifiers
    {"\x1b[1;5C", {0x7400}}, {"\x1b[1;5D", {0x7300}}, {"\x1b[1;3A", {0x9800}},
    {"\x1b[1;2P", {0x5400}}, {"\x1b[1;5P", {0x5E00}}, {"\x1b[1;3P", {0x6800}},
    {"\x1b[15;3~", {0x6C00}}, {"\x1b[21;2~", {0x5D00}}, {"\x1b[5;5~", {0x8400}},
    {"\x1b[3;3~", {0xA300}}, {"\x1bO5P", {0x5E00}}, {"\x1b[Z", {0x0F00}},
    // keys reported as "CSI code;mods u" and xterm's "CSI 27;mods;code ~"
    {"\x1b[27u", {27}}, {"\x1b[97;3u", {0x1E00}}, {"\x1b[106;3u", {0x2400}},
    {"\x1b[119;5u", {23}}, {"\x1b[13;2u", {13}}, {"\x1b[13;5u", {10}}, {"\x1b[9;2u", {0x0F00}},
    {"\x1b[127;1u", {8}}, {"\x1b[97;2u", {'A'}}, {"\x1b[27;5;119~", {23}},
    {"\x1b[57399u", {'0'}}, {"\x1b[57414u", {13}}, {"\x1b[57419u", {0x4800}},
    // the keypad in application mode
    {"\x1bOM", {13}}, {"\x1bOp", {'0'}}, {"\x1bOy", {'9'}}, {"\x1bOk", {'+'}},
    // text in UTF-8 becomes CP437
    {"\xc3\xa4", {0x84}}, {"\xe2\x95\x94", {0xC9}}, {"\xc3\xa9t\xc3\xa9", {0x82, 't', 0x82}},
    {"\xe2\x98\xba", {0x01}}, {"\xc2\xa0", {0xFF}}, {"\xf0\x9f\x98\x80", {}}, {"\xe4\xb8\xad", {}},
    // what is no key is dropped
    {"\xff", {}}, {"\x80x", {'x'}}, {"\xc3x", {'x'}},
    {"\x1b[?1;2c", {}}, {"\x1b[200~", {}}, {"\x1b[I", {}}, {"\x1b[<0;10;5M", {}}, {"\x1b[99~", {}},
    // several keys in one read
    {"ab\x1b[Ac", {'a', 'b', 0x4800, 'c'}}, {"\x1bOP\x1bOQ", {0x3B00, 0x3C00}},
    {"\x1b[A\x1b" "a", {0x4800, 0x1E00}},
};

TEST(KeyDecoder, Sequences) {
    for (const Case& c : kSequences) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        KeyDecoder d;
        EXPECT_EQ(decode(d, c.bytes), c.keys);
        EXPECT_FALSE(d.pending());
    }
}

// Every sequence arrives split at every point, and also one byte per read.
TEST(KeyDecoder, SplitAcrossReads) {
    for (const Case& c : kSequences) {
        std::string bytes = c.bytes;
        SCOPED_TRACE(testing::PrintToString(bytes));
        for (size_t cut = 1; cut < bytes.size(); ++cut) {
            KeyDecoder d;
            std::vector<int> keys = decode(d, bytes.substr(0, cut));
            std::vector<int> rest = decode(d, bytes.substr(cut));
            keys.insert(keys.end(), rest.begin(), rest.end());
            EXPECT_EQ(keys, c.keys) << "cut at " << cut;
        }
        KeyDecoder d;
        std::vector<int> keys;
        for (char b : bytes) {
            std::vector<int> got = decode(d, std::string(1, b));
            keys.insert(keys.end(), got.begin(), got.end());
        }
        EXPECT_EQ(keys, c.keys);
    }
}

TEST(KeyDecoder, WhatATimeOutMakesOfHeldBytes) {
    struct Timeout {
        const char* bytes;
        std::vector<int> keys;
    };
    const Timeout cases[] = {
        {"\x1b", {27}},                       // the Esc key
        {"\x1b\x1b", {27, 27}},               // Esc twice
        {"\x1bO", {0x1800}},                  // Alt-O
        {"\x1b[", {27, '['}},                 // Esc, then [
        {"\x1b[1;5", {27, '[', '1', ';', '5'}},
        {"\x1b[[", {27, '[', '['}},
        {"\xc3", {}},                         // half a character
        {"a\x1b", {'a', 27}},
    };
    for (const Timeout& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        KeyDecoder d;
        decode(d, c.bytes);
        EXPECT_TRUE(d.pending());
        EXPECT_EQ(decode_then_timeout(c.bytes), c.keys);
    }
}

TEST(KeyDecoder, EscWaitsForWhatFollows) {
    KeyDecoder d;
    EXPECT_EQ(decode(d, "\x1b"), std::vector<int>{});
    EXPECT_TRUE(d.pending());
    EXPECT_EQ(decode(d, "OP"), std::vector<int>{0x3B00});
    EXPECT_FALSE(d.pending());
    std::deque<int> out;
    d.timeout(out);
    EXPECT_TRUE(out.empty());
}

TEST(KeyDecoder, EndlessSequenceIsDropped) {
    KeyDecoder d;
    std::string noise = "\x1b[" + std::string(200, '1');
    EXPECT_EQ(decode(d, noise), std::vector<int>{});
    EXPECT_FALSE(d.pending());
    EXPECT_EQ(decode(d, "x"), std::vector<int>{'x'});
}

TEST(KeyDecoder, NumLockWhereTheTerminalReportsIt) {
    KeyDecoder d;
    EXPECT_EQ(d.numlock(), -1);
    decode(d, "\x1b[1;5C\x1b[97;3u");  // modifiers without lock bits: still unknown
    EXPECT_EQ(d.numlock(), -1);
    EXPECT_EQ(decode(d, "\x1b[97;131u"), std::vector<int>{0x1E00});  // Alt + NumLock
    EXPECT_EQ(d.numlock(), 1);
    EXPECT_EQ(decode(d, "\x1b[97;3u"), std::vector<int>{0x1E00});
    EXPECT_EQ(d.numlock(), 0);
    EXPECT_EQ(decode(d, "\x1b[1;133C"), std::vector<int>{0x7400});  // Ctrl + NumLock
    EXPECT_EQ(d.numlock(), 1);
    decode(d, "\x1b[97;67u");  // Alt + CapsLock: NumLock off
    EXPECT_EQ(d.numlock(), 0);
}

// ---- the caller's line: the same decoder with the line's profile -------------

std::vector<int> line_keys(std::string_view bytes, bool timeout = false) {
    KeyDecoder d(KeyDecoder::Source::line);
    std::deque<int> out;
    d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
    if (timeout) d.timeout(out);
    return {out.begin(), out.end()};
}

const Case kLineSequences[] = {
    // CP437 text passes as it is (the modem program translates UTF-8)
    {"a\x84\xc9\xff", {'a', 0x84, 0xC9, 0xFF}}, {"\xc3\xa4", {0xC3, 0xA4}},
    // Backspace as today's terminals send it
    {"\x7f", {8}}, {"\x08", {8}},
    // every form of a line end is one CR
    {"\r", {13}}, {"\n", {13}}, {"\r\n", {13}},
    {"\n\r", {13}}, {"\r\r", {13, 13}}, {"\n\n", {13, 13}}, {"\r\n\r\n", {13, 13}},
    {"\n\r\n", {13, 13}}, {"a\nb", {'a', 13, 'b'}},
    // the keys of xterm, PuTTY, the Linux console and screen/tmux, as for the local terminal
    {"\x1b[A", {0x4800}}, {"\x1bOB", {0x5000}}, {"\x1b[1~", {0x4700}}, {"\x1b[4~", {0x4F00}},
    {"\x1b[3~", {0x5300}}, {"\x1b[5~", {0x4900}}, {"\x1b[6~", {0x5100}}, {"\x1b[H", {0x4700}},
    {"\x1b[F", {0x4F00}}, {"\x1bOH", {0x4700}}, {"\x1b[[A", {0x3B00}}, {"\x1b[11~", {0x3B00}},
    {"\x1bOP", {0x3B00}}, {"\x1b[1;5C", {0x7400}},
    // and those of the DOS terminals
    {"\x1b[K", {0x4F00}}, {"\x1b[M", {0x4900}},
    // no Alt keys: ESC and a character go together, before a control character only the ESC
    {"\x1b" "a", {}}, {"\x1b" "ab", {'b'}}, {"\x1b\r", {13}}, {"\x1b\x1b[A", {0x4800}},
    // reports and the unknown are dropped
    {"\x1b[?1;2c", {}}, {"\x1b[99~", {}}, {"\x1b[2J", {}},
};

TEST(LineKeyDecoder, Sequences) {
    for (const Case& c : kLineSequences) {
        const std::string bytes = c.bytes;
        SCOPED_TRACE(testing::PrintToString(bytes));
        EXPECT_EQ(line_keys(bytes), c.keys);
    }
    EXPECT_EQ(line_keys(std::string("\r\0", 2)), std::vector<int>{13});  // CR NUL
    EXPECT_EQ(line_keys(std::string("a\0", 2)), (std::vector<int>{'a', 0}));  // a NUL on its own is a byte
}

// A line end split between two reads still counts once; the split sequences
// are one key as on the local terminal.
TEST(LineKeyDecoder, SplitAcrossReads) {
    for (const Case& c : kLineSequences) {
        const std::string bytes = c.bytes;
        SCOPED_TRACE(testing::PrintToString(bytes));
        KeyDecoder d(KeyDecoder::Source::line);
        std::vector<int> keys;
        for (char b : bytes) {
            std::vector<int> got = decode(d, std::string(1, b));
            keys.insert(keys.end(), got.begin(), got.end());
        }
        EXPECT_EQ(keys, c.keys);
    }
}

// Held when nothing more comes: a lone ESC is the Esc key; the start of a
// sequence is dropped whole, never typed.
TEST(LineKeyDecoder, WhatATimeOutMakesOfHeldBytes) {
    EXPECT_EQ(line_keys("\x1b", true), std::vector<int>{27});
    EXPECT_EQ(line_keys("a\x1b[", true), std::vector<int>{'a'});
    EXPECT_EQ(line_keys("\x1b[1;5", true), std::vector<int>{});
    EXPECT_EQ(line_keys("\x1bO", true), std::vector<int>{});
    EXPECT_EQ(line_keys("\x1b[[", true), std::vector<int>{});
}

// ESC [ M is the older mouse report while the mouse is reported, else the
// DOS terminals' Page Up.
TEST(LineKeyDecoder, TheOlderMouseReportOnlyWhileTheMouseIsOn) {
    KeyDecoder d(KeyDecoder::Source::line);
    EXPECT_EQ(decode(d, "\x1b[M"), std::vector<int>{0x4900});
    d.expect_mouse();
    EXPECT_EQ(decode(d, "\x1b[M 5\x22\x1b[M#5\x22"), std::vector<int>{});  // press, release
    LocalClick c;
    ASSERT_TRUE(d.take_click(c));
    EXPECT_EQ(c.button, 1);
    EXPECT_EQ(c.col, 21);
    EXPECT_EQ(c.row, 2);
    EXPECT_EQ(decode(d, "\x1b[<2;38;2M\x1b[<2;38;2m"), std::vector<int>{});
    ASSERT_TRUE(d.take_click(c));
    EXPECT_EQ(c.button, 2);
    d.expect_mouse(false);
    EXPECT_EQ(decode(d, "\x1b[M"), std::vector<int>{0x4900});
}

TEST(KeyCodes, BiosForm) {
    EXPECT_EQ(kKeyF1, 0x3B00);
    EXPECT_EQ(kKeyF10, 0x4400);
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(key_f(i), (0x3A + i) << 8);
    EXPECT_EQ(key_f(11), 0x8500);
    EXPECT_EQ(key_f(12), 0x8600);
    EXPECT_EQ(key_scan(kKeyF1), 0x3B);
    EXPECT_EQ(key_scan('a'), 0);
    EXPECT_EQ(key_scan(0x1FF), 0);  // kKeyLost and its kind are not extended keys
    EXPECT_EQ(key_scan(0x10B), 0);
    const char* letters = "QWERTYUIOPASDFGHJKLZXCVBNM";
    const int scans[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F, 0x20,
                         0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
    for (int i = 0; i < 26; ++i) EXPECT_EQ(key_alt(letters[i]), scans[i] << 8) << letters[i];
    EXPECT_EQ(key_alt('-'), 0);
}

}  // namespace
}  // namespace qv::test
