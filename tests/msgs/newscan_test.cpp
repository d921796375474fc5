// The New Scan through the selected areas, its configuration screen, the
// mail check of the areas with new mail, and the notes of the sub-boards
// where mail waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "formats/board.h"
#include "node/msgs/message_base.h"
#include "node/msgs/newscan.h"
#include "tests/msgs/msgs_fixtures.h"

namespace qv {
namespace {

using test::ascii_header;
using test::ascii_text;
using test::make_area;
using test::Msg;
using test::MsgBoard;

const std::string kLast = "Last message in this Area.\r\n";

// An entry of the configuration list.
std::string entry(int k, std::string_view title, bool on) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2d: %-20s %c", k, std::string(title).c_str(), on ? 'X' : ' ');
    return buf;
}
const std::string kPrompt = "(A)gain (N)ext (H)elp (R)eply (Q)uit? ";

struct NewScan : ::testing::Test {
    MsgBoard b;
    MsgSession& n = b.t.n;
    void select(std::initializer_list<int> areas) {
        for (int a : areas) set_area_bit(n.call.user.msg_state.scan_bits, a, true);
    }
};

TEST_F(NewScan, NothingSelected) {
    b.open();
    new_scan(n);
    b.t.expect_output("\r\nNo Message Areas selected for NewScan, go to NewScan config.");
}

// Each selected area the caller may enter: its new messages, then the offer
// to write there; Q ends the scan.  The area the caller was in is current
// again afterwards.
TEST_F(NewScan, TheSelectedAreasInTurn) {
    b.set_areas({make_area("General"), make_area("Locked", area_standard | area_unrestricted, 50),
                 make_area("Third"), make_area("Fourth")});
    const Msg m1{.subject = "Old"}, m2{.subject = "New"};
    b.post(0, m1);
    b.post(0, m2);
    b.post(1, Msg{.subject = "Locked away"});
    select({0, 1, 2, 3});
    b.open();
    ASSERT_TRUE(select_area(n, 3));
    b.answers({"\r", "\r", "q\r"});
    new_scan(n);
    b.t.expect_output("\f" + ascii_header(2, 2, "General", m2) + ascii_text(m2) + kLast + kPrompt + "\r" +
                      "\r\nEnter message(s) in \"General\" now (Q)uit, (Enter)=no? \r" + "\r\n" +
                      "\r\nNo new messages in Third." +
                      "\r\nEnter message(s) in \"Third\" now (Q)uit, (Enter)=no? Q\r" + "\r\n");
    EXPECT_EQ(n.msgs.cur_area, 3);
    EXPECT_EQ(+n.msgs.state.high_read[0], 1);
}

TEST_F(NewScan, WritingFromTheNewScan) {
    select({0});
    b.open();
    b.answers({"y\r", "\r", "Hi all\r", "\r", "s\r", "\r"});
    new_scan(n);
    const std::string out = b.t.output();
    EXPECT_NE(out.find("\r\nNo new messages in General.\r\nEnter message(s) in \"General\" now (Q)uit, (Enter)=no? Y\r"
                       "\r\n\f(U)ser list, (Q)uit\r\nMessage To: (Enter)=All? "),
              std::string::npos)
        << test::visible(out);
    EXPECT_NE(out.find("Please wait.\r\n\r\nEnter more messages in \"General\",  (Enter)=no? \r\r\n"),
              std::string::npos)
        << test::visible(out);
    EXPECT_EQ(b.index(0).size(), 1u);
}

// A read-only area offers nothing to a caller below its sysop_security.
TEST_F(NewScan, ReadOnlyAreasOfferNothing) {
    b.set_areas({make_area("News", area_standard | area_read_only)});
    select({0});
    b.open();
    new_scan(n);
    b.t.expect_output("\r\nNo new messages in News.\r\n");
}

// ---- the configuration ---------------------------------------------------------

// With 7 areas: 1-3 on the left, 4-6 on the right, 7 below 6.
TEST_F(NewScan, TheConfigurationInTwoColumns) {
    std::vector<MessageArea> areas;
    for (int i = 1; i <= 7; ++i) areas.push_back(make_area("Area " + std::to_string(i)));
    b.set_areas(areas);
    select({3});
    b.open();
    b.answers({"3 5 12\r", "\r"});
    new_scan_config(n);
    auto area = [](int k, std::initializer_list<int> on) {
        return entry(k, "Area " + std::to_string(k), std::find(on.begin(), on.end(), k) != on.end());
    };
    auto screen = [&](std::initializer_list<int> on) {
        std::string s = "\fMessage Areas: X = selected.\r\n\r\n";
        for (int r = 1; r <= 3; ++r) s += area(r, on) + std::string(14, ' ') + area(r + 3, on) + "\r\n";
        s += std::string(40, ' ') + area(7, on) + "\r\n";
        return s + "\r\nEnter Area(s) to toggle. (Enter)=none? ";
    };
    // Area 4 was selected; 3 and 5 are flipped, 12 is no area.
    b.t.expect_output(screen({4}) + "3 5 12\r\r\n" + screen({3, 4, 5}) + "\r\r\n");
    EXPECT_TRUE(area_bit(n.msgs.state.scan_bits, 2));
    EXPECT_TRUE(area_bit(n.msgs.state.scan_bits, 3));
    EXPECT_TRUE(area_bit(n.msgs.state.scan_bits, 4));
    EXPECT_FALSE(area_bit(n.msgs.state.scan_bits, 6));
}

TEST_F(NewScan, TogglingOnlyWhatTheCallerMayEnter) {
    b.set_areas({make_area("One"), make_area("Two", area_standard | area_unrestricted, 50), make_area("Three")});
    b.open();
    struct Case {
        const char* typed;
        bool one, two, three;
    };
    // Input that starts with 0 flips nothing; numbers end at the first 0 or
    // at what is not a number; an area above the caller's level stays; the
    // cases go on from each other's selection.
    const Case cases[] = {
        {"0 1 3\r", false, false, false},
        {"1 2 3\r", true, false, true},
        {"3 0 1\r", true, false, false},
        {"1 x 3\r", false, false, false},
        // A number below 1 is a number all the same: ignored, not the end.
        {"-1 3\r", false, false, true},
        {"+1 9 3\r", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        b.answers({c.typed, "\r"});
        new_scan_config(n);
        b.t.output();
        EXPECT_EQ(area_bit(n.msgs.state.scan_bits, 0), c.one);
        EXPECT_EQ(area_bit(n.msgs.state.scan_bits, 1), c.two);
        EXPECT_EQ(area_bit(n.msgs.state.scan_bits, 2), c.three);
    }
}

TEST_F(NewScan, TheConfigurationWithAnsiPlacesTheColumns) {
    n.call.user.flags |= uf_ansi_mono;
    b.set_areas({make_area("One"), make_area("Two"), make_area("Three")});
    b.open();
    b.answers({"\r"});
    new_scan_config(n);
    b.t.expect_output("\033[2J\033[HMessage Areas: X = selected.\r\n" + std::string("\033[3;1H") +
                      entry(1, "One", false) + "\033[3;41H" + entry(2, "Two", false) + "\r\n" + "\033[4;41H" +
                      entry(3, "Three", false) + "\r\n" + "\r\nEnter Area(s) to toggle. (Enter)=none? \r\r\n");
}

// ---- the mail check ------------------------------------------------------------

struct MailCheck : NewScan {
    const Msg read_before{.to = test::kCallerName, .subject = "Seen", .flags = msg_received};
    const Msg unread{.to = test::kCallerName, .subject = "Unseen"};
    const Msg other{.to = "Jane Doe", .subject = "Not yours"};
    const Msg gone{.to = test::kCallerName, .subject = "Deleted", .flags = msg_deleted};
};

TEST_F(MailCheck, FindsTheUnreadMessagesToTheCaller) {
    b.post(0, read_before);
    b.post(0, unread);
    b.post(0, other);
    b.post(0, gone);
    set_area_bit(n.call.user.msg_state.mail_bits, 0, true);
    b.answers({"\r", "\r"});
    mail_check(n);
    b.t.expect_output("\fSearching, please wait." + std::string("\r\nArea - General  # 2  From: Jane Doe\r\n") +
                      "       Subj: Unseen\r\n" + "\r\nRead messages now (Enter)=yes? \r" + "\f" +
                      ascii_header(2, 4, "General", unread) + ascii_text(unread) +
                      "(A)gain (N)ext (H)elp (R)eply (D)elete (F)orward (Q)uit? \r");
    EXPECT_FALSE(n.msgs.open);
    // The bit is cleared, the message received, and the state is back in the
    // caller's record.
    EXPECT_EQ(+n.call.user.msg_state.mail_bits[0], 0);
    EXPECT_EQ(b.index(0)[1].msg_flags & msg_received, msg_received);
}

// The search starts at the highest message read: an unread message to the
// caller there is found, one below it is not.
TEST_F(MailCheck, StartsAtTheHighestMessageRead) {
    b.post(0, unread);
    b.post(0, Msg{.subject = "Between"});
    b.post(0, Msg{.to = test::kCallerName, .subject = "At the mark"});
    n.call.user.msg_state.high_read[0] = 2;
    set_area_bit(n.call.user.msg_state.mail_bits, 0, true);
    b.answers({"n\r"});
    mail_check(n);
    const std::string out = b.t.output();
    EXPECT_NE(out.find("# 3  From: Jane Doe\r\n       Subj: At the mark\r\n"), std::string::npos) << test::visible(out);
    EXPECT_EQ(out.find("Unseen"), std::string::npos);
}

// A message the caller has read is not told again when a later message sets
// the bit again; an area without the bit is not searched at all.
TEST_F(MailCheck, NothingNew) {
    b.set_areas({make_area("General"), make_area("Other")});
    b.post(0, read_before);
    b.post(1, unread);
    set_area_bit(n.call.user.msg_state.mail_bits, 0, true);
    mail_check(n);
    b.t.expect_output("\fSearching, please wait.\r\nNo new messages addressed to you on the Main Board.");
    EXPECT_EQ(+n.call.user.msg_state.mail_bits[0], 0);

    n.call.on_main_board = 0;
    mail_check(n);
    b.t.expect_output("\fSearching, please wait.\r\nNo new messages addressed to you.");
    n.call.on_main_board = 1;
}

TEST_F(MailCheck, WithoutAMessageBaseNothingHappens) {
    ASSERT_EQ(plat::remove_file(b.t.dir.path("BBS/MSGS/MSGCTRL.DAT")), plat::IoErr::ok);
    mail_check(n);
    EXPECT_EQ(b.t.output(), "");
}

// ---- mail waiting in the sub-boards ----------------------------------------------

struct MailWaiting : NewScan {
    std::vector<SubBoardRecord> boards;  // SUBS.DAT as the node loaded it

    // Sub-board `k` (1-based) in C:\SUB<k>\ with its title, and the caller's
    // record there with or without new mail.
    void sub_board(int k, const char* title, uint16_t min, bool caller_there, bool mail) {
        const std::string dir = "SUB" + std::to_string(k);
        SubBoardRecord r{};
        set_slot(r.startup_path, "C:\\" + dir + "\\");
        r.min_security = min;
        boards.push_back(r);
        BoardConfig bc{};
        set_slot(bc.title, title);
        b.t.dir.write(dir + "/NODE1/SUBSYS.CFG", std::string(reinterpret_cast<const char*>(&bc), sizeof bc));
        std::vector<SubUserRecord> users(2);
        set_slot(users[0].name, "Jane Doe");
        users[0].msg_state.mail_bits[3] = 1;
        set_slot(users[1].name, caller_there ? test::kCallerName : "Someone Else");
        if (mail) users[1].msg_state.mail_bits[24] = 0x80;
        b.t.dir.write(dir + "/SUBUSER.DAT", test::bytes_of(users));
        if (k % 2 == 0) {
            // The even boards have their index (one of them stale).
            std::vector<int32_t> idx = {name_hash("Jane Doe"), name_hash(slot_text(users[1].name))};
            if (k == 4) idx.pop_back();
            b.t.dir.write(dir + "/SUBUSER.IDX", test::bytes_of(idx));
        }
    }
};

TEST_F(MailWaiting, ANoteForEverySubBoardWithMail) {
    sub_board(1, "Chess Club", 0, true, true);
    sub_board(2, "Gardening", 0, true, true);
    sub_board(3, "Locked Room", 50, true, true);
    sub_board(4, "Stale Index", 0, true, true);
    sub_board(5, "Quiet", 0, true, false);
    sub_board(6, "Strangers", 0, false, true);
    b.answers({"\r"});
    mail_waiting(n, boards);
    b.t.expect_output("\r\n\r\nYou have mail waiting in the Chess Club Conference"
                      "\r\nYou have mail waiting in the Gardening Conference"
                      "\r\nYou have mail waiting in the Stale Index Conference"
                      "\r\nAny key to continue....");
    // The bits are left as they are.
    EXPECT_EQ(+test::records_of<SubUserRecord>(b.t.dir.read("SUB1/SUBUSER.DAT"))[1].msg_state.mail_bits[24], 0x80);
}

TEST_F(MailWaiting, NoNoteNoPause) {
    sub_board(1, "Quiet", 0, true, false);
    mail_waiting(n, boards);
    b.t.expect_output("\r\n");
    // SUBS.DAT not loaded: the call cycle passes no sub-boards.
    mail_waiting(n, {});
    b.t.expect_output("");
}

}  // namespace
}  // namespace qv
