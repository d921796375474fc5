// The full-screen editor's command prompt (^K): return with a redraw, abort,
// save, help and the color change; and how the editor starts and ends for
// callers of every kind (privacy question, hot keys, ANSI without color,
// plain ASCII).
#include "node/msgs/entering.h"
#include "platform/file.h"
#include "tests/fse/fse_fixture.h"

namespace qv {
namespace {

using test::at;
using test::ctrl;
using test::expect_tail;
using test::FullScreen;
using test::kCls;
using test::kCyan;
using test::kWhite;
using test::MsgBoard;

const std::string kErase = "\033[K";
const std::string kPrompt =
    at(23, 1) + kWhite + kErase + "(A)bort, (C)olor change, (S)ave, (?)Help, (Enter)=return? ";

// The screen drawn again: cleared, the title bar, the lines.
std::string redrawn(const std::vector<std::string>& lines, int row, int col, const std::string& color = kCyan) {
    std::string s = kCls + test::title_bar();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        s += at(3 + static_cast<int>(i), 1) + (i == 0 ? color : "") + lines[i];
    }
    return s + at(row, col);
}

// Text without its SGR color sequences.
std::string plain(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\033' && i + 1 < s.size() && s[i + 1] == '[') {
            size_t j = i + 2;
            while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == ';')) ++j;
            if (j < s.size() && s[j] == 'm') {
                i = j;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

TEST_F(FullScreen, AnyOtherKeyAtThePromptRedraws) {
    b.answers({"one\rtwo" + ctrl('K'), "\r", ctrl('Z')});
    EXPECT_EQ(run(), 1);
    const std::string out = b.t.output();
    EXPECT_EQ(until_save(out),
              "one" + at(4, 1) + kErase + at(4, 1) + "two" + kPrompt + redrawn({"one", "two"}, 4, 4))
        << test::visible(out);
    EXPECT_EQ(saved_text(), "one\r\ntwo\r\n");
}

// A text longer than the window is drawn from the line that keeps the
// current line on the cursor's row.
TEST_F(FullScreen, ARedrawKeepsTheCursorsRow) {
    std::string keys;
    for (int i = 1; i <= 30; ++i) keys += "L" + std::to_string(i) + (i < 30 ? "\r" : "");
    b.answers({keys + test::repeat(test::kUp, 5) + ctrl('K'), "x"});
    b.t.line.hang_up_at(b.t.clock.now_ms() + 3 * MsgBoard::kStepMs);
    EXPECT_EQ(run(), 0);
    std::vector<std::string> shown;
    for (int i = 11; i <= 30; ++i) shown.push_back("L" + std::to_string(i));
    expect_tail(b.t.output(), kPrompt + redrawn(shown, 17, 4));
    EXPECT_EQ(row(3), "L11");
    EXPECT_EQ(row(17), "L25");
    EXPECT_EQ(row(22), "L30");
}

TEST_F(FullScreen, AbortAsksFirst) {
    b.answers({"text" + ctrl('K'), "a", "y"});
    EXPECT_EQ(run(), 0);
    expect_tail(b.t.output(), kPrompt + "\033[31;40mAbort message (y/n)? Y");
    EXPECT_TRUE(b.index(0).empty());

    draft();
    b.answers({"text" + ctrl('K'), "A", "n", ctrl('Z')});
    EXPECT_EQ(run(), 1);
    const std::string out = b.t.output();
    EXPECT_NE(out.find(kPrompt + "\033[31;40mAbort message (y/n)? N" + redrawn({"text"}, 3, 5)), std::string::npos)
        << test::visible(out);
    EXPECT_EQ(saved_text(), "text\r\n");
}

TEST_F(FullScreen, SaveFromThePrompt) {
    b.answers({"one\r\r\r" + ctrl('K'), "s"});
    EXPECT_EQ(run(), 1);
    const std::string out = b.t.output();
    EXPECT_NE(out.find(kPrompt + test::kSaving + "\033[0;37;40m\r\nSaving message #1. Please wait.\r\n"),
              std::string::npos)
        << test::visible(out);
    EXPECT_EQ(saved_text(), "one\r\n") << "empty lines at the end are dropped";
    EXPECT_EQ(+b.index(0).at(0).line_count, 1);
}

// A save that fails (a full disk) keeps the text in the editor as it was,
// without the CR LF of the save, and says so on the status row; the caller
// goes on writing.
TEST_F(FullScreen, ASaveThatFailsKeepsEditing) {
    {
        plat::DiskSpace disk(0, "MSGS");
        edit("one\rtwo" + ctrl('Z') + "!");
    }
    EXPECT_EQ(text(0), "one");
    EXPECT_EQ(text(1), "two!");
    EXPECT_EQ(length(1), 4);
    const std::string out = b.t.output();
    EXPECT_NE(out.find("\r\nSorry, the system cannot save your message now.\r\n"), std::string::npos)
        << test::visible(out);
    EXPECT_EQ(row(23).substr(0, 53), "Message not saved. Your text is kept: ^Z saves again.");
    EXPECT_EQ(row(3), "one");
    EXPECT_EQ(row(4), "two!");
    EXPECT_TRUE(b.index(0).empty());
}

TEST_F(FullScreen, HelpShowsItsScreenThenEverything) {
    b.t.dir.write("BBS/HELP/FSEDH.ANS", "Editor help.");
    b.answers({"x" + ctrl('K'), "?", " ", ctrl('Z')});
    EXPECT_EQ(run(), 1);
    const std::string out = until_save(b.t.output());
    const size_t help = out.find("Editor help.");
    ASSERT_NE(help, std::string::npos) << test::visible(out);
    EXPECT_EQ(out.substr(0, help), "x" + kPrompt + kCls);
    // The redraw clears the screen: the caller reads the help first.
    EXPECT_NE(out.find("Editor help.\033[0m\033[1;37;40m\r\nAny key to continue....", help), std::string::npos)
        << test::visible(out);
    expect_tail(out, redrawn({"x"}, 3, 2));
}

// The color change: the table, then the two questions; valid answers are the
// editor's colors from then on and stay in the caller's record.
TEST_F(FullScreen, ColorChange) {
    b.answers({"x" + ctrl('K'), "c", "5\r", "13\r", ctrl('Z')});
    EXPECT_EQ(run(), 1);
    const std::string out = until_save(b.t.output());
    const std::string table = std::string("\033[2J\033[H") + "Low intensity       High intensity\r\n" +
                              "1: blue             9: blue\r\n" + "2: green            10: green\r\n" +
                              "3: cyan             11: cyan\r\n" + "4: red              12: red\r\n" +
                              "5: magenta          13: magenta\r\n" + "6: brown            14: yellow\r\n" +
                              "7: white            15: white\r\n";
    const std::string asked = "\r\nNew text color. (Enter)=no change? 5\r\r\n\r\nNew quoted text color. (Enter)=no change? 13\r\r\n";
    EXPECT_NE(plain(out).find("x" + plain(kPrompt) + table + asked), std::string::npos) << test::visible(out);
    EXPECT_NE(out.find("\033[0;34;40m1: blue"), std::string::npos) << "each in its own color";
    EXPECT_NE(out.find("\033[1;34;40m9: blue"), std::string::npos);
    expect_tail(out, redrawn({"x"}, 3, 2, "\033[0;35;40m"));
    EXPECT_EQ(+n.call.user.fse_text_color, 5);
    EXPECT_EQ(+n.call.user.fse_quote_color, 13);

    // The next message starts in those colors.
    draft();
    b.t.type(ctrl('Z'));
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(b.t.output().substr(0, 200).find(test::title_bar() + "\033[0;35;40m" + at(3, 1)), kCls.size());
}

TEST_F(FullScreen, ColorsOutsideTheTableAreRefused) {
    for (const char* typed : {"8", "16", "0", "x", "-3"}) {
        SCOPED_TRACE(typed);
        n.call.user.fse_text_color = 0;
        draft();
        b.answers({ctrl('K'), "c", std::string(typed) + "\r", "\r", ctrl('Z')});
        EXPECT_EQ(run(), 1);
        const std::string out = b.t.output();
        EXPECT_NE(out.find(std::string(typed) + "\r\r\n" + "\033[31;40m" + "\r\nInvalid color selection!"),
                  std::string::npos)
            << test::visible(out);
        EXPECT_EQ(out.find("Invalid color selection!", out.find("quoted text color")), std::string::npos)
            << "Enter changes nothing";
        EXPECT_EQ(+n.call.user.fse_text_color, 0);
    }
}

// A caller with ANSI but no color is switched to color for the change.
TEST_F(FullScreen, ColorChangeTurnsColorOn) {
    n.call.user.flags = uf_ansi_mono | uf_fse;
    n.call.graphics = gfx_ansi_mono;
    b.answers({ctrl('K'), "c", "\r", "\r", ctrl('Z')});
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(n.call.user.flags & (uf_ansi_color | uf_ansi_mono), uf_ansi_color);
    EXPECT_EQ(n.call.graphics, gfx_ansi_color);
}

// Without color the bars are in reverse video and no color is sent.
TEST_F(FullScreen, AnsiWithoutColor) {
    n.call.user.flags = uf_ansi_mono | uf_fse;
    n.call.graphics = gfx_ansi_mono;
    b.t.type("ab" + ctrl('Z'));
    EXPECT_EQ(run(), 1);
    const std::string out = b.t.output();
    const std::string rev = "\033[7m";
    EXPECT_EQ(out.substr(0, out.find(test::kSaving)),
              kCls + at(1, 1) + rev + test::kTitleText + test::kOff + at(1, 70) + rev + "OFF" + test::kOff + at(3, 1) +
                  "ab")
        << test::visible(out);
    EXPECT_EQ(saved_text(), "ab\r\n");
}

// Hot keys are on while the editor runs and as they were afterwards.
TEST_F(FullScreen, HotKeysAreRestored) {
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        n.call.user.flags = static_cast<uint16_t>(uf_ansi_color | uf_fse | (on ? uf_hotkeys : 0));
        draft();
        b.t.type("x" + ctrl('Z'));
        EXPECT_EQ(run(), 1);
        EXPECT_EQ((n.call.user.flags & uf_hotkeys) != 0, on);
    }
}

// The privacy question comes first, before the editor's screen.
TEST_F(FullScreen, ThePrivacyQuestionComesFirst) {
    draft();
    set_slot(n.msgs.draft.to, "Jane Doe");
    b.answers({"y\r", "Secret." + ctrl('Z')});
    EXPECT_EQ(run(), 1);
    const std::string out = b.t.output();
    const size_t screen = out.find(test::editor_start());
    ASSERT_NE(screen, std::string::npos) << test::visible(out);
    EXPECT_NE(out.substr(0, screen).find("Make this a private message"), std::string::npos) << test::visible(out);
    EXPECT_EQ(b.index(0).at(0).msg_flags & msg_private, msg_private);
}

// A caller without ANSI writes in the line editor.
TEST_F(FullScreen, PlainAsciiWritesInTheLineEditor) {
    n.call.user.flags = uf_fse;
    n.call.graphics = gfx_ascii;
    b.answers({"Plain.\r", "\r", "s\r"});
    EXPECT_EQ(run(), 1);
    const std::string out = b.t.output();
    EXPECT_EQ(out.find("\033["), std::string::npos) << test::visible(out);
    EXPECT_NE(out.find("01: Plain.\r\n"), std::string::npos) << test::visible(out);
    EXPECT_EQ(saved_text(), "Plain.\r\n");
}

// Writing a new message from the message base's own command.
TEST_F(FullScreen, ANewMessage) {
    b.answers({"\r", "Greetings\r", "Hello all." + ctrl('Z')});
    new_message(n);
    const std::vector<MessageIndexEntry> idx = b.index(0);
    ASSERT_EQ(idx.size(), 1u);
    EXPECT_EQ(b.text_of(idx[0]), "Hello all.\r\n");
    EXPECT_EQ(std::string(slot_text(idx[0].subject)), "Greetings");
    EXPECT_NE(b.t.output().find(test::editor_start() + "Hello all."), std::string::npos);
}

}  // namespace
}  // namespace qv
