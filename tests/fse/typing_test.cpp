// Typing in the full-screen editor: characters, word wrap at 75 characters,
// Enter splitting a line, Backspace, Tab, Del and ^D, joining lines, insert
// mode and the line limit.
#include <algorithm>

#include "tests/fse/fse_fixture.h"

namespace qv {
namespace {

using test::at;
using test::ctrl;
using test::expect_tail;
using test::FullScreen;
using test::kDelKey;
using test::kEnd;
using test::kHome;
using test::kLeft;
using test::kUp;
using test::rub;

std::string words(int k) {
    std::string s;
    for (int i = 0; i < k; ++i) s += "word ";
    return s;
}

const std::string kErase = "\033[K";

TEST_F(FullScreen, TypedTextIsEchoedAndSavedWithItsLineEnds) {
    EXPECT_EQ(run_typing("Hello\rworld" + ctrl('Z')), 1);
    const std::string out = b.t.output();
    EXPECT_EQ(until_save(out), "Hello" + at(4, 1) + kErase + at(4, 1) + "world") << test::visible(out);
    EXPECT_EQ(saved_text(), "Hello\r\nworld\r\n");
    EXPECT_NE(out.find("\r\nSaving message #1. Please wait.\r\n"), std::string::npos);
}

// Text above 127 is typed and stored as the CP437 bytes the line carries (a
// UTF-8 caller's "é" arrives as 82h).
TEST_F(FullScreen, CharactersAbove127AreText) {
    EXPECT_EQ(run_typing("Caf\x82 \x84\xe1\xc9\xcd\xbb" + ctrl('Z')), 1);
    EXPECT_EQ(saved_text(), "Caf\x82 \x84\xe1\xc9\xcd\xbb\r\n");
}

// Past column 75 the last word moves to the next line and typing goes on
// there; the first line keeps the space before the word.
TEST_F(FullScreen, TheLastWordWrapsToTheNextLine) {
    edit(words(14) + "abcdefg");
    EXPECT_EQ(after_start(), words(14) + "abcde" + rub(5) + at(4, 1) + kErase + "abcdef" + at(4, 7) + "g");
    EXPECT_EQ(text(0), words(14));
    EXPECT_EQ(length(0), 70);
    EXPECT_EQ(text(1), "abcdefg");
    EXPECT_EQ(row(3), words(13) + "word");
    EXPECT_EQ(row(4), "abcdefg");
}

// A space typed at column 76 only starts a new line.
TEST_F(FullScreen, ASpaceAtColumn76StartsANewLine) {
    const std::string full = words(14) + "abcde";
    edit(full + " x");
    EXPECT_EQ(after_start(), full + at(4, 1) + kErase + at(4, 1) + "x");
    EXPECT_EQ(text(0), full);
    EXPECT_EQ(text(1), "x");
}

// A line with no space to break at stays whole; the character starts the
// next line, and the next 75 characters fill that line before it wraps.
TEST_F(FullScreen, ALineWithoutSpacesStaysWhole) {
    const std::string full(75, 'x');
    edit(full + std::string(76, 'y'));
    EXPECT_EQ(text(0), full);
    EXPECT_EQ(text(1), std::string(75, 'y'));
    EXPECT_EQ(text(2), "y");
    EXPECT_EQ(row(4), std::string(75, 'y'));
    const std::string out = after_start();
    EXPECT_EQ(out.substr(75, 16), at(4, 1) + kErase + "y" + at(4, 2)) << test::visible(out);
}

// A word wrapped into a line that holds text gets a line of its own, put in
// before it: the bottom row is erased and a row opened with ESC [1L.
TEST_F(FullScreen, AWrappedWordBeforeALineOfText) {
    edit("first\rsecond" + kUp + kEnd + " " + words(13) + "abcde");
    EXPECT_EQ(text(0), "first " + words(13));
    EXPECT_EQ(text(1), "abcde");
    EXPECT_EQ(text(2), "second");
    const std::string out = after_start();
    expect_tail(out, "abcd" + rub(4) + at(22, 1) + kErase + at(4, 1) + "\033[1L" + at(4, 1) + kErase + "abcde" +
                         at(4, 6));
    EXPECT_EQ(row(4), "abcde");
    EXPECT_EQ(row(5), "second");
}

// Enter inside a line moves the rest to a new line below; in the middle of
// the text the rows below move down.
TEST_F(FullScreen, EnterSplitsTheLine) {
    edit("abcdef" + kLeft + kLeft + kLeft + "\r");
    EXPECT_EQ(after_start(), "abcdef" + at(3, 6) + at(3, 5) + at(3, 4) + kErase + at(4, 1) + kErase + "def" + at(4, 1));
    EXPECT_EQ(text(0), "abc");
    EXPECT_EQ(text(1), "def");
    EXPECT_EQ(row(3), "abc");
    EXPECT_EQ(row(4), "def");
}

TEST_F(FullScreen, EnterInTheMiddleOfTheTextOpensARow) {
    edit("one\rtwo\rthree" + kUp + kUp + kEnd + "\r");
    const std::string out = after_start();
    EXPECT_NE(out.find(at(3, 4) + at(22, 1) + kErase + at(4, 1) + "\033[1L" + at(4, 1) + kErase + at(4, 1)),
              std::string::npos)
        << test::visible(out);
    EXPECT_EQ(text(0), "one");
    EXPECT_EQ(text(1), "");
    EXPECT_EQ(text(2), "two");
    EXPECT_EQ(text(3), "three");
    EXPECT_EQ(row(4), "");
    EXPECT_EQ(row(5), "two");
    EXPECT_EQ(row(6), "three");
}

// A split line keeps its quote mark on both halves.
TEST_F(FullScreen, ASplitQuotedLineStaysQuoted) {
    draft({"quoted words"});
    edit(ctrl('W') + "\r" + ctrl('W') + kUp + kHome + test::kRight + "\r");
    EXPECT_EQ(text(1), " ");
    EXPECT_EQ(text(2), "> quoted words");
    EXPECT_TRUE(quoted(1));
    EXPECT_TRUE(quoted(2));
}

TEST_F(FullScreen, BackspaceTabDelAndCtrlD) {
    struct Case {
        const char* name;
        std::string keys;
        std::string line;   // line 0 afterwards
        std::string sent;   // what the last key sent
    };
    const Case cases[] = {
        {"backspace at the end", "abc\b", "ab", "\b \b"},
        {"backspace inside", "abc" + kLeft + "\b", "ac", at(3, 3) + "\b\033[1P"},
        {"backspace at column 0", "abc" + kHome + "\b", "abc", at(3, 1)},
        {"tab", "ab" + kHome + "\t", "        ab", at(3, 1) + "        ab" + at(3, 9)},
        {"tab that would reach 75", std::string(67, 'a') + kHome + "\t", std::string(67, 'a'), at(3, 1)},
        {"tab below 75", std::string(66, 'a') + kHome + "\t", std::string(8, ' ') + std::string(66, 'a'),
         at(3, 1) + std::string(8, ' ') + std::string(66, 'a') + at(3, 9)},
        {"del under the cursor", "abc" + kHome + kDelKey, "bc", at(3, 1) + "\033[1P"},
        {"DEL (127) is today's backspace", "abc" + kLeft + "\x7f", "ac", at(3, 3) + "\b\033[1P"},
        {"ctrl-d erases to the end", "abcdef" + kLeft + kLeft + ctrl('D'), "abcd", at(3, 5) + kErase},
        {"del at the end of the last line", "abc" + kDelKey, "abc", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draft();
        edit(c.keys);
        EXPECT_EQ(text(0), c.line);
        EXPECT_EQ(length(0), static_cast<int>(c.line.size()));
        expect_tail(after_start(), c.sent);
        EXPECT_EQ(row(3), c.line.substr(0, c.line.find_last_not_of(' ') + 1));
    }
}

// ^D and Del in an empty line that is not the last delete it: the rows below
// move up and the row that comes into row 22 is drawn there.
TEST_F(FullScreen, AnEmptyLineIsDeleted) {
    for (const std::string& key : {ctrl('D'), kDelKey}) {
        SCOPED_TRACE(test::visible(key));
        draft();
        edit("one\r\rthree" + kUp + key);
        EXPECT_EQ(text(0), "one");
        EXPECT_EQ(text(1), "three");
        EXPECT_EQ(text(2), "");
        const std::string out = after_start();
        expect_tail(out, at(4, 1) + "\033[1M" + at(22, 1) + kErase + at(4, 1));
        EXPECT_EQ(row(4), "three");
        EXPECT_EQ(row(5), "");
    }
}

// The last line, even empty, is not deleted.
TEST_F(FullScreen, TheLastLineStays) {
    edit("one\r" + ctrl('D') + ctrl('D'));
    EXPECT_EQ(text(0), "one");
    const std::string out = after_start();
    expect_tail(out, "one" + at(4, 1) + kErase + at(4, 1));
}

// Del at the end of a short line followed by a short line joins them and
// leaves an empty line below.
TEST_F(FullScreen, DelJoinsTheNextLine) {
    edit("short\rline" + kUp + kEnd + kDelKey);
    EXPECT_EQ(text(0), "shortline");
    EXPECT_EQ(text(1), "");
    const std::string out = after_start();
    expect_tail(out, at(3, 6) + "line" + at(3, 6) + at(4, 1) + kErase + at(3, 6));
    EXPECT_EQ(row(3), "shortline");
    EXPECT_EQ(row(4), "");
}

// Of a next line that does not fit, the words up to the last space within
// the room move; without such a space nothing moves.
TEST_F(FullScreen, DelJoinsTheWordsThatFit) {
    struct Case {
        std::string next, joined, left;
    };
    const Case cases[] = {
        {"aaa bbb ccc", words(14) + "aaa", " bbb ccc"},
        {"aaaa bbb", words(14) + "aaaa", " bbb"},
        {"aaaaa bbb", words(14), "aaaaa bbb"},
        {"abcdefgh", words(14), "abcdefgh"},
        {" abcdefgh", words(14), " abcdefgh"},
        {"abcde", words(14) + "abcde", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        draft();
        edit(words(14) + "\r" + c.next + kUp + kEnd + kDelKey);
        EXPECT_EQ(text(0), c.joined);
        EXPECT_EQ(text(1), c.left);
        EXPECT_EQ(row(4), c.left.substr(0, c.left.find_last_not_of(' ') + 1));
    }
}

// Del at the end of a full line has no room to join into: both lines stay
// as they are (the search for a space "within no room" once moved words of
// the next line on and made a line of 82 characters).
TEST_F(FullScreen, DelAtTheEndOfAFullLineJoinsNothing) {
    const std::string full = words(14) + "abcde";
    ASSERT_EQ(full.size(), 75u);
    for (const std::string next : {"aaa bbb ccc", "abcdefgh", " x"}) {
        SCOPED_TRACE(next);
        draft();
        edit(full + "\r" + next + kUp + kEnd + kDelKey);
        EXPECT_EQ(text(0), full);
        EXPECT_EQ(length(0), 75);
        EXPECT_EQ(text(1), next);
        EXPECT_EQ(row(3), full);
    }
}

// Insert mode is off at the start: characters overwrite; ^V turns it on,
// the title bar says so, and characters go in before the cursor.
TEST_F(FullScreen, InsertAndOverwrite) {
    edit("abc" + kHome + "X" + ctrl('V') + "Y");
    EXPECT_EQ(text(0), "XYbc");
    EXPECT_EQ(after_start(), "abc" + at(3, 1) + "X" + at(1, 70) + test::kBlue + "ON " + test::kOff + test::kCyan +
                                 at(3, 2) + "Ybc" + at(3, 2) + at(3, 3));
    EXPECT_EQ(row(1).substr(69, 2), "ON");
    EXPECT_EQ(row(3), "XYbc");
}

// In a full line, insert mode rings the bell; overwriting keeps the length
// and is allowed.
TEST_F(FullScreen, TypingInsideAFullLine) {
    const std::string full = words(14) + "abcde";
    edit(full + kHome + ctrl('V') + "Q" + ctrl('V') + "Z");
    EXPECT_EQ(text(0), "Z" + full.substr(1));
    const std::string out = after_start();
    EXPECT_NE(out.find(at(3, 1) + at(1, 70) + test::kBlue + "ON " + test::kOff + test::kCyan + at(3, 1) + "\a"),
              std::string::npos)
        << test::visible(out);
    expect_tail(out, at(3, 1) + "\a" + at(1, 70) + test::kBlue + "OFF" + test::kOff + test::kCyan + at(3, 1) + "Z");
}

// A text that uses every line refuses new lines with a bell, also by wrap.
TEST_F(FullScreen, TheLineLimit) {
    n.msgs.max_lines = 3;
    draft();
    edit("1\r2\r\r" + words(15) + "z");
    EXPECT_EQ(text(0), "1");
    EXPECT_EQ(text(1), "2");
    EXPECT_EQ(text(2), words(15));
    const std::string out = after_start();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), 2) << "Enter and the wrap are both refused";
    EXPECT_NE(out.find(at(5, 1) + "\a"), std::string::npos) << test::visible(out);
    expect_tail(out, words(15) + "\a");
}

TEST_F(FullScreen, CallerLostEndsWithoutSaving) {
    b.t.type("Some text");
    b.t.line.hang_up_at(b.t.clock.now_ms() + 1000);
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(b.index(0).empty());
    EXPECT_EQ(n.call.user.flags & uf_hotkeys, 0) << "hot keys are put back as they were";
}

}  // namespace
}  // namespace qv
