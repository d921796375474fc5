// Scanning with marks and the marked reading that follows: the headers one
// by one, the mark question, the 500-entry list, marked messages in other
// areas, and what the scan counts as read.
#include <gtest/gtest.h>

#include "node/msgs/message_base.h"
#include "node/msgs/reading.h"
#include "tests/msgs/msgs_fixtures.h"

namespace qv {
namespace {

using test::ascii_header;
using test::ascii_text;
using test::make_area;
using test::Msg;
using test::MsgBoard;

const std::string kScanQ = "\r\nScan: (N)ew (F)orward (R)everse (Q)uit ?";
const std::string kMarkQ = "Mark this message, (Y/N/Quit) (Enter)=no? ";
const std::string kReadQ = "\r\nRead: (F)orward (R)everse (S)pecific (M)arked (H)elp (N)ew (Enter)=quit? ";
const std::string kMarkedPrompt = "(A)gain (N)ext (H)elp (R)eply (Q)uit? ";

struct Scanning : ::testing::Test {
    MsgBoard b;
    MsgSession& n = b.t.n;
    const Msg m1{.subject = "One"}, m2{.subject = "Two"}, m3{.subject = "Three", .next = 0};
    void SetUp() override {
        b.post(0, m1);
        b.post(0, m2);
        b.post(0, m3);
    }
};

TEST_F(Scanning, MarkedHeadersAreReadAfterwards) {
    b.open();
    b.answers({"f\r", "\r", "y\r", "\r", "m\r"});
    scan_messages(n);
    b.t.expect_output(kScanQ + "F\r" + "\r\nStart forward scan at msg# 1-3 (Enter)=1? \r" + "\f" +
                      ascii_header(1, 3, "General", m1) + kMarkQ + "Y\rY\r\n\n" +
                      ascii_header(2, 3, "General", m2) + kMarkQ + "\rN\r\n\n" +
                      ascii_header(3, 3, "General", m3) + kMarkQ + "M\rM\r\n\n");
    ASSERT_EQ(n.msgs.marked.size(), 2u);
    EXPECT_EQ(n.msgs.marked[0].msg, 0);
    EXPECT_EQ(n.msgs.marked[1].msg, 2);
    // The scan counted every header it showed as read.
    EXPECT_EQ(+n.msgs.state.high_read[0], 2);

    b.answers({"m\r", "\r", "\r", "\r"});
    read_messages(n);
    b.t.expect_output("\r\n\n3 messages. Highest message read #3." + kReadQ + "M\r" + "\f" +
                      ascii_header(1, 3, "General", m1) + ascii_text(m1) + kMarkedPrompt + "\r" + "\f" +
                      ascii_header(3, 3, "General", m3) + ascii_text(m3) + kMarkedPrompt + "\r" + kReadQ + "\r");
    EXPECT_TRUE(n.msgs.marked.empty()) << "read to its end, the list is emptied";
    b.answers({"m\r", "\r"});
    read_messages(n);
    EXPECT_NE(b.t.output().find("M\r\r\nNo messages marked for reading."), std::string::npos);
}

// Quitting marked reading keeps the list; what was shown is done.
TEST_F(Scanning, QuittingMarkedReadingKeepsTheRest) {
    b.open();
    n.msgs.marked = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    b.answers({"q\r"});
    read_marked(n);
    ASSERT_EQ(n.msgs.marked.size(), 3u);
    EXPECT_EQ(+n.msgs.marked[0].done, 1);
    EXPECT_EQ(+n.msgs.marked[1].done, 0);
    b.t.output();
    b.answers({"\r", "\r"});
    read_marked(n);
    const std::string out = b.t.output();
    EXPECT_EQ(out.find("Subj: One"), std::string::npos);
    EXPECT_NE(out.find("Subj: Two"), std::string::npos);
    EXPECT_NE(out.find("Subj: Three"), std::string::npos);
    EXPECT_TRUE(n.msgs.marked.empty());
}

// Marked messages of another area are shown there; the area the caller was
// in is current again afterwards.
TEST_F(Scanning, MarkedReadingVisitsOtherAreasAndComesBack) {
    b.set_areas({make_area("General"), make_area("Other")});
    const Msg elsewhere{.subject = "Elsewhere"};
    b.post(1, elsewhere);
    b.open();
    n.msgs.marked = {{0, 1, 0}};
    b.answers({"\r"});
    read_marked(n);
    b.t.expect_output("\f" + ascii_header(1, 1, "Other", elsewhere) + ascii_text(elsewhere) + kMarkedPrompt + "\r");
    EXPECT_EQ(n.msgs.cur_area, 0);
    EXPECT_EQ(n.term.cur_msg_area_name, "General");
    // Marked reading does not count as reading.
    EXPECT_EQ(+n.msgs.state.high_read[1], 0);
}

// A scan will not start with 499 or more messages marked, and the list
// never grows past 500.
TEST_F(Scanning, TheMarkedListHoldsFiveHundred) {
    b.open();
    n.msgs.marked.assign(499, MarkedMsg{0, 0, 1});
    scan_messages(n);
    b.t.expect_output("\r\n500 message limit");

    n.msgs.marked.assign(498, MarkedMsg{0, 0, 1});
    b.answers({"f\r", "\r", "y\r", "y\r", "y\r"});
    scan_messages(n);
    const std::string out = b.t.output();
    EXPECT_EQ(n.msgs.marked.size(), 500u);
    EXPECT_NE(out.find(ascii_header(3, 3, "General", m3) + kMarkQ + "Y\r\r\n500 message limit"), std::string::npos)
        << test::visible(out);
}

TEST_F(Scanning, NewAndInvalidStarts) {
    n.call.user.msg_state.high_read[0] = 2;
    b.open();
    b.answers({"n\r", "r\r", "7\r", "x\r", "q\r"});
    scan_messages(n);
    b.t.expect_output(kScanQ + "N\r" + "\r\nNo new messages in General." + kScanQ + "R\r" +
                      "\r\nStart reverse scan at msg# 1-3 (Enter)=3? 7\r" + " Invalid message number\r\n" +
                      kScanQ + "X\r" + kScanQ + "Q\r");
    EXPECT_TRUE(n.msgs.marked.empty());
}

TEST_F(Scanning, QuitAtTheMarkQuestion) {
    b.open();
    b.answers({"r\r", "\r", "q\r"});
    scan_messages(n);
    b.t.expect_output(kScanQ + "R\r" + "\r\nStart reverse scan at msg# 1-3 (Enter)=3? \r" + "\f" +
                      ascii_header(3, 3, "General", m3) + kMarkQ + "Q\r");
}

}  // namespace
}  // namespace qv
