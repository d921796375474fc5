// Reading messages as the caller sees it: the Read question and its modes,
// which messages are hidden, the highest message read, the received mark,
// the Specific search, thread walks, the area choice and the More prompt.
// What the caller receives is compared byte for byte (ASCII, line mode).
#include <gtest/gtest.h>

#include "node/msgs/message_base.h"
#include "node/msgs/msg_access.h"
#include "node/msgs/reading.h"
#include "tests/msgs/msgs_fixtures.h"

namespace qv {
namespace {

using test::ascii_header;
using test::ascii_text;
using test::make_area;
using test::Msg;
using test::MsgBoard;

const std::string kReadQ = "\r\nRead: (F)orward (R)everse (S)pecific (M)arked (H)elp (N)ew (Enter)=quit? ";
const std::string kLast = "Last message in this Area.\r\n";

// The per-message prompt of a caller who may reply.
std::string prompt(std::string_view thread = {}, bool del = false) {
    std::string s = "(A)gain (N)ext (H)elp (R)eply ";
    if (del) s += "(D)elete (F)orward ";
    return s + std::string(thread) + "(Q)uit? ";
}

std::string shown(unsigned number, unsigned count, const Msg& m, std::string_view marks = {}) {
    return "\f" + ascii_header(number, count, "General", m, marks) + ascii_text(m);
}

struct Reading : ::testing::Test {
    MsgBoard b;
    MsgSession& n = b.t.n;
};

TEST_F(Reading, ForwardFromTheFirstMessageToTheLast) {
    const Msg m1{.subject = "One"}, m2{.subject = "Two", .lines = {"Second text."}};
    b.post(0, m1);
    b.post(0, m2);
    b.open();
    b.answers({"f\r", "\r", "n\r", "\r", "\r"});
    read_messages(n);
    b.t.expect_output("\r\n\n2 messages. Highest message read #1." + kReadQ + "F\r" +
                      "\r\nStart forward read at msg# 1-2 (Enter)=1? \r" + shown(1, 2, m1) + prompt() +
                      "N\r" + shown(2, 2, m2) + kLast + prompt() + "\r" + kReadQ + "\r");
    EXPECT_EQ(+n.msgs.state.high_read[0], 1);
}

// Reverse reading from the newest message passes over one the caller may
// not see (private to others, or deleted) and goes on with the next older.
TEST(ReadingHidden, ReverseSkipsHiddenMessages) {
    const Msg m1{.subject = "One"}, m2{.subject = "Two"};
    const struct {
        const char* what;
        Msg hidden;
    } cases[] = {
        {"private", Msg{.to = "SysOp", .subject = "Secret", .flags = msg_private}},
        {"deleted", Msg{.subject = "Gone", .flags = msg_deleted}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MsgBoard b;
        b.post(0, m1);
        b.post(0, m2);
        b.post(0, c.hidden);
        b.open();
        b.answers({"r\r", "\r", "n\r", "q\r", "q\r"});
        read_messages(b.t.n);
        b.t.expect_output("\r\n\n3 messages. Highest message read #1." + kReadQ + "R\r" +
                          "\r\nStart reverse read at msg# 1-3 (Enter)=3? \r" + shown(2, 3, m2) + prompt() +
                          "N\r" + shown(1, 3, m1) + kLast + prompt() + "Q\r" + kReadQ + "Q\r");
        // Every message looked at counts as read, the hidden one too.
        EXPECT_EQ(+b.t.n.msgs.state.high_read[0], 2);
    }
}

// New messages in an area never visited start at message 2: message 1
// counts as read.
TEST_F(Reading, NewMessagesStartAfterTheHighestRead) {
    const Msg m1{.subject = "One"}, m2{.subject = "Two"}, m3{.subject = "Three"};
    b.post(0, m1);
    b.post(0, m2);
    b.post(0, m3);
    b.open();
    b.answers({"n\r", "\r", "\r", "n\r", "\r"});
    read_messages(n);
    b.t.expect_output("\r\n\n3 messages. Highest message read #1." + kReadQ + "N\r" + shown(2, 3, m2) + prompt() +
                      "\r" + shown(3, 3, m3) + kLast + prompt() + "\r" + kReadQ + "N\r" +
                      "\r\nNo new messages in General." + kReadQ + "\r");
}

TEST_F(Reading, AnEmptyAreaHasNothingToRead) {
    b.open();
    read_messages(n);
    b.t.expect_output("\r\nThere are no messages in this area.");
}

// Only a caller with the area's sysop_security is asked about deleted
// messages, and only he sees them, marked.
TEST_F(Reading, DeletedMessagesForTheAreasSysopOnly) {
    const Msg gone{.subject = "Gone", .flags = msg_deleted};
    b.post(0, gone);
    b.post(0, Msg{.subject = "Here"});
    b.open();
    b.answers({"f\r", "\r", "q\r", "\r"});
    read_messages(n);
    const std::string low = b.t.output();
    EXPECT_EQ(low.find("Display deleted messages"), std::string::npos);
    EXPECT_EQ(low.find("Gone"), std::string::npos);
    EXPECT_NE(low.find("Message #2 of 2"), std::string::npos);

    n.call.user.security_level = 100;
    b.answers({"f\r", "y\r", "\r", "q\r", "\r"});
    read_messages(n);
    const std::string high = b.t.output();
    const std::string header = "\f\r\nMessage #1 of 2  \"General\"  **DELETED**\r\n";
    EXPECT_NE(high.find("\r\nDisplay deleted messages (Enter)=yes? Y\r" +
                        std::string("\r\nStart forward read at msg# 1-2 (Enter)=1? \r") + header),
              std::string::npos)
        << test::visible(high);
    // The area's SysOp may delete (undelete) and forward it.
    EXPECT_NE(high.find(prompt({}, true)), std::string::npos);
}

// A message to the caller gets the received mark when he reads it whole;
// its header in a scan does not give it.
TEST_F(Reading, ReadingMarksAMessageReceived) {
    const Msg to_me{.to = test::kCallerName, .from = "Jane Doe", .subject = "For you"};
    b.post(0, to_me);
    b.open();
    b.answers({"f\r", "\r", "q\r"});
    scan_messages(n);
    b.t.output();
    EXPECT_EQ(b.index(0)[0].msg_flags & msg_received, 0);

    b.answers({"f\r", "\r", "a\r", "q\r", "\r"});
    read_messages(n);
    EXPECT_EQ(b.index(0)[0].msg_flags & msg_received, msg_received);
    const std::string out = b.t.output();
    // Shown again, the message carries the mark after the To name.
    const std::string marked = "From: Jane Doe\r\nTo  : TEST CALLER   **RECEIVED**\r\n";
    EXPECT_NE(out.find(marked), std::string::npos) << test::visible(out);
}

// **PRIVATE** and **RECEIVED** start in the same column whichever name is
// longer.
TEST_F(Reading, TheMarksStartInOneColumn) {
    const Msg shorter_from{.to = test::kCallerName, .from = "Jo", .subject = "A",
                           .flags = msg_private | msg_received};
    const Msg longer_from{.to = "Al", .from = test::kCallerName, .subject = "B",
                          .flags = msg_private | msg_received};
    b.post(0, shorter_from);
    b.post(0, longer_from);
    b.open();
    b.answers({"f\r", "\r", "n\r", "q\r", "\r"});
    read_messages(n);
    const std::string out = b.t.output();
    EXPECT_NE(out.find("From: Jo            **PRIVATE**\r\nTo  : TEST CALLER   **RECEIVED**\r\n"),
              std::string::npos)
        << test::visible(out);
    EXPECT_NE(out.find("From: TEST CALLER   **PRIVATE**\r\nTo  : Al            **RECEIVED**\r\n"),
              std::string::npos)
        << test::visible(out);
}

// The Specific search compares the whole field without case: a subject
// typed in lower case finds the one in capitals, not a longer one.
TEST_F(Reading, SpecificSubjectMatchesExactlyApartFromCase) {
    const Msg caps{.subject = "HELLO WORLD"}, longer{.subject = "Hello World again"},
        same{.subject = "hello world", .lines = {"Third."}};
    b.post(0, caps);
    b.post(0, longer);
    b.post(0, same);
    b.open();
    b.answers({"s\r", "s\r", "hello world\r", "\r", "q\r", "\r"});
    read_messages(n);
    b.t.expect_output("\r\n\n3 messages. Highest message read #1." + kReadQ + "S\r" +
                      "\r\nSpecific: (T)o,  (F)rom,  (S)ubject, (Enter)=none? S\r" +
                      "\r\nRead messages by Subj: (Enter)=none? hello world\r\r\n" + shown(1, 3, caps) + prompt() +
                      "\r" + shown(3, 3, same) + prompt() + "Q\r" + kReadQ + "\r");
}

// With hot keys the keys of the Read and Specific questions are echoed,
// upper-cased; the per-message prompt echoes nothing.
TEST_F(Reading, HotKeysEchoTheReadAndSpecificKeys) {
    n.call.user.flags |= uf_hotkeys;
    const Msg mine{.to = test::kCallerName, .subject = "Mine"};
    b.post(0, mine);
    b.open();
    b.answers({"s", "t", "\r", "q", "\r"});
    read_messages(n);
    b.t.expect_output("\r\n\n1 messages. Highest message read #1." + kReadQ + "S" +
                      "\r\nSpecific: (T)o,  (F)rom,  (S)ubject, (Enter)=none? T" +
                      "\r\nRead messages To: (Enter)=TEST CALLER? \r\r\n" +
                      shown(1, 1, mine) + prompt({}, true) + kReadQ + "\r");
}

TEST_F(Reading, SpecificToDefaultsToTheCaller) {
    const Msg mine{.to = test::kCallerName, .subject = "Mine"};
    b.post(0, Msg{.subject = "Not mine"});
    b.post(0, mine);
    b.open();
    b.answers({"s\r", "t\r", "\r", "\r", "\r"});
    read_messages(n);
    const std::string out = b.t.output();
    EXPECT_NE(out.find("\r\nRead messages To: (Enter)=TEST CALLER? \r\r\n\f"), std::string::npos)
        << test::visible(out);
    EXPECT_EQ(out.find("Not mine"), std::string::npos);
    EXPECT_NE(out.find("Subj: Mine"), std::string::npos);
    // Enter at the area's last message ends the search at once.
    EXPECT_EQ(out.find("End of specified messages."), std::string::npos);
}

TEST_F(Reading, SpecificWithoutAMatchReachesTheEnd) {
    b.post(0, Msg{});
    b.open();
    b.answers({"s\r", "f\r", "nobody\r", "\r"});
    read_messages(n);
    const std::string out = b.t.output();
    EXPECT_NE(out.find("\r\nRead messages From: (Enter)=TEST CALLER? nobody\r\r\n"
                       "\r\nEnd of specified messages.\r\n" + kReadQ),
              std::string::npos)
        << test::visible(out);
    EXPECT_EQ(n.msgs.cur_msg, 0);
}

// Thread 1 -> 3 -> 4.  + at message 4, the last of its thread, walks back.
TEST_F(Reading, PlusAtTheLastMessageOfAThreadWalksBackwards) {
    const Msg m1{.subject = "Start", .next = 2};
    const Msg m2{.subject = "Other"};
    const Msg m3{.subject = "Re: Start", .prev = 0, .next = 3};
    const Msg m4{.subject = "Re: Start", .prev = 2};
    b.post(0, m1);
    b.post(0, m2);
    b.post(0, m3);
    b.post(0, m4);
    b.open();
    b.answers({"r\r", "\r", "+\r", "\r", "\r", "q\r", "\r"});
    read_messages(n);
    const std::string thread_start =
        "(A)gain (H)elp (R)eply (+)Reverse (Q)uit thread, First message in this thread.\r\n(Enter)=quit? ";
    b.t.expect_output("\r\n\n4 messages. Highest message read #1." + kReadQ + "R\r" +
                      "\r\nStart reverse read at msg# 1-4 (Enter)=4? \r" +
                      shown(4, 4, m4, "#3 <- thread\r\n") + prompt("(-)Thread ") + "+\r" +
                      shown(3, 4, m3, "thread -> #4\r\n") + thread_start + "\r" +
                      // The walk ends; message 4 is shown again at the reading's prompt.
                      shown(4, 4, m4, "#3 <- thread\r\n") + prompt("(-)Thread ") + "\r" +
                      shown(3, 4, m3, "thread -> #4\r\n") + prompt("(+)Thread ") + "Q\r" + kReadQ + "\r");
}

TEST_F(Reading, AThreadWalkForwardToItsEnd) {
    const Msg m1{.subject = "Start", .next = 2};
    const Msg m2{.subject = "Other"};
    const Msg m3{.subject = "Re", .prev = 0, .next = 3};
    const Msg m4{.subject = "Re", .prev = 2};
    b.post(0, m1);
    b.post(0, m2);
    b.post(0, m3);
    b.post(0, m4);
    b.open();
    b.answers({"f\r", "\r", "+\r", "\r", "\r", "q\r", "\r"});
    read_messages(n);
    b.t.expect_output("\r\n\n4 messages. Highest message read #1." + kReadQ + "F\r" +
                      "\r\nStart forward read at msg# 1-4 (Enter)=1? \r" +
                      shown(1, 4, m1, "thread -> #3\r\n") + prompt("(+)Thread ") + "+\r" +
                      shown(3, 4, m3, "thread -> #4\r\n") + "(A)gain (H)elp (R)eply (Q)uit thread, (Enter)=next? " +
                      "\r" + shown(4, 4, m4, "#3 <- thread\r\n") +
                      "(A)gain (H)elp (R)eply (-)Reverse (Q)uit thread, Last message in this thread.\r\n"
                      "(Enter)=quit? \r" +
                      shown(1, 4, m1, "thread -> #3\r\n") + prompt("(+)Thread ") + "Q\r" + kReadQ + "\r");
    // The walk does not count as reading: only message 1 was read.
    EXPECT_EQ(+n.msgs.state.high_read[0], 0);
}

TEST_F(Reading, TheStartQuestionRefusesNumbersOutsideTheArea) {
    b.post(0, Msg{});
    b.post(0, Msg{});
    b.open();
    // The number is read with upper-case echo, which sends no CR LF.
    const struct {
        const char* typed;
        const char* echo;
    } cases[] = {{"3\r", "3\r"}, {"0\r", "0\r"}, {"x\r", "X\r"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        b.answers({"f\r", c.typed, "\r"});
        read_messages(n);
        const std::string out = b.t.output();
        // An invalid number ends the reading silently: the Read question again.
        EXPECT_NE(out.find("(Enter)=1? " + std::string(c.echo) + kReadQ), std::string::npos)
            << test::visible(out);
    }
    b.answers({"f\r", "2\r", "q\r", "\r"});
    read_messages(n);
    EXPECT_NE(b.t.output().find("Message #2 of 2"), std::string::npos);
}

TEST_F(Reading, ChoosingTheArea) {
    b.set_areas({make_area("General"), make_area("Locked", area_standard | area_unrestricted, 50),
                 make_area("Third")});
    b.t.dir.write("BBS/SCREENS/MSGS.ASC", "areas");
    b.open();
    b.answers({"9\r", "2\r", "3\r"});
    choose_area(n);
    b.t.expect_output("\fareas\r\nNew message area #, (Enter)=none? 9\r\r\n\r\nInput out of range!"
                      "\fareas\r\nNew message area #, (Enter)=none? 2\r\r\n"
                      "\r\nYou do not have access to that area!\r\n"
                      "\fareas\r\nNew message area #, (Enter)=none? 3\r\r\n");
    EXPECT_EQ(n.msgs.cur_area, 2);
    EXPECT_EQ(n.term.cur_msg_area_name, "Third");
    b.answers({"\r"});
    choose_area(n);
    EXPECT_EQ(n.msgs.cur_area, 2);
}

// With More prompts on, the text stops when the screen is full.
TEST_F(Reading, MorePromptInsideALongMessage) {
    n.call.user.flags |= uf_more;
    n.call.user.screen_lines = 12;
    Msg longm{.subject = "Long"};
    longm.lines.clear();
    for (int i = 1; i <= 10; ++i) longm.lines.push_back("Line " + std::to_string(i));
    b.post(0, longm);
    b.open();
    b.answers({"f\r", "\r", "n\r", "q\r", "\r"});
    read_messages(n);
    const std::string out = b.t.output();
    // The header counts 6 lines: after 5 text lines the screen of 12 is full.
    EXPECT_NE(out.find("Line 5\r\nMore (Enter)=yes? N\r\r\033[K\r\n"), std::string::npos)
        << test::visible(out);
    EXPECT_EQ(out.find("Line 6"), std::string::npos);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The mouse forms of the per-message prompt: buttons in the columns that
// clicks are mapped from, blanks where a button is not offered.
TEST(ReadingMouse, ThePerMessageButtons) {
    MsgBoard b;
    MsgSession& n = b.t.n;
    // A thread of messages 2-4 (links are followed only when they point
    // back at each other).
    b.post(0, Msg{.from = "Jane Doe"});
    b.post(0, Msg{.from = "Jane Doe", .next = 2});
    b.post(0, Msg{.from = test::kCallerName, .prev = 1, .next = 3});
    b.post(0, Msg{.from = "Jane Doe", .prev = 2});
    b.open();
    n.call.mouse_mode = 1;
    struct Case {
        int msg;
        bool read_only;
        const char* want;
    };
    const Case cases[] = {
        {2, false, "[ Again ] [ Next ] [ Reply ] [ Help ] [ Quit ] [ -  + ] [ Del ] [ Forward ] "},
        {3, false, "[ Again ] [ Next ] [ Reply ] [ Help ] [ Quit ] [ -    ]"},
        {3, true, "[ Again ] [ Next ]           [ Help ] [ Quit ] [ -    ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        n.msgs.areas[0].area_flags = c.read_only ? (area_standard | area_read_only) : (area_standard | area_unrestricted);
        ASSERT_TRUE(read_entry(n, c.msg));
        read_prompt(n);
        b.t.expect_output(c.want);
    }
    // Button columns of the clicks: Again 1-9, Next 11-18, Reply 20-28,
    // Help 30-37, Quit 39-46, - 48-51, + 52-55, Del 57-63, Forward 65-75.
    const std::string full = cases[0].want;
    EXPECT_EQ(full.substr(0, 9), "[ Again ]");
    EXPECT_EQ(full.substr(19, 9), "[ Reply ]");
    EXPECT_EQ(full.substr(47, 8), "[ -  + ]");
    EXPECT_EQ(full.substr(56, 7), "[ Del ]");
    EXPECT_EQ(full.substr(64, 11), "[ Forward ]");
    // Marked reading offers no thread buttons.
    n.msgs.areas[0].area_flags = area_standard | area_unrestricted;
    n.msgs.marked_reading = true;
    ASSERT_TRUE(read_entry(n, 2));
    read_prompt(n);
    b.t.expect_output("[ Again ] [ Next ] [ Reply ] [ Help ] [ Quit ]  [ Del ] [ Forward ] ");
}

// In mouse mode the start question offers the default to a click; a key
// begins the number.
TEST(ReadingMouse, TheStartQuestion) {
    MsgBoard b;
    MsgSession& n = b.t.n;
    b.post(0, Msg{});
    b.post(0, Msg{});
    b.open();
    n.call.mouse_mode = 1;
    n.call.user.flags |= uf_hotkeys;  // the mouse works with hot keys
    b.answers({"2", "\r"});
    EXPECT_EQ(start_question(n, kReverse, "read"), 1);
    b.t.expect_output("\r\nStart reverse read at msg# 1-2 (Right)=2? 2\r");
    // Enter, like a click, takes the default.
    b.answers({"\r"});
    EXPECT_EQ(start_question(n, kForward, "read"), 0);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Who sees a message: private ones their two parties and the area's SysOp,
// deleted ones only the area's SysOp who asked for them.
TEST(ReadingVisibility, PrivateAndDeletedMessages) {
    MsgBoard b;
    MsgSession& n = b.t.n;
    b.open();
    struct Case {
        const char* what;
        const char* to;
        const char* from;
        uint16_t flags;
        uint16_t level;
        bool show_deleted;
        bool visible;
    };
    const Case cases[] = {
        {"public", "All", "Jane Doe", 0, 10, false, true},
        {"private to another", "SysOp", "Jane Doe", msg_private, 10, false, false},
        {"private to the caller", "test caller", "Jane Doe", msg_private, 10, false, true},
        {"private from the caller", "SysOp", "Test Caller", msg_private, 10, false, true},
        {"private, the area's SysOp", "SysOp", "Jane Doe", msg_private, 100, false, true},
        {"deleted, the caller's own", "All", "TEST CALLER", msg_deleted, 10, true, false},
        {"deleted, SysOp not asking", "All", "Jane Doe", msg_deleted, 100, false, false},
        {"deleted, SysOp asking", "All", "Jane Doe", msg_deleted, 100, true, true},
        {"deleted and private, SysOp asking", "SysOp", "Jane Doe", msg_deleted | msg_private, 100, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessageIndexEntry e{};
        set_slot(e.to, c.to);
        set_slot(e.from, c.from);
        e.msg_flags = c.flags;
        n.call.user.security_level = c.level;
        n.msgs.show_deleted = c.show_deleted;
        EXPECT_EQ(message_visible(n, e), c.visible);
    }
}

}  // namespace
}  // namespace qv
