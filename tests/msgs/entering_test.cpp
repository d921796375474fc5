// Writing messages: addressing a new message, comments to the SysOp, the
// privacy of each kind of area, read-only areas, subjects with control
// characters, replies in and out of the thread, forwarding, deleting from
// the prompt and from the menu, and the private toggle.
#include <gtest/gtest.h>

#include "node/msgs/entering.h"
#include "node/msgs/message_base.h"
#include "node/msgs/reading.h"
#include "platform/file.h"
#include "tests/msgs/msgs_fixtures.h"

namespace qv {
namespace {

using test::ascii_header;
using test::ascii_text;
using test::make_area;
using test::Msg;
using test::MsgBoard;

// The full prompt, for areas that take messages to everyone. A private-only area leaves out
// "(Enter)=All? ", so that test spells out its own text.
const std::string kAddress = "\f(U)ser list, (Q)uit\r\nMessage To: (Enter)=All? ";
// Tests look for this text being present as well as being absent, so a change of the wording here
// alone would let the checks for absence pass without meaning.
const std::string kPrivateQ = "Make this a private message (Enter)=no? ";
const std::string kCommands =
    "\r\nEditor Commands: (A)bort (C)ont. (D)elete (E)dit (L)ist (H)elp (S)ave ? ";

// The ruler line starts with three blanks and a bracket, four columns like the "01: " before a
// text line, so its 72 dashes stand exactly over the columns that can be typed in.
std::string editor_head(int lines = 100) {
    return "\r\n    Enter message text (" + std::to_string(lines) + " lines maximum/72 characters per line)." +
           "\r\n    Words will wrap automatically.  (Enter) on blank line for commands.\r\n" + "   [" +
           std::string(72, '-') + "]\r\n";
}

// Takes the number the caller sees, which starts at 1, while b.index() counts from 0: saving(3)
// belongs to idx[2].
std::string saving(int number) {
    return "\f\r\nSaving message #" + std::to_string(number) + ". Please wait.\r\n";
}

struct Entering : ::testing::Test {
    MsgBoard b;
    MsgSession& n = b.t.n;
};

TEST_F(Entering, ANewMessageToAUser) {
    b.open();
    // One answer for each question in turn: the addressee, the subject, Enter for "not private", a
    // text line, the blank line that opens the editor commands, and S to save. A question added or
    // dropped in new_message shifts all the answers behind it.
    b.answers({"jane doe\r", "Hi\r", "\r", "Hello Jane.\r", "\r", "s\r"});
    new_message(n);
    b.t.expect_output(kAddress + "jane doe\r\r\n" + "Subject: Hi\r\r\n" + "\f" + kPrivateQ + "\r" + "\r\n" +
                      editor_head() + "01: Hello Jane.\r\n" + "02: \r\n" + kCommands + "S\r" + "\r\n" +
                      saving(1));
    const std::vector<MessageIndexEntry> idx = b.index(0);
    ASSERT_EQ(idx.size(), 1u);
    EXPECT_EQ(slot_text(idx[0].to), "Jane Doe") << "the spelling of the user file";
    EXPECT_EQ(slot_text(idx[0].subject), "Hi");
    // The unary plus, here and below, hands EXPECT_EQ a plain promoted value instead of a
    // reference to the record's field.
    EXPECT_EQ(+idx[0].msg_flags, 0);
    EXPECT_EQ(b.text_of(idx[0]), "Hello Jane.\r\n");
    // Saving also marks the addressee's user record: user 1 is Jane Doe, and area 0 is the lowest
    // bit of the first byte, hence the value 1.
    EXPECT_EQ(+b.user(1).msg_state.mail_bits[0], 1);
}

TEST_F(Entering, AddresseesThatAreRefused) {
    struct Case {
        const char* typed;
        std::string told;
    };
    // The caller's own name is typed in small letters and still recognized, so the comparison
    // ignores case. Q ends the entry with no message at all.
    const Case cases[] = {
        {"test caller\r", "test caller\r\r\n\r\nYou cannot leave a message to yourself!"},
        {"Nobody\r", "Nobody\r\r\nNobody is not a User on this System!"},
        {"q\r", "q\r\r\n"},
        // Without the User List security a lone U is a name like any other.
        {"u\r", "u\r\r\nu is not a User on this System!"},
    };
    b.open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Only the addressee is answered, because a refusal has to end new_message before it asks
        // for a subject; a further prompt would show up in the compared output.
        b.answers({c.typed});
        new_message(n);
        b.t.expect_output(kAddress + c.told);
    }
    EXPECT_TRUE(b.index(0).empty());
}

// "sysop" is the board's SysOp; the message to "All" asks nothing about
// privacy.
TEST_F(Entering, SysopAndAll) {
    b.open();
    // The blank line comes at once, before any text, and S still saves: a message without text is
    // accepted.
    b.answers({"SYSOP\r", "To you\r", "\r", "\r", "s\r"});
    new_message(n);
    const std::string out = b.t.output();
    EXPECT_NE(out.find(kPrivateQ), std::string::npos);
    // One answer fewer than above: Enter picks "All", and with no privacy question the next
    // answers are the subject, the blank line and S.
    b.answers({"\r", "To all\r", "\r", "s\r"});
    new_message(n);
    const std::string to_all = b.t.output();
    EXPECT_EQ(to_all.find(kPrivateQ), std::string::npos) << test::visible(to_all);
    const std::vector<MessageIndexEntry> idx = b.index(0);
    ASSERT_EQ(idx.size(), 2u);
    EXPECT_EQ(slot_text(idx[0].to), "SysOp");
    EXPECT_EQ(slot_text(idx[1].to), "All");
    // User 2 is the SysOp, whose bit comes from the first message. The message to "All" sets no
    // bit for Jane Doe, user 1, although she may read it.
    EXPECT_EQ(+b.user(2).msg_state.mail_bits[0], 1);
    EXPECT_EQ(+b.user(1).msg_state.mail_bits[0], 0);
}

// Private-only areas take no "All" message and make every message private
// without asking; public-only areas ask nobody.
TEST_F(Entering, PrivateAndPublicOnlyAreas) {
    b.set_areas({make_area("Mail", area_standard | area_private_only),
                 make_area("Forum", area_standard | area_public_only)});
    b.open();
    // Where "All" is not offered, Enter at the prompt just ends the entry: no subject is asked.
    b.answers({"\r"});
    new_message(n);
    b.t.expect_output("\f(U)ser list, (Q)uit\r\nMessage To: \r\r\n");

    // No Enter for the privacy question stands between subject and text here; the area decides,
    // and the caller gets a notice in place of the question.
    b.answers({"jane doe\r", "Secret\r", "Psst.\r", "\r", "s\r"});
    new_message(n);
    b.t.expect_output("\f(U)ser list, (Q)uit\r\nMessage To: jane doe\r\r\nSubject: Secret\r\r\n\f"
                      "  This will be a private message to Jane Doe.\r\n" +
                      editor_head() + "01: Psst.\r\n02: \r\n" + kCommands + "S\r\r\n" + saving(1));
    EXPECT_EQ(+b.index(0)[0].msg_flags, msg_private);

    ASSERT_TRUE(select_area(n, 1));
    b.answers({"jane doe\r", "Open\r", "Hi.\r", "\r", "s\r"});
    new_message(n);
    const std::string out = b.t.output();
    // The bare word covers both the question and the notice about a private message, so neither
    // may appear.
    EXPECT_EQ(out.find("private"), std::string::npos) << test::visible(out);
    EXPECT_EQ(+b.index(1)[0].msg_flags, 0);
}

TEST_F(Entering, ReadOnlyAreasTakeMessagesFromTheirSysopOnly) {
    b.set_areas({make_area("News", area_standard | area_read_only)});
    b.open();
    // No answers are queued: the refusal has to come before the first prompt, for a new message
    // and for a comment to the SysOp alike.
    new_message(n);
    b.t.expect_output("\r\n\"News\" is a read only message board.");
    comment_to_sysop(n);
    b.t.expect_output("\r\n\"News\" is a read only message board.");
    // Level 100 makes the caller SysOp of the area, which lifts the read-only rule for him. The
    // deleting tests use the same level for this.
    n.call.user.security_level = 100;
    b.answers({"\r", "News\r", "\r", "s\r"});
    new_message(n);
    EXPECT_EQ(b.index(0).size(), 1u);
}

// Control characters never reach a subject (the line input does not type
// them); characters above 0x7E do and are refused.
TEST_F(Entering, SubjectsWithControlCodesAreRefused) {
    b.open();
    for (const char* subject : {"Caf\x82\r", "\xff\r"}) {
        SCOPED_TRACE(subject);
        b.answers({"\r", subject});
        new_message(n);
        const std::string out = b.t.output();
        EXPECT_NE(out.find("\r\nControl codes not allowed!"), std::string::npos) << test::visible(out);
        b.answers({subject});
        comment_to_sysop(n);
        b.t.expect_output("\fComment to SysOp (SysOp)\r\nSubject: " + std::string(subject) + "\r\n" +
                          "\r\nControl codes not allowed!");
    }
    EXPECT_TRUE(b.index(0).empty());
}

TEST_F(Entering, ACommentToTheSysop) {
    b.open();
    // The first answer is already the subject, as the addressee is fixed. The privacy question
    // still comes, and Enter declines it.
    b.answers({"Thanks\r", "\r", "Nice board.\r", "\r", "s\r"});
    comment_to_sysop(n);
    b.t.expect_output("\fComment to SysOp (SysOp)\r\nSubject: Thanks\r\r\n" + std::string("\f") + kPrivateQ +
                      "\r\r\n" + editor_head() + "01: Nice board.\r\n02: \r\n" + kCommands + "S\r\r\n" + saving(1));
    // at() throws when nothing was saved, so the test fails there instead of reading outside the
    // vector.
    const MessageIndexEntry e = b.index(0).at(0);
    EXPECT_EQ(slot_text(e.to), "SysOp");
    EXPECT_EQ(slot_text(e.subject), "Thanks");
}

// The messages directory is checked (for its free space) before anything
// is asked; the caller is told that no message can be saved.
TEST_F(Entering, WithoutTheMessagesDirectoryNothingIsWritten) {
    b.open();
    set_slot(n.board().messages_path, "C:\\BBS\\NOWHERE\\");
    new_message(n);
    EXPECT_EQ(b.t.output(), "\r\nSorry, the system cannot save messages now.\r\n");
    EXPECT_NE(b.errors().find("Error opening path - C:\\BBS\\NOWHERE\\\r\n"), std::string::npos) << b.errors();
}

// A disk with less room than the board asks for: the caller is told before
// he writes a word, and ERROR.LOG says why.
TEST_F(Entering, AFullDiskIsToldBeforeTheCallerWrites) {
    b.open();
    n.cfg.min_upload_space_k = 10;
    {
        plat::DiskSpace disk(9999, "MSGS");
        new_message(n);
    }
    EXPECT_EQ(b.t.output(), "\r\nSorry, the system cannot save messages now.\r\n");
    EXPECT_NE(b.errors().find("Error Not enough free disk space for uploads"), std::string::npos) << b.errors();
    EXPECT_TRUE(b.index(0).empty());
}

// An area of 65,535 messages (all that 16-bit numbers reach) takes no more:
// the caller is told before he writes, and at the save when it filled up
// while he wrote; no text is appended that no entry points at.
TEST_F(Entering, AFullAreaRefusesTheMessageAndSaysSo) {
    const std::string full(static_cast<size_t>(kMaxMessages) * sizeof(MessageIndexEntry), '\0');
    b.t.dir.write(MsgBoard::idx_name(0), full);
    b.open();
    EXPECT_EQ(n.msgs.msg_count, kMaxMessages);
    new_message(n);
    EXPECT_EQ(b.t.output(), "\r\nThis message area is full: the system cannot save messages in it.\r\n");
    EXPECT_NE(b.errors().find(" NODE# 1 Error Message area full: General\r\n"), std::string::npos) << b.errors();

    // Filled by another node while the caller wrote.
    b.t.dir.write(MsgBoard::idx_name(0), full.substr(sizeof(MessageIndexEntry)));
    close_message_base(n);
    b.open();
    Draft& d = n.msgs.draft;
    d = Draft{};
    set_slot(d.to, "All");
    set_slot(d.subject, "Late");
    d.lines.assign(3, TextLine{});
    set_slot(d.lines[0].text, "Text.\r\n");
    d.line_count = 1;
    b.t.dir.write(MsgBoard::idx_name(0), full);
    EXPECT_FALSE(save_message(n));
    EXPECT_NE(b.t.output().find("\r\nThis message area is full: the system cannot save messages in it.\r\n"),
              std::string::npos);
    EXPECT_EQ(b.t.dir.read("BBS/MSGS/MSGTEXT.DAT"), "") << "no orphan text";
    EXPECT_EQ(b.t.dir.read(MsgBoard::idx_name(0)).size(), full.size());
}

// An index longer than 16-bit numbers reach (written by another program) is
// counted as it is, not cut at 65535, and its last messages can be read.
TEST_F(Entering, ALargerIndexIsCountedWithoutWrapping) {
    std::vector<MessageIndexEntry> idx(70000);
    set_slot(idx.back().subject, "The last one");
    b.t.dir.write(MsgBoard::idx_name(0), test::bytes_of(idx));
    b.open();
    EXPECT_EQ(n.msgs.msg_count, 70000);
    ASSERT_TRUE(read_entry(n, 69999));
    EXPECT_EQ(slot_text(n.msgs.entry.subject), "The last one");
    EXPECT_TRUE(area_full(n));
}

// Net and Echo areas take any addressee.
TEST_F(Entering, NetAreasTakeAnyName) {
    b.set_areas({make_area("Net", area_net | area_unrestricted)});
    b.open();
    char name[kToLen + 1] = "Someone Far Away";
    // Three results are told apart in this test: 1 for a name taken as it stands, 0 for one
    // unknown in a local area, and -1 for one refused in a sub-board.
    EXPECT_EQ(check_addressee(n, name), 1);
    EXPECT_STREQ(name, "Someone Far Away");
    // The message base is closed and opened again after the areas are replaced, so that the next
    // check runs against the new area's flags.
    b.set_areas({make_area("Local")});
    close_message_base(n);
    b.open();
    EXPECT_EQ(check_addressee(n, name), 0);
    // In a sub-board the name must be one of its users.
    n.call.on_main_board = 0;
    set_slot(n.board().startup_path, "C:\\BBS\\");
    EXPECT_EQ(check_addressee(n, name), -1);
    n.call.on_main_board = 1;
}

// ---- at a message ------------------------------------------------------------

const std::string kReadQ = "\r\nRead: (F)orward (R)everse (S)pecific (M)arked (H)elp (N)ew (Enter)=quit? ";

// Starts each test with message 1 at index 0, from Jane Doe to "All". A message the test posts
// itself is therefore number 2, index 1. The board is not opened yet, so a test can still add
// messages or change settings first.
struct AtAMessage : Entering {
    const Msg original{.to = "All", .from = "Jane Doe", .subject = "Question", .lines = {"Why?"}};
    void SetUp() override { b.post(0, original); }
};

// Enter at the subject keeps the reply in the thread; a new subject makes a
// message of its own.
TEST_F(AtAMessage, RepliesInAndOutOfTheThread) {
    b.open();
    // The place in the area and the loaded entry are separate state: cur_msg is set by hand, and
    // read_entry() fills n.msgs.entry.
    n.msgs.cur_msg = 0;
    ASSERT_TRUE(read_entry(n, 0));
    b.answers({"\r", "Because.\r", "\r", "s\r"});
    reply(n);
    // A reply is private exactly when the answered message is: nothing is asked.
    b.t.expect_output("\r\nThis is a reply to msg# 1 from Jane Doe\r\nSubject: (Enter) = Question? \r\r\n" +
                      std::string("\f") + editor_head() + "01: Because.\r\n02: \r\n" +
                      kCommands + "S\r\r\n" + saving(2));
    // The first reply changed this entry on disk by linking it to message 2, so it is loaded
    // afresh before the second reply.
    ASSERT_TRUE(read_entry(n, 0));
    b.answers({"Other matter\r", "\r", "Hm.\r", "\r", "s\r"});
    reply(n);
    b.t.output();
    const std::vector<MessageIndexEntry> idx = b.index(0);
    ASSERT_EQ(idx.size(), 3u);
    EXPECT_EQ(+idx[0].thread_next, 1);
    EXPECT_EQ(slot_text(idx[1].subject), "Question");
    EXPECT_EQ(slot_text(idx[1].to), "Jane Doe");
    EXPECT_EQ(+idx[1].reply_to, 0);
    EXPECT_EQ(slot_text(idx[2].subject), "Other matter");
    EXPECT_EQ(+idx[2].thread_prev, 0);
    EXPECT_EQ(+idx[2].thread_next, 0);
    EXPECT_EQ(+idx[2].reply_to, 0);
    // The thread ends at message 2. Had the third message joined it, this link would be 2, its
    // index, instead of 0.
    EXPECT_EQ(+idx[1].thread_next, 0);
    EXPECT_FALSE(n.msgs.draft.reply);
}

TEST_F(AtAMessage, ARepliedPrivateMessageIsPrivateWithoutAsking) {
    b.post(0, Msg{.to = test::kCallerName, .subject = "Private", .flags = msg_private});
    b.open();
    n.msgs.cur_msg = 1;
    ASSERT_TRUE(read_entry(n, 1));
    b.answers({"\r", "Ok.\r", "\r", "s\r"});
    reply(n);
    const std::string out = b.t.output();
    // The question must be missing and the notice present: the reply takes its privacy from the
    // answered message, with no choice for the caller.
    EXPECT_EQ(out.find(kPrivateQ), std::string::npos);
    EXPECT_NE(out.find("  This will be a private message to Jane Doe.\r\n"), std::string::npos);
    EXPECT_EQ(+b.index(0)[2].msg_flags, msg_private);
}

TEST_F(AtAMessage, NobodyRepliesToHimself) {
    b.post(0, Msg{.from = test::kCallerName, .subject = "Mine"});
    b.open();
    n.msgs.cur_msg = 1;
    ASSERT_TRUE(read_entry(n, 1));
    // No answers are queued, as the refusal comes before the subject is asked.
    reply(n);
    b.t.expect_output("\r\nYou cannot leave a message to yourself!");
    EXPECT_EQ(b.index(0).size(), 2u);
}

// The copy lies in the current area, addressed to the new name, with the
// original's header lines behind "original...".
TEST_F(AtAMessage, ForwardingACopy) {
    b.post(0, Msg{.to = test::kCallerName, .from = "Jane Doe", .subject = "For you", .lines = {"Text."}});
    b.open();
    n.msgs.cur_msg = 1;
    ASSERT_TRUE(read_entry(n, 1));
    // In order: the new addressee, Enter for "not private", Enter for "yes, attach a note", the
    // note, and Y to delete the original.
    b.answers({"sysop\r", "\r", "\r", "Look at this.\r", "y\r"});
    forward(n);
    b.t.expect_output("\r\nForward to: (Enter)=abort? sysop\r\r\n" + kPrivateQ + "\r\r\n" +
                      "\r\nAttach a note to this message (Enter)=yes? \r" +
                      "\r\nEnter note, 80 chars max.\r\n:Look at this.\r\r\n" + saving(3) +
                      "\r\nDelete original message (Enter)=no? Y\r" + "\r\nMsg# 2 deleted.");
    const std::vector<MessageIndexEntry> idx = b.index(0);
    ASSERT_EQ(idx.size(), 3u);
    EXPECT_EQ(slot_text(idx[2].to), "SysOp");
    EXPECT_EQ(slot_text(idx[2].subject), "For you");
    EXPECT_EQ(+idx[2].thread_prev, 0);
    // The heading says "#2 of 2" although the copy becomes message 3: the count is the one from
    // before the copy was saved.
    EXPECT_EQ(b.text_of(idx[2]),
              "This message forwarded by TEST CALLER.\r\n"
              " \r\n"
              "original...Message #2 of 2  \"General\" \r\n"
              "original...Date: Mon Jan 5 2026 12:00:00\r\n"
              "original...From: Jane Doe\r\n"
              "original...To  : TEST CALLER\r\n"
              "original...Subj: For you\r\n"
              "\r\n"
              "Text.\r\n"
              " \r\n"
              "Note attached when forwarded by TEST CALLER :\r\n"
              "Look at this.\r\n");
    // Seven heading lines and an empty one make 8, the text adds 1, and the separator, the note's
    // title and the note add 3, so 12.
    EXPECT_EQ(+idx[2].line_count, 12);
    EXPECT_EQ(+idx[1].msg_flags, msg_deleted | 0);
    // Deleting the original as part of a forward is not logged.
    EXPECT_EQ(b.node_log().find("Message deleted"), std::string::npos);
}

// A copy longer than the text buffer keeps its heading, as much text as
// leaves room for the separator and a note, and the note.
TEST_F(AtAMessage, AForwardedCopyFitsTheBuffer) {
    n.board().max_msg_lines = 14;
    Msg longm{.to = test::kCallerName, .subject = "Long"};
    longm.lines.clear();
    for (int i = 0; i < 20; ++i) longm.lines.push_back("Line " + std::to_string(i));
    b.post(0, longm);
    b.open();
    n.msgs.cur_msg = 1;
    ASSERT_TRUE(read_entry(n, 1));
    // The last Enter answers the question about deleting the original with "no".
    b.answers({"jane doe\r", "\r", "\r", "Note.\r", "\r"});
    forward(n);
    const MessageIndexEntry copy = b.index(0).at(2);
    EXPECT_EQ(+copy.line_count, 14);
    const std::string text = b.text_of(copy);
    EXPECT_NE(text.find("Line 2\r\n \r\nNote attached when forwarded by TEST CALLER :\r\nNote.\r\n"),
              std::string::npos)
        << test::visible(text);
    EXPECT_EQ(text.find("Line 3"), std::string::npos);
}

TEST_F(AtAMessage, ForwardingToSomeoneUnknown) {
    b.open();
    ASSERT_TRUE(read_entry(n, 0));
    b.answers({"Nobody\r"});
    forward(n);
    // Forwarding words this refusal differently from a new message, with a small "user" and
    // "system" and no exclamation mark.
    b.t.expect_output("\r\nForward to: (Enter)=abort? Nobody\r\r\n\r\nNobody is not a user on this system");
    EXPECT_EQ(b.index(0).size(), 1u);
}

// From the reading prompt a message goes at once; by number from the menu
// its header is shown and the caller asked.
TEST_F(AtAMessage, DeletingFromThePromptAndFromTheMenu) {
    const Msg mine{.from = test::kCallerName, .subject = "Mine"};
    b.post(0, mine);
    b.open();
    // F reads forward, 2 picks the message to start at, D deletes it without a further question,
    // and Q leaves the prompt.
    b.answers({"f\r", "2\r", "d\r", "q\r"});
    read_messages(n);
    const std::string out = b.t.output();
    EXPECT_NE(out.find("(A)gain (N)ext (H)elp (R)eply (D)elete (F)orward (Q)uit? D\r\r\nMsg# 2 deleted."),
              std::string::npos)
        << test::visible(out);
    EXPECT_EQ(b.index(0)[1].msg_flags & msg_deleted, msg_deleted);
    EXPECT_NE(b.node_log().find(" Message deleted :  #2 in General\r\n"), std::string::npos) << b.node_log();

    b.post(0, Msg{.from = test::kCallerName, .subject = "Mine too"});
    // The third message was posted while the message base was open, so it is closed and opened
    // again before message 3 is asked for.
    close_message_base(n);
    b.open();
    b.answers({"3\r", "y\r"});
    // With false the call acts as the menu does: it asks for a number, shows the header and wants
    // a Y before deleting.
    delete_message(n, false);
    b.t.expect_output("\f\r\nMessage# to delete, (Enter)=none? 3\r\r\n" +
                      ascii_header(3, 3, "General", Msg{.from = test::kCallerName, .subject = "Mine too"}) +
                      "\r\nDelete this message (Enter)=no? Y\r" + "\r\nMsg# 3 deleted.");
    EXPECT_EQ(b.index(0)[2].msg_flags & msg_deleted, msg_deleted);
}

TEST_F(AtAMessage, DeletingOthersMessagesFromTheMenu) {
    b.open();
    b.answers({"1\r"});
    delete_message(n, false);
    b.t.expect_output("\f\r\nMessage# to delete, (Enter)=none? 1\r\r\n" + ascii_header(1, 1, "General", original) +
                      "\r\nYou do not have authorization to delete this message!");
    b.answers({"5\r"});
    delete_message(n, false);
    b.t.expect_output("\f\r\nMessage# to delete, (Enter)=none? 5\r\r\n\r\nEntry out of range!");
    // The area's SysOp may.
    n.call.user.security_level = 100;
    b.answers({"1\r", "y\r"});
    delete_message(n, false);
    EXPECT_EQ(b.index(0)[0].msg_flags & msg_deleted, msg_deleted);
    // Below the Delete-messages security nothing happens at all.
    n.gates.message_menu[3] = 200;
    b.t.output();
    delete_message(n, false);
    EXPECT_EQ(b.t.output(), "");
}

// The area's SysOp sees a deleted message at the prompt and D undeletes it.
TEST_F(AtAMessage, UndeletingForTheAreasSysop) {
    b.post(0, Msg{.subject = "Gone", .flags = msg_deleted});
    n.call.user.security_level = 100;
    b.open();
    b.answers({"f\r", "y\r", "2\r", "d\r", "q\r", "\r"});
    read_messages(n);
    EXPECT_NE(b.t.output().find("\r\nMsg# 2 undeleted."), std::string::npos);
    EXPECT_EQ(b.index(0)[1].msg_flags & msg_deleted, 0);
}

TEST_F(AtAMessage, ThePrivateToggle) {
    b.post(0, Msg{.from = test::kCallerName, .subject = "Mine"});
    b.open();
    ASSERT_TRUE(read_entry(n, 1));
    n.msgs.cur_msg = 1;
    toggle_private(n);
    // The index is read back after each toggle, so the change has to reach the file and not just
    // the loaded entry.
    EXPECT_EQ(+b.index(0)[1].msg_flags, msg_private);
    toggle_private(n);
    EXPECT_EQ(+b.index(0)[1].msg_flags, 0);
    EXPECT_EQ(b.t.output(), "");
    // Somebody else's message: nothing happens.
    ASSERT_TRUE(read_entry(n, 0));
    n.msgs.cur_msg = 0;
    toggle_private(n);
    EXPECT_EQ(+b.index(0)[0].msg_flags, 0);
    // A message in a thread never changes.
    n.msgs.entry.thread_next = 1;
    // The link was set only in the loaded entry, so that is what the check looks at. The message
    // is still Jane Doe's, yet the refusal is now spoken: the thread is checked before the silent
    // test for ownership.
    toggle_private(n);
    b.t.expect_output("\r\nMessage is in a thread, cannot change access.");
}

TEST_F(AtAMessage, ThePrivateToggleInRestrictedAreas) {
    b.set_areas({make_area("General", area_standard | area_public_only)});
    b.open();
    ASSERT_TRUE(read_entry(n, 0));
    // The loaded message is not the caller's own, and he is still told about the area: the kind of
    // area is checked before ownership too.
    toggle_private(n);
    b.t.expect_output("\r\nGeneral is a PUBLIC message board");
    b.set_areas({make_area("General", area_standard | area_private_only)});
    close_message_base(n);
    b.open();
    ASSERT_TRUE(read_entry(n, 0));
    toggle_private(n);
    b.t.expect_output("\r\nGeneral is a PRIVATE message board");
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Callers who chose the full-screen editor are asked about quoting when they
// reply; one without ANSI writes in the line editor.
TEST(EnteringFullScreen, AReplyAsksAboutQuotingAndWritesInTheLineEditor) {
    MsgBoard b;
    MsgSession& n = b.t.n;
    b.post(0, Msg{.subject = "Question", .lines = {"Why?"}});
    n.call.user.flags |= uf_fse;
    b.open();
    ASSERT_TRUE(read_entry(n, 0));
    b.answers({"\r", "\r", "Because.\r", "\r", "s\r"});
    reply(n);
    const std::string out = b.t.output();
    EXPECT_EQ(out.substr(0, 43), "\r\nQuote original message (Enter)=yes? \r\r\nTh") << test::visible(out);
    EXPECT_NE(out.find(editor_head() + "01: Because.\r\n"), std::string::npos) << test::visible(out);
    EXPECT_EQ(b.text_of(b.index(0).at(1)), "Because.\r\n");
    EXPECT_TRUE(n.msgs.draft.quote_lines.empty()) << "the quote buffer goes with the editor";
}

TEST(EnteringFullScreen, TheQuoteBufferHoldsTheAnsweredLines) {
    MsgBoard b;
    MsgSession& n = b.t.n;
    b.post(0, Msg{.lines = {"First line.", std::string(90, 'q')}});
    b.open();
    ASSERT_TRUE(read_entry(n, 0));
    n.msgs.draft.answered = n.msgs.entry;
    ASSERT_TRUE(load_quote_buffer(n));
    const std::vector<TextLine>& q = n.msgs.draft.quote_lines;
    ASSERT_EQ(q.size(), 2u);
    EXPECT_STREQ(q[0].text, "First line.");
    EXPECT_EQ(std::string(q[1].text), std::string(79, 'q')) << "a line longer than a stored one is cut";
}

}  // namespace
}  // namespace qv
