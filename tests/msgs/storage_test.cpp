// The message files: opening the base and choosing its first area, creating
// missing files, saving with thread links, dropping trailing empty lines,
// new-mail bits in the addressee's record, reading stored lines of every
// length, and writing flags back without losing another node's link.
#include <gtest/gtest.h>

#include "platform/record_io.h"
#include "node/msgs/message_base.h"
#include "platform/file.h"
#include "tests/msgs/msgs_fixtures.h"

namespace qv {
namespace {

using test::make_area;
using test::Msg;
using test::MsgBoard;

// Sets up the message being written as an editor leaves it.
void draft(MsgSession& n, std::string_view to, std::string_view subject, std::vector<std::string> lines,
           bool reply = false) {
    Draft& d = n.msgs.draft;
    d = Draft{};
    set_slot(d.to, to);
    set_slot(d.subject, subject);
    d.reply = reply;
    d.lines.assign(static_cast<size_t>(n.msgs.max_lines), TextLine{});
    for (const std::string& l : lines) set_slot(d.lines[d.line_count++].text, l);
}

struct Storage : ::testing::Test {
    MsgBoard b;
    MsgSession& n = b.t.n;
};

TEST_F(Storage, AMissingIndexShowsNoMessagesAndTheFirstSaveFillsIt) {
    b.open();
    EXPECT_EQ(n.msgs.cur_area, 0);
    EXPECT_EQ(n.msgs.msg_count, 0);
    EXPECT_TRUE(b.t.dir.exists("BBS/MSGS/MSG0.IDX"));
    EXPECT_TRUE(b.t.dir.exists("BBS/MSGS/MSGTEXT.DAT"));
    EXPECT_TRUE(n.msgs.open);
    EXPECT_EQ(n.term.cur_msg_area_name, "General");

    draft(n, "All", "First", {"Hello there.\r\n"});
    ASSERT_TRUE(save_message(n));
    b.t.expect_output("\f\r\nSaving message #1. Please wait.\r\n");
    ASSERT_EQ(b.index(0).size(), 1u);
    EXPECT_EQ(n.msgs.msg_count, 1);
    const MessageIndexEntry e = b.index(0)[0];
    EXPECT_EQ(slot_text(e.to), "All");
    EXPECT_EQ(slot_text(e.from), "TEST CALLER");
    EXPECT_EQ(slot_text(e.subject), "First");
    EXPECT_EQ(+e.written, static_cast<time32>(b.t.clock.now_ms() / 1000));
    EXPECT_EQ(+e.line_count, 1);
    EXPECT_EQ(+e.text_offset, 0);
    EXPECT_EQ(+e.msg_flags, 0);
    EXPECT_EQ(b.t.dir.read("BBS/MSGS/MSGTEXT.DAT"), "Hello there.\r\n");
    EXPECT_EQ(+n.call.user.posts, 1);
    EXPECT_NE(b.node_log().find(" Message entered :  #1 in General\r\n"), std::string::npos) << b.node_log();
}

TEST_F(Storage, WithoutMsgctrlTheBaseIsNotOpened) {
    b.t.dir.write("BBS/MSGS/MSGCTRL.DAT", "");
    ASSERT_TRUE(plat::remove_file(b.t.dir.path("BBS/MSGS/MSGCTRL.DAT")) == plat::IoErr::ok);
    const int64_t before = b.t.clock.now_ms();
    EXPECT_FALSE(open_message_base(n));
    EXPECT_FALSE(n.msgs.open);
    EXPECT_NE(b.errors().find("NODE# 1 Error Message data init. SysOp has been notified\r\n"), std::string::npos)
        << b.errors();
    // The error's own two seconds on the local screen, then two more.
    EXPECT_GE(b.t.clock.now_ms() - before, 4000);
}

// The first area selected for new-scan that the caller may enter, else the
// first he may enter at all; none at all leaves the base closed.
TEST_F(Storage, TheFirstAreaOnOpening) {
    b.set_areas({make_area("Locked", area_standard | area_unrestricted, 50), make_area("Open"),
                 make_area("Chosen"), make_area("Also chosen")});
    struct Case {
        std::vector<int> selected;
        int want;
    };
    const Case cases[] = {{{}, 1}, {{2, 3}, 2}, {{0, 3}, 3}, {{0}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        n.call.user.msg_state = MessageState{};
        for (int a : c.selected) set_area_bit(n.call.user.msg_state.scan_bits, a, true);
        ASSERT_TRUE(open_message_base(n));
        EXPECT_EQ(n.msgs.cur_area, c.want);
        close_message_base(n);
    }
    b.set_areas({make_area("Locked", area_standard | area_unrestricted, 50)});
    EXPECT_FALSE(open_message_base(n));
    EXPECT_FALSE(n.msgs.open);
}

TEST_F(Storage, ClosingGivesTheStateBackOnce) {
    b.post(0, Msg{});
    b.post(0, Msg{});
    b.open();
    note_read(n, 0, 1);
    close_message_base(n);
    EXPECT_EQ(+n.call.user.msg_state.high_read[0], 1);
    EXPECT_FALSE(n.msgs.open);
    EXPECT_EQ(n.term.cur_msg_area_name, "");
    // A second close (the menus close on every way out) changes nothing.
    n.call.user.msg_state.high_read[0] = 7;
    close_message_base(n);
    EXPECT_EQ(+n.call.user.msg_state.high_read[0], 7);
}

// Replies are added at the end of the thread; a reply to message 1 has no
// back link, since 0 means none.
TEST_F(Storage, RepliesAreLinkedAtTheEndOfTheThread) {
    b.post(0, Msg{});
    b.post(0, Msg{});
    b.open();
    struct Step {
        int answered;      // 0-based message answered
        int new_prev;      // thread_prev of the reply
    };
    // Reply to 1 (prev 0 = none), again to 1 (behind the first reply), to 2.
    const Step steps[] = {{0, 0}, {0, 2}, {1, 1}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.answered);
        n.msgs.cur_msg = s.answered;
        draft(n, "Jane Doe", "Re", {"Yes.\r\n"}, true);
        ASSERT_TRUE(save_message(n));
        EXPECT_EQ(n.msgs.cur_msg, s.answered) << "the caller stays where he was";
        EXPECT_FALSE(n.msgs.draft.reply);
        const MessageIndexEntry reply = b.index(0).back();
        EXPECT_EQ(+reply.thread_prev, s.new_prev);
        EXPECT_EQ(+reply.reply_to, s.answered);
    }
    const std::vector<MessageIndexEntry> idx = b.index(0);
    ASSERT_EQ(idx.size(), 5u);
    // Thread of message 1: 1 -> 3 -> 4; of message 2: 2 -> 5.
    EXPECT_EQ(+idx[0].thread_next, 2);
    EXPECT_EQ(+idx[2].thread_next, 3);
    EXPECT_EQ(+idx[3].thread_prev, 2);
    EXPECT_EQ(+idx[3].thread_next, 0);
    EXPECT_EQ(+idx[1].thread_next, 4);
    EXPECT_EQ(+idx[4].thread_prev, 1);
}

// The reply's entry is written before the link to it: when the entry
// cannot be written (a full disk; a node that dies between the two writes
// is the same), the thread keeps no link to the number the next message,
// of any thread, takes.
TEST_F(Storage, AReplyThatCannotBeAppendedLeavesNoLink) {
    b.post(0, Msg{});
    b.post(0, Msg{});
    b.open();
    n.msgs.cur_msg = 1;
    draft(n, "Jane Doe", "Re", {"Yes.\r\n"}, true);
    {
        plat::DiskSpace disk(0, "IDX");
        EXPECT_FALSE(save_message(n));
    }
    std::vector<MessageIndexEntry> idx = b.index(0);
    ASSERT_EQ(idx.size(), 2u);
    EXPECT_EQ(+idx[1].thread_next, 0) << "a link to a message that is not there";
    EXPECT_NE(b.errors().find("Error writing file - C:\\BBS\\MSGS\\MSG0.IDX"), std::string::npos) << b.errors();
    // The next message, of no thread, stays out of message 2's.
    draft(n, "All", "Other", {"Unrelated.\r\n"});
    ASSERT_TRUE(save_message(n));
    ASSERT_TRUE(read_entry(n, 1));
    EXPECT_EQ(+n.msgs.entry.thread_next, 0);
}

// A link whose target does not point back (left by a node that died between
// the two writes of a reply in an older save, which linked first) is not
// followed: the reader shows no thread, and the next reply to that message
// is linked right behind it, mending the thread.
TEST_F(Storage, ALinkWhoseTargetDoesNotPointBackIsNotFollowed) {
    b.post(0, Msg{});
    b.post(0, Msg{.next = 2});  // message 2 "links" to 3, which is no reply of it
    b.post(0, Msg{.subject = "Unrelated"});
    b.open();
    ASSERT_TRUE(read_entry(n, 1));
    EXPECT_EQ(+n.msgs.entry.thread_next, 0);
    ASSERT_TRUE(read_entry(n, 2));
    EXPECT_EQ(+n.msgs.entry.thread_prev, 0);
    n.msgs.cur_msg = 1;
    draft(n, "Jane Doe", "Re", {"Yes.\r\n"}, true);
    ASSERT_TRUE(save_message(n));
    const std::vector<MessageIndexEntry> idx = b.index(0);
    ASSERT_EQ(idx.size(), 4u);
    EXPECT_EQ(+idx[3].thread_prev, 1);
    EXPECT_EQ(+idx[1].thread_next, 3);
    EXPECT_EQ(+idx[2].thread_prev, 0);
    ASSERT_TRUE(read_entry(n, 1));
    EXPECT_EQ(+n.msgs.entry.thread_next, 3);
    ASSERT_TRUE(read_entry(n, 3));
    EXPECT_EQ(+n.msgs.entry.thread_prev, 1);
}

// A forwarded copy and a reply whose subject was changed are saved outside
// the thread.
TEST_F(Storage, AForwardIsNotLinked) {
    b.post(0, Msg{});
    b.open();
    draft(n, "Jane Doe", "Fwd", {"Copy.\r\n"}, true);
    n.msgs.draft.forward = true;
    ASSERT_TRUE(save_message(n));
    const std::vector<MessageIndexEntry> idx = b.index(0);
    EXPECT_EQ(+idx[0].thread_next, 0);
    EXPECT_EQ(+idx[1].thread_prev, 0);
}

TEST_F(Storage, TrailingEmptyLinesAreDropped) {
    struct Case {
        std::vector<std::string> lines;
        int stored;
        std::string text;
    };
    const Case cases[] = {
        {{"Text\r\n", "\r\n", "\r\n"}, 1, "Text\r\n"},
        {{"\r\n", "\r\n", "\r\n"}, 1, "\r\n"},                  // the first line always stays
        {{"a\r\n", "\r\n", "b\r\n", "\r\n"}, 3, "a\r\n\r\nb\r\n"},
        {{"a\r\n", "", "\r\n"}, 2, "a\r\n"},                    // a completely empty line ends the run
        {{}, 0, ""},                                            // no lines at all
    };
    b.open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        draft(n, "All", "Lines", c.lines);
        ASSERT_TRUE(save_message(n));
        const MessageIndexEntry e = b.index(0).back();
        EXPECT_EQ(+e.line_count, c.stored);
        const std::string all = b.t.dir.read("BBS/MSGS/MSGTEXT.DAT");
        EXPECT_EQ(all.substr(static_cast<size_t>(e.text_offset)), c.text);
    }
}

// The addressee's new-mail bit of the area, in his record on disk; "all" in
// any case and unknown names set none.
TEST_F(Storage, NewMailBitsInTheAddresseesRecord) {
    std::vector<MessageArea> areas;
    for (int i = 0; i < 12; ++i) areas.push_back(make_area("Area " + std::to_string(i + 1)));
    b.set_areas(areas);
    b.open();
    ASSERT_TRUE(select_area(n, 10));
    const std::string before = b.t.dir.read("COMMON/USERINFO.DAT");
    for (const char* to : {"all", "ALL", "Nobody Here"}) {
        draft(n, to, "x", {"x\r\n"});
        ASSERT_TRUE(save_message(n));
    }
    EXPECT_EQ(b.t.dir.read("COMMON/USERINFO.DAT"), before);
    draft(n, "jane doe", "For you", {"x\r\n"});
    ASSERT_TRUE(save_message(n));
    const UserRecord jane = b.user(1);
    EXPECT_EQ(+jane.msg_state.mail_bits[1], 1 << 2);  // area 10: byte 1, bit 2
    for (int i = 0; i < 25; ++i) {
        if (i == 1) continue;
        EXPECT_EQ(+jane.msg_state.mail_bits[i], 0) << i;
    }
    // Nothing else of the record changed.
    UserRecord was = test::records_of<UserRecord>(before).at(1);
    was.msg_state.mail_bits[1] = 1 << 2;
    EXPECT_EQ(std::memcmp(&was, &jane, sizeof was), 0);
}

TEST_F(Storage, DeletingSetsOnlyTheFlagAndKeepsAnotherNodesLink) {
    b.post(0, Msg{});
    b.post(0, Msg{.flags = msg_private});
    b.open();
    ASSERT_TRUE(read_entry(n, 1));
    n.msgs.cur_msg = 1;
    // Meanwhile another node links a reply behind message 2.
    std::vector<MessageIndexEntry> idx = b.index(0);
    idx[1].thread_next = 5;
    b.t.dir.write(MsgBoard::idx_name(0), test::bytes_of(idx));
    n.msgs.entry.msg_flags |= msg_deleted;
    update_entry(n);
    const MessageIndexEntry e = b.index(0)[1];
    EXPECT_EQ(+e.msg_flags, msg_private | msg_deleted);
    EXPECT_EQ(+e.thread_next, 5);
    EXPECT_EQ(+e.text_offset, +idx[1].text_offset);
    EXPECT_EQ(+e.line_count, 2);
}

// Stored lines come back one by one with their CR LF: the longest a node
// writes (a forwarding note of 81 bytes) whole, a longer one from elsewhere
// cut with a CR LF of its own, the last line of the file without a LF.
TEST_F(Storage, StoredLinesOfEveryLength) {
    const std::string note = std::string(79, 'n') + "\r\n";
    const std::string longer = std::string(100, 'x') + "\r\n";
    b.t.dir.write("BBS/MSGS/MSGTEXT.DAT", "short\r\n" + note + longer + "after\r\n" + "tail");
    b.open();
    ASSERT_TRUE(seek_text(n, 0));
    char line[kStoredLineMax + 1];
    const std::string want[] = {"short\r\n", note, std::string(79, 'x') + "\r\n", "after\r\n", "tail", ""};
    for (const std::string& w : want) {
        const int len = read_text_line(n, line);
        EXPECT_EQ(std::string(line), w);
        EXPECT_EQ(len, static_cast<int>(w.size()));
    }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// In a sub-board the addressee is one of its users: his new-mail bit is set
// in SUBUSER.DAT, and the post counts in both of the caller's records.
TEST(StorageSubBoard, NewMailInTheSubBoardsUserFile) {
    MsgBoard b;
    MsgSession& n = b.t.n;
    std::vector<SubUserRecord> users(2);
    set_slot(users[0].name, test::kCallerName);
    set_slot(users[1].name, "Jane Doe");
    b.t.dir.write("SUB1/SUBUSER.DAT", test::bytes_of(users));
    const std::vector<int32_t> idx = {name_hash(test::kCallerName), name_hash("Jane Doe")};
    b.t.dir.write("SUB1/SUBUSER.IDX", test::bytes_of(idx));
    b.t.dir.make_dir("SUB1/MSGS");
    b.t.dir.write("SUB1/MSGS/MSGCTRL.DAT", test::bytes_of(std::vector<MessageArea>{make_area("Sub area")}));
    n.call.on_main_board = 0;
    set_slot(n.board().startup_path, "C:\\SUB1\\");
    set_slot(n.board().messages_path, "C:\\SUB1\\MSGS\\");
    b.open();
    draft(n, "Jane Doe", "Hi", {"x\r\n"});
    ASSERT_TRUE(save_message(n));
    const std::vector<SubUserRecord> after = test::records_of<SubUserRecord>(b.t.dir.read("SUB1/SUBUSER.DAT"));
    EXPECT_EQ(+after[1].msg_state.mail_bits[0], 1);
    EXPECT_EQ(+after[0].msg_state.mail_bits[0], 0);
    EXPECT_EQ(+b.user(1).msg_state.mail_bits[0], 0) << "the Main board's record is not touched";
    EXPECT_EQ(+n.call.sub_user.posts, 1);
    EXPECT_EQ(+n.call.user.posts, 1);
    EXPECT_TRUE(b.t.dir.exists("SUB1/MSGS/MSG0.IDX"));
}

}  // namespace
}  // namespace qv
