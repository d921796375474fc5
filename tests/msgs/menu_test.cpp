// The message menu's commands and the comments to the SysOp from the main
// and files menus, through the menu loops: each command reaches its part,
// the prompt's "#" shows the current area, and the base is closed on the way
// out of every menu.
#include <gtest/gtest.h>

#include "node/boards/board_session.h"
#include "node/boards/menus.h"
#include "node/msgs/message_base.h"
#include "tests/menus/menu_fixtures.h"
#include "tests/msgs/msgs_fixtures.h"

namespace qv {
namespace {

using test::make_area;
using test::Msg;
using MsgBoard = test::MsgBoardOf<BoardSession>;

// The board's menus, with the area's title in the message menu's prompt.
void install_board(MsgBoard& b) {
    test::MenuSet menus = test::default_menus();
    menus[menu_message] = test::menu_record(test::kMessageKeys, test::kCallerLevel, "Messages (#) Command?");
    test::install_menus(b.t, menus);
    test::install_screens(b.t);
    b.set_areas({make_area("General"), make_area("Other")});
}

struct MessageMenu : ::testing::Test {
    MsgBoard b;
    BoardSession& n = b.t.n;
    void SetUp() override { install_board(b); }
};

TEST_F(MessageMenu, ThePromptShowsTheCurrentArea) {
    b.answers({"a\r", "2\r", "q\r"});
    message_menu(n);
    const std::string out = b.t.output();
    const size_t first = out.find("Messages (General) Command?A\r");
    ASSERT_NE(first, std::string::npos) << test::visible(out);
    EXPECT_NE(out.find("\r\nNew message area #, (Enter)=none? 2\r\r\n\fmsgs\r\nMessages (Other) Command?Q\r", first),
              std::string::npos)
        << test::visible(out);
    EXPECT_FALSE(n.msgs.open);
}

// Each command reaches the first words of its part.
TEST_F(MessageMenu, EveryCommandReachesItsPart) {
    b.post(0, Msg{});
    struct Case {
        const char* key;
        std::vector<std::string_view> then;  // what answers the part
        const char* shows;
    };
    const Case cases[] = {
        {"c\r", {"\r"}, "\fComment to SysOp (SysOp)\r\nSubject: "},
        {"k\r", {"\r"}, "\f\r\nMessage# to delete, (Enter)=none? "},
        {"e\r", {"q\r"}, "\f(U)ser list, (Q)uit\r\nMessage To: (Enter)=All? "},
        {"n\r", {}, "\r\nNo Message Areas selected for NewScan, go to NewScan config."},
        {"r\r", {"\r"}, "\r\n\n1 messages. Highest message read #1.\r\nRead: "},
        {"s\r", {"q\r"}, "\r\nScan: (N)ew (F)orward (R)everse (Q)uit ?"},
        {"z\r", {"\r"}, "\fMessage Areas: X = selected.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::vector<std::string_view> typed = {c.key};
        typed.insert(typed.end(), c.then.begin(), c.then.end());
        typed.push_back("q\r");
        int64_t at = b.t.clock.now_ms();
        for (std::string_view s : typed) b.t.type_at(at += MsgBoard::kStepMs, s);
        message_menu(n);
        const std::string out = b.t.output();
        EXPECT_NE(out.find(c.shows), std::string::npos) << test::visible(out);
        EXPECT_FALSE(n.msgs.open);
    }
}

// The main and files menus open the base for the comment and close it.
TEST(MessageMenuComments, FromTheMainAndFilesMenus) {
    struct Case {
        void (*menu)(BoardSession&);
        const char* subject;
    };
    const Case cases[] = {{main_menu, "From the main menu"}, {files_menu, "From the files menu"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject);
        MsgBoard b;
        install_board(b);
        BoardSession& n = b.t.n;
        // The main menu has no way back: the caller is lost at its prompt.
        b.answers({"c\r", std::string(c.subject) + "\r", "\r", "A fine board.\r", "\r", "s\r", "q\r"});
        b.t.line.hang_up_at(b.t.clock.now_ms() + 8 * MsgBoard::kStepMs);
        c.menu(n);
        const std::string out = b.t.output();
        EXPECT_NE(out.find("\fComment to SysOp (SysOp)\r\nSubject: " + std::string(c.subject)), std::string::npos)
            << test::visible(out);
        EXPECT_FALSE(n.msgs.open);
        const std::vector<MessageIndexEntry> idx = b.index(0);
        ASSERT_EQ(idx.size(), 1u);
        EXPECT_EQ(slot_text(idx.back().to), "SysOp");
        EXPECT_EQ(slot_text(idx.back().subject), c.subject);
        EXPECT_EQ(+b.user(2).msg_state.mail_bits[0], 1) << "the SysOp's new-mail bit";
    }
}

}  // namespace
}  // namespace qv
