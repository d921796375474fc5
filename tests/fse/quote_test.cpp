// The quote window of a reply: opening it over rows 18-22, scrolling the
// quote lines, copying them into the text as quoted lines in the quote color,
// closing it, and a whole reply from the message prompt.
#include "node/msgs/entering.h"
#include "tests/fse/fse_fixture.h"

namespace qv {
namespace {

using test::at;
using test::ctrl;
using test::expect_tail;
using test::FullScreen;
using test::kCyan;
using test::kDown;
using test::kEnd;
using test::kRed;
using test::kUp;
using test::kYellow;

const std::string kErase = "\033[K";
constexpr uint8_t kQuoteAttr = 0x0E;  // yellow on black
constexpr uint8_t kTextAttr = 0x03;   // cyan on black

std::vector<std::string> quote_lines(int k) {
    std::vector<std::string> q;
    for (int i = 1; i <= k; ++i) q.push_back("Quote line " + std::to_string(i) + ".");
    return q;
}

// The window as ^W opens it over the text window of row 3 and above.
std::string opened(const std::vector<std::string>& q) {
    std::string s = at(18, 1) + test::kBlue + test::kQuoteBarText + test::kOff + kYellow;
    for (int r = 19; r <= 23; ++r) s += at(r, 1) + kErase;
    for (size_t i = 0; i < q.size() && i < 4; ++i) s += at(19 + static_cast<int>(i), 1) + q[i];
    return s + at(19, 1);
}

TEST_F(FullScreen, WithoutAQuoteBufferTheWindowDoesNotOpen) {
    edit("abc" + ctrl('W') + "d");
    EXPECT_EQ(after_start(), "abc" + at(23, 1) + kRed + "Quote buffer is empty." + kCyan + at(3, 4) + "d");
    EXPECT_EQ(row(23), "Quote buffer is empty.");
    EXPECT_EQ(text(0), "abcd");
}

TEST_F(FullScreen, TheQuoteWindowOpens) {
    const std::vector<std::string> q = quote_lines(6);
    draft(q);
    edit(ctrl('W'));
    EXPECT_EQ(after_start(), opened(q));
    EXPECT_EQ(row(18), test::kQuoteBarText.substr(0, test::kQuoteBarText.find_last_not_of(' ') + 1));
    EXPECT_EQ(attr(1, 18), 0x1F) << "bright white on blue";
    for (int r = 19; r <= 22; ++r) EXPECT_EQ(row(r), q[static_cast<size_t>(r - 19)]);
    EXPECT_EQ(attr(1, 19), kQuoteAttr);
    EXPECT_EQ(row(23), "");
}

// Enter copies the selected line after the current one as " > " and the
// line, marked quoted, and the selection moves down, so that repeated
// Enter copies consecutive lines.
TEST_F(FullScreen, EnterQuotesConsecutiveLines) {
    const std::vector<std::string> q = quote_lines(6);
    draft(q);
    edit(ctrl('W') + "\r\r");
    expect_tail(after_start(), opened(q) + at(4, 1) + kErase + " > Quote line 1." + at(20, 1) + at(5, 1) + kErase +
                                   " > Quote line 2." + at(21, 1));
    EXPECT_EQ(text(0), "");
    EXPECT_EQ(text(1), " > Quote line 1.");
    EXPECT_EQ(text(2), " > Quote line 2.");
    EXPECT_TRUE(quoted(1));
    EXPECT_TRUE(quoted(2));
    EXPECT_EQ(row(4), " > Quote line 1.");
    EXPECT_EQ(attr(4, 4), kQuoteAttr);
    EXPECT_EQ(row(18).substr(4, 3), "\x18 \x19") << "the bar stays";
}

// Quoted lines hold at most 75 characters: " > " and 72 of the line.
TEST_F(FullScreen, AQuotedLineIsCutAt75) {
    draft({std::string(80, 'q')});
    edit(ctrl('W') + "\r");
    EXPECT_EQ(text(1), " > " + std::string(72, 'q'));
    EXPECT_EQ(length(1), 75);
}

TEST_F(FullScreen, TheQuoteLinesScroll) {
    const std::vector<std::string> q = quote_lines(8);
    draft(q);
    edit(ctrl('W') + kDown + kDown + kDown + kDown);
    expect_tail(after_start(), at(22, 1) + at(19, 1) + "\033[1M" + at(22, 1) + kErase + "Quote line 5." + at(22, 1));
    for (int r = 19; r <= 22; ++r) EXPECT_EQ(row(r), q[static_cast<size_t>(r - 18)]);

    draft(q);
    edit(ctrl('W') + kDown + kDown + kDown + kDown + kUp + kUp + kUp + kUp);
    expect_tail(after_start(),
                at(19, 1) + at(22, 1) + kErase + at(19, 1) + "\033[1L" + at(19, 1) + kErase + "Quote line 1." + at(19, 1));
    for (int r = 19; r <= 22; ++r) EXPECT_EQ(row(r), q[static_cast<size_t>(r - 19)]);

    // At the ends nothing moves.
    draft(q);
    edit(ctrl('W') + kUp + "\r" + test::repeat(kDown, 20) + "\r");
    EXPECT_EQ(text(1), " > Quote line 1.");
    EXPECT_EQ(text(2), " > Quote line 8.");
}

// ANSI type 3: the quote rows are drawn again instead of scrolled.
TEST_F(FullScreen, TheQuoteLinesScrollOnAnsiType3) {
    n.call.user.ansi_type3 = 1;
    const std::vector<std::string> q = quote_lines(8);
    draft(q);
    edit(ctrl('W') + kDown + kDown + kDown + kDown);
    std::string rows;
    for (int r = 19; r <= 22; ++r) rows += at(r, 1) + kErase + q[static_cast<size_t>(r - 18)];
    expect_tail(after_start(), at(22, 1) + rows + at(22, 1));
    for (int r = 19; r <= 22; ++r) EXPECT_EQ(row(r), q[static_cast<size_t>(r - 18)]);
}

// A quote line put between lines of the text opens a row of the shrunk
// window; the quote window below stays where it is.
TEST_F(FullScreen, QuotingInTheMiddleOfTheText) {
    const std::vector<std::string> q = quote_lines(4);
    draft(q);
    edit("one\rtwo\rthree" + kUp + kUp + ctrl('W') + "\r");
    expect_tail(after_start(),
                at(4, 1) + "\033[1L" + at(18, 1) + "\033[1M" + at(4, 1) + kErase + " > Quote line 1." + at(20, 1));
    EXPECT_EQ(row(3), "one");
    EXPECT_EQ(row(4), " > Quote line 1.");
    EXPECT_EQ(row(5), "two");
    EXPECT_EQ(row(6), "three");
    EXPECT_EQ(row(18).substr(4, 3), "\x18 \x19");
    for (int r = 19; r <= 22; ++r) EXPECT_EQ(row(r), q[static_cast<size_t>(r - 19)]);
}

// With the cursor below row 17 the window is drawn again with the current
// line on row 17; quoting at the bottom of the shrunk window scrolls it.
TEST_F(FullScreen, TheTextWindowShrinks) {
    std::string keys;
    for (int i = 1; i <= 20; ++i) keys += "L" + std::to_string(i) + (i < 20 ? "\r" : "");
    const std::vector<std::string> q = quote_lines(4);
    draft(q);
    edit(keys + ctrl('W') + "\r");
    EXPECT_EQ(row(3), "L7");
    EXPECT_EQ(row(16), "L20");
    EXPECT_EQ(row(17), " > Quote line 1.");
    EXPECT_EQ(row(18).substr(4, 3), "\x18 \x19");
    EXPECT_EQ(row(19), "Quote line 1.");
    const std::string out = after_start();
    EXPECT_NE(out.find("L20" + at(3, 1) + kErase + "L6" + at(4, 1)), std::string::npos) << test::visible(out);
    expect_tail(out,
                at(3, 1) + "\033[1M" + at(17, 1) + "\033[1L" + at(17, 1) + kErase + " > Quote line 1." + at(20, 1));
}

// ^W closes the window and draws everything again; quoted lines keep the
// quote color.
TEST_F(FullScreen, ClosingRedrawsInTheQuoteColor) {
    const std::vector<std::string> q = quote_lines(4);
    draft(q);
    edit("Hi" + ctrl('W') + "\r" + ctrl('W') + "Me");
    const std::string out = after_start();
    std::string closed;
    for (int r = 18; r <= 22; ++r) closed += at(r, 1) + kErase;
    EXPECT_NE(out.find(closed + test::kCls + test::title_bar() + at(3, 1) + kCyan + "Hi" + at(4, 1) + kYellow +
                       " > Quote line 1." + kCyan + at(5, 1)),
              std::string::npos)
        << test::visible(out);
    EXPECT_EQ(row(4), " > Quote line 1.");
    EXPECT_EQ(attr(4, 4), kQuoteAttr);
    EXPECT_EQ(attr(1, 3), kTextAttr);
    EXPECT_EQ(row(5), "Me");
    EXPECT_EQ(attr(1, 5), kTextAttr);
    for (int r = 18; r <= 22; ++r) EXPECT_EQ(row(r), "") << r;
    EXPECT_FALSE(quoted(2));
}

// Closing moves the cursor row down by the quote lines put between lines of
// the text, so the window shows the lines above them.
TEST_F(FullScreen, ClosingAfterQuotingInTheMiddleOfALongText) {
    std::string keys;
    for (int i = 1; i <= 30; ++i) keys += "L" + std::to_string(i) + (i < 30 ? "\r" : "");
    draft(quote_lines(4));
    edit(keys + test::repeat(kUp, 10) + ctrl('W') + "\r\r" + ctrl('W'));
    EXPECT_EQ(text(20), " > Quote line 1.");
    EXPECT_EQ(text(21), " > Quote line 2.");
    EXPECT_EQ(text(22), "") << "the answer's fresh line";
    EXPECT_EQ(text(23), "L21");
    EXPECT_EQ(row(3), "L9");
    EXPECT_EQ(row(15), " > Quote line 1.");
    EXPECT_EQ(row(16), " > Quote line 2.");
    EXPECT_EQ(row(22), "L25");
    expect_tail(after_start(), at(22, 1) + "L25" + at(17, 1));
}

// After quoting, the answer starts on a fresh line below the quote, in the
// mode the caller chose (insert stays on): nothing typed overwrites the quote.
// An empty line already below the quote is taken as it is.
TEST_F(FullScreen, TheAnswerStartsOnAFreshLineAfterTheQuote) {
    draft(quote_lines(4));
    edit(ctrl('V') + ctrl('W') + "\r\r" + ctrl('W') + "ok");
    EXPECT_EQ(text(1), " > Quote line 1.");
    EXPECT_EQ(text(2), " > Quote line 2.");
    EXPECT_EQ(text(3), "ok");
    EXPECT_FALSE(quoted(3));
    EXPECT_EQ(row(6), "ok");
    EXPECT_EQ(row(1).substr(69, 2), "ON") << "insert mode stays as chosen";

    draft(quote_lines(4));
    edit("Hi\r\r" + kUp + kUp + ctrl('W') + "\r" + ctrl('W') + "ok");
    EXPECT_EQ(text(0), "Hi");
    EXPECT_EQ(text(1), " > Quote line 1.");
    EXPECT_EQ(text(2), "ok");
    EXPECT_EQ(text(3), "") << "no second empty line was made";
    EXPECT_EQ(row(5), "ok");
}

// Every line used: quoting rings the bell.
TEST_F(FullScreen, QuotingIntoAFullText) {
    n.msgs.max_lines = 2;
    draft(quote_lines(4));
    edit("a\rb" + ctrl('W') + "\r");
    expect_tail(after_start(), "\a" + at(19, 1));
    EXPECT_EQ(text(1), "b");
}

// A reply from the message prompt: the quote question, the subject, the
// editor with the answered lines; the quote buffer goes with the editor.
TEST_F(FullScreen, AReplyWithQuoting) {
    b.post(0, test::Msg{.subject = "Question", .lines = {"Why?", "Because."}});
    ASSERT_TRUE(select_area(n, 0));
    ASSERT_TRUE(read_entry(n, 0));
    b.answers({"\r", "\r", ctrl('W') + "\r\r" + ctrl('W') + "Thanks." + ctrl('Z')});
    reply(n);
    const std::string out = b.t.output();
    EXPECT_NE(out.find("Quote original message"), std::string::npos) << test::visible(out);
    EXPECT_NE(out.find(opened({"Why?", "Because."})), std::string::npos) << test::visible(out);
    const std::vector<MessageIndexEntry> idx = b.index(0);
    ASSERT_EQ(idx.size(), 2u);
    EXPECT_EQ(b.text_of(idx[1]), "\r\n > Why?\r\n > Because.\r\nThanks.\r\n");
    EXPECT_EQ(+idx[0].thread_next, 1) << "the reply is in the thread";
    EXPECT_TRUE(n.msgs.draft.quote_lines.empty());
    EXPECT_FALSE(n.msgs.draft.quote);
}

}  // namespace
}  // namespace qv
