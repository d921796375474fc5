// The line editor: word wrap at 72 characters, a word as long as the line,
// the last of 66 lines, the commands (abort, continue, delete, edit, list,
// help, save), backspace, ignored cursor keys and a lost caller.
#include <gtest/gtest.h>

#include "node/msgs/editors.h"
#include "node/msgs/message_base.h"
#include "platform/file.h"
#include "tests/msgs/msgs_fixtures.h"

namespace qv {
namespace {

using test::MsgBoard;

const std::string kCommands =
    "\r\nEditor Commands: (A)bort (C)ont. (D)elete (E)dit (L)ist (H)elp (S)ave ? ";

std::string head(int lines) {
    return "\f\r\n    Enter message text (" + std::to_string(lines) + " lines maximum/72 characters per line)." +
           "\r\n    Words will wrap automatically.  (Enter) on blank line for commands.\r\n" + "   [" +
           std::string(72, '-') + "]\r\n";
}

std::string rub(size_t k) {
    std::string s;
    for (size_t i = 0; i < k; ++i) s += "\b \b";
    return s;
}

struct LineEditor : ::testing::Test {
    MsgBoard b;
    MsgSession& n = b.t.n;

    // The editor as enter_message starts it: a message to All, the text
    // buffer allocated and the carry-over cleared.
    int run() {
        Draft& d = n.msgs.draft;
        d = Draft{};
        set_slot(d.to, "All");
        set_slot(d.subject, "Test");
        d.lines.assign(static_cast<size_t>(n.msgs.max_lines), TextLine{});
        return line_editor(n);
    }
    std::string saved_text() { return b.text_of(b.index(0).at(0)); }
};

// 72 characters ending inside a word: the word goes to the next numbered
// line, which shows it; the first line keeps its trailing space.
TEST_F(LineEditor, TheLastWordWrapsToTheNextLine) {
    b.open();
    std::string words;
    for (int i = 0; i < 13; ++i) words += "word ";  // 65 characters
    b.answers({words + "abcdefghij\r", "\r", "s\r"});
    EXPECT_EQ(run(), 1);
    b.t.expect_output(head(100) + "01: " + words + "abcdefg" + rub(7) + "\r\n" + "02: abcdefghij\r\n" + "03: \r\n" +
                      kCommands + "S\r\r\n" + "\f\r\nSaving message #1. Please wait.\r\n");
    EXPECT_EQ(saved_text(), words + "\r\nabcdefghij\r\n");
}

// A word as long as the line moves whole and leaves the line empty, which
// opens the command prompt; the word waits at the start of the next line and
// stays there.
TEST_F(LineEditor, AWordAsLongAsTheLine) {
    b.open();
    const std::string word(72, 'x');
    b.answers({word, "c\r", "\r", "s\r"});
    EXPECT_EQ(run(), 1);
    b.t.expect_output(head(100) + "01: " + word + rub(72) + "\r\n" + kCommands + "C\r\r\n\r\n" + "01: " + word +
                      "\r\n02: \r\n" + kCommands + "S\r\r\n" + "\f\r\nSaving message #1. Please wait.\r\n");
    EXPECT_EQ(saved_text(), word + "\r\n");
}

// A full line that ends in a space carries nothing over; it ends as if
// Enter had been typed, and the next number starts a line of its own.
TEST_F(LineEditor, AFullLineEndingInASpace) {
    b.open();
    const std::string line = std::string(71, 'y') + " ";
    b.answers({line, "next\r", "\r", "s\r"});
    EXPECT_EQ(run(), 1);
    b.t.expect_output(head(100) + "01: " + line + "\r\n" + "02: next\r\n" + "03: \r\n" + kCommands +
                      "S\r\r\n" + "\f\r\nSaving message #1. Please wait.\r\n");
    EXPECT_EQ(saved_text(), line + "\r\nnext\r\n");
}

// With hot keys the command key is echoed, upper-cased, before the CR LF.
TEST_F(LineEditor, TheCommandKeyIsEchoedWithHotKeys) {
    n.call.user.flags |= uf_hotkeys;
    b.open();
    b.answers({"only\r", "\r", "l", "\r", "s"});
    EXPECT_EQ(run(), 1);
    b.t.expect_output(head(100) + "01: only\r\n02: \r\n" + kCommands + "L\r\n" + "\f01: only\r\n" +
                      "02: \r\n" + kCommands + "S\r\n" + "\f\r\nSaving message #1. Please wait.\r\n");
}

// A board without a line limit gives 66 lines; after the last the editor
// says so and opens the commands, and S saves all 66.
TEST_F(LineEditor, TheLastOf66Lines) {
    n.board().max_msg_lines = 0;
    b.open();
    ASSERT_EQ(n.msgs.max_lines, 66);
    std::vector<std::string> typed;
    for (int i = 1; i <= 66; ++i) typed.push_back("line " + std::to_string(i) + "\r");
    int64_t at = b.t.clock.now_ms();
    for (const std::string& s : typed) b.t.type_at(at += MsgBoard::kStepMs, s);
    b.t.type_at(at += MsgBoard::kStepMs, "s\r");
    EXPECT_EQ(run(), 1);
    const std::string out = b.t.output();
    EXPECT_EQ(out.substr(0, head(66).size()), head(66));
    EXPECT_NE(out.find("66: line 66\r\n\rLast line in this message\r" + kCommands + "S\r"), std::string::npos)
        << test::visible(out.substr(out.size() - 200));
    const MessageIndexEntry e = b.index(0).at(0);
    EXPECT_EQ(+e.line_count, 66);
    EXPECT_EQ(b.text_of(e).substr(0, 16), "line 1\r\nline 2\r\n");
}

TEST_F(LineEditor, EnterOnTheFirstLineSavesNoLines) {
    b.open();
    b.answers({"\r", "s\r"});
    EXPECT_EQ(run(), 1);
    b.t.expect_output(head(100) + "01: \r\n" + kCommands + "S\r\r\n" + "\f\r\nSaving message #1. Please wait.\r\n");
    EXPECT_EQ(+b.index(0).at(0).line_count, 0);
}

// Deleting line 3 of 5 leaves lines 1, 2, 4 and 5 as 1-4.
TEST_F(LineEditor, DeleteAndList) {
    b.open();
    b.answers({"l1\r", "l2\r", "l3\r", "l4\r", "l5\r", "\r", "d\r", "3\r", "\r", "l\r", "\r", "s\r"});
    EXPECT_EQ(run(), 1);
    const std::string out = b.t.output();
    EXPECT_NE(out.find(kCommands + "D\r\r\nLine # to delete (Enter)=None? 3\r\r\n05: \r\n"), std::string::npos)
        << test::visible(out);
    // After the deletion the next line typed is line 5.
    EXPECT_NE(out.find("05: \r\n" + kCommands + "L\r\r\n\f01: l1\r\n02: l2\r\n03: l4\r\n04: l5\r\n05: \r\n"),
              std::string::npos)
        << test::visible(out);
    EXPECT_EQ(saved_text(), "l1\r\nl2\r\nl4\r\nl5\r\n");
}

TEST_F(LineEditor, NumbersOutsideTheLinesChangeNothing) {
    b.open();
    b.answers({"one\r", "\r", "d\r", "7\r", "\r", "e\r", "0\r", "\r", "s\r"});
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(saved_text(), "one\r\n");
}

TEST_F(LineEditor, EditALine) {
    b.open();
    b.answers({"first\r", "secnod\r", "\r", "e\r", "2\r", "second\r", "\r", "s\r"});
    EXPECT_EQ(run(), 1);
    const std::string out = b.t.output();
    EXPECT_NE(out.find("Line # to edit (Enter)=None ?2\r\r\nOld Line:\r\nsecnod\r\nNew Line:\r\nsecond\r\n03: "),
              std::string::npos)
        << test::visible(out);
    EXPECT_EQ(saved_text(), "first\r\nsecond\r\n");
}

TEST_F(LineEditor, AbortAnsweredNoAndYes) {
    b.open();
    b.answers({"text\r", "\r", "a\r", "n\r", "\r", "a\r", "y\r"});
    EXPECT_EQ(run(), 0);
    const std::string out = b.t.output();
    EXPECT_NE(out.find(kCommands + "A\r\r\nAbort message (y/n)? N\r\r\n02: \r\n"), std::string::npos)
        << test::visible(out);
    EXPECT_TRUE(b.index(0).empty());
    EXPECT_EQ(b.t.dir.read("BBS/MSGS/MSGTEXT.DAT"), "");
}

TEST_F(LineEditor, HelpShowsTheScreenAndTheLines) {
    b.t.dir.write("BBS/HELP/LEDH.ASC", "editor help");
    b.open();
    b.answers({"only\r", "\r", "h\r", " ", "\r", "s\r"});
    EXPECT_EQ(run(), 1);
    const std::string out = b.t.output();
    // The listing clears the screen: the caller reads the help first.
    EXPECT_NE(out.find("H\r\r\n\feditor help\r\nAny key to continue....\f01: only\r\n02: "), std::string::npos)
        << test::visible(out);
}

// Backspace and DEL (today's Backspace key) take back a character (nothing
// at the start of a line), a line ends with CR, LF, CR LF or CR NUL alike,
// and cursor keys and other control characters type nothing.
TEST_F(LineEditor, BackspaceLineFeedsAndCursorKeys) {
    b.open();
    b.answers({"\babc\b\x7f" "d", "e\x1b[A\x1bOB\x1b[3~\x07", "f\r\n", "g\n", std::string("h\r\0", 3), "\r",
               "s\r"});
    EXPECT_EQ(run(), 1);
    const std::string out = b.t.output();
    EXPECT_NE(out.find("01: abc\b \b\b \bdef\r\n02: g\r\n03: h\r\n04: "), std::string::npos)
        << test::visible(out);
    EXPECT_EQ(saved_text(), "adef\r\ng\r\nh\r\n");
}

TEST_F(LineEditor, ALostCallerSavesNothing) {
    b.open();
    b.answers({"half a message\r"});
    b.t.line.hang_up_at(b.t.clock.now_ms() + 15000);
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(b.index(0).empty());
}

// A save that fails (the disk filled while the caller wrote) is told and
// loses nothing: the text stays, the command prompt comes again, and the
// caller may list it, save again or abort.  Nothing is stored or counted.
TEST_F(LineEditor, ASaveThatFailsKeepsTheText) {
    b.open();
    const uint16_t posts = n.call.user.posts;
    b.answers({"Hello there.\r", "\r", "s\r", "l\r", "a\r", "y\r"});
    int r = -1;
    {
        plat::DiskSpace disk(0, "MSGS");
        r = run();
    }
    EXPECT_EQ(r, 0);
    const std::string out = b.t.output();
    const std::string failed = "\r\nSorry, the system cannot save your message now.\r\n"
                               "\r\nYour text is kept." + kCommands + "L\r\r\n\f01: Hello there.\r\n";
    EXPECT_NE(out.find(failed), std::string::npos) << test::visible(out);
    EXPECT_TRUE(b.index(0).empty());
    EXPECT_EQ(b.t.dir.read("BBS/MSGS/MSGTEXT.DAT"), "");
    EXPECT_EQ(+n.call.user.posts, +posts) << "no post that was not saved";
    EXPECT_NE(b.errors().find("Saving message text."), std::string::npos) << b.errors();
}

}  // namespace
}  // namespace qv
