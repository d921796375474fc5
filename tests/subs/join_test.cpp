// Joining a sub-board from the main menu: the list and the number typed, the
// minimum security, the access password with its tries, the first visit
// (the caller's record created, the sub-board's newuser.osl, welcome screens
// and login.osl in that order) and later visits, returning to the Main
// board, and the failures.  What the caller receives is compared byte for
// byte.
#include <gtest/gtest.h>

#include "formats/board.h"
#include "node/boards/menus.h"
#include "node/boards/subs.h"
#include "node/comm/terminal.h"
#include "node/users/userfile.h"
#include "tests/subs/sub_fixture.h"

namespace qv::test {
namespace {

// The texts of the join, as an ASCII caller without hot keys gets them: a
// line typed is echoed, its Enter as CR, CR LF (a password as "*"s and CR LF).
const std::string kList = "\fsubs";
const std::string kAsk = "\r\nConference# to access, (Enter)=none? ";
const std::string kEnter = "\r\r\n";
const std::string kPasswordEnter = "\r\n";  // a password's Enter is not echoed
const std::string kIndexing = "\r\nCreating index, please wait...";
const std::string kCreating = "\r\nCreating User Record";
const std::string kMailQuestion = "\fCheck for new mail and bulletins (Enter)=yes? ";
const std::string kPassword = "\r\nEnter access password: ";
const std::string kBadPassword = "Invalid password!";

std::string join_typed(const std::string& number) { return kList + kAsk + number + kEnter; }

// A script printing `text`.
std::string script_printing(const char* text) {
    return std::string("main()\r\n{\r\n  printf(\"") + text + "\");\r\n}\r\n";
}

const SubSpec kGames{"GAMES", "Games"};

TEST_F(SubBoardTest, AFirstVisitCreatesTheRecordThenRunsNewuserWelcomeAndLogin) {
    add_board(kGames);
    t.dir.write("GAMES/SCRIPTS/newuser.osl", script_printing("[newuser]"));
    t.dir.write("GAMES/SCRIPTS/login.osl", script_printing("[login]"));
    t.dir.write("GAMES/SCREENS/WELCOME1.ASC", "games welcome");
    type_each(t, {"1\r", "n\r"});
    join_sub_board(t.n);
    // The sub-board's index is made for the lookup (there is no SUBUSER.DAT
    // yet), then again with the new record.
    t.expect_output(join_typed("1") + kIndexing + kCreating + kIndexing + "[newuser]" +
                    "\f\r\n(S)top, (P)ause, (A)bort." + "\fgames welcome" + "[login]" + kMailQuestion +
                    "N\r");

    EXPECT_EQ(t.n.call.on_main_board, 0);
    EXPECT_EQ(t.n.call.cur_subboard, 0);
    EXPECT_EQ(slot_text(t.n.board().startup_path), "C:\\GAMES\\");
    EXPECT_EQ(t.n.term.cur_board_title, "Games");

    const std::string data = t.dir.read("GAMES/SUBUSER.DAT");
    ASSERT_EQ(data.size(), sizeof(SubUserRecord));
    const SubUserRecord rec = sub_user_of("GAMES");
    EXPECT_EQ(slot_text(rec.name), "TEST CALLER");
    EXPECT_EQ(slot_text(rec.city_state), "Testville, TS");
    const time32 entered = static_cast<time32>(kTestStartMs / 1000 + 1);
    EXPECT_EQ(+rec.first_call_time, entered);
    EXPECT_EQ(+rec.last_call_time, entered);
    EXPECT_EQ(+rec.calls, 0);
    EXPECT_EQ(t.dir.read("GAMES/SUBUSER.IDX"), bytes_of(name_hash("TEST CALLER")));
    EXPECT_EQ(+t.n.subs.config.users, 1);
    EXPECT_NE(node_log().find("Entered Games sub-board.\r\n"), std::string::npos) << node_log();
}

TEST_F(SubBoardTest, ALaterVisitReadsTheCallersRecord) {
    add_board(kGames);
    t.dir.write("GAMES/SCRIPTS/newuser.osl", script_printing("[newuser]"));
    SubUserRecord other{}, mine{};
    set_slot(other.name, "Somebody Else");
    set_slot(mine.name, "Test Caller");
    mine.calls = 4;
    mine.posts = 7;
    mine.last_call_time = 12345;
    t.dir.write("GAMES/SUBUSER.DAT", bytes_of(other) + bytes_of(mine));
    type_each(t, {"1\r", "\r", " "});
    join_sub_board(t.n);
    // The index is made from the file for the lookup; nothing is created.
    // Enter says yes: the new-bulletin check follows (the mail check is to come).
    t.expect_output(join_typed("1") + kIndexing + "\f" + kMailQuestion + "\r" +
                    "\f\r\nNo new bulletins.\r\nAny key to continue....");
    EXPECT_EQ(t.n.call.on_main_board, 0);
    EXPECT_EQ(+t.n.call.sub_user.calls, 4);
    EXPECT_EQ(+t.n.call.sub_user.posts, 7);
    EXPECT_EQ(+t.n.call.sub_user.last_call_time, 12345);
    EXPECT_EQ(t.dir.read("GAMES/SUBUSER.DAT").size(), 2 * sizeof(SubUserRecord));
    EXPECT_EQ(+t.n.subs.config.users, 0);
}

// The access password: asked up to max_pw_tries times, compared with case;
// every wrong one is logged by the sub-board's number, never with the text.
TEST_F(SubBoardTest, TheAccessPassword) {
    struct Case {
        const char* what;
        std::vector<std::string_view> typed;   // after the number
        bool enters;
    };
    const Case cases[] = {
        {"right at once", {"Secret\r"}, true},
        {"right at the third try", {"wrong\r", "SECRET\r", "Secret\r"}, true},
        {"three wrong", {"wrong\r", "Wrong1\r", "x\r"}, false},
        {"differing only in case", {"secret\r", "SECRET\r", "sECRET\r"}, false},
        {"a blank too many", {"Secret \r", " Secret\r", "Secre\r"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SubBoardTest s;
        s.SetUp();
        s.add_board({"GAMES", "Games", 0, "Secret"});
        std::vector<std::string_view> typed = {"1\r"};
        typed.insert(typed.end(), c.typed.begin(), c.typed.end());
        typed.push_back(c.enters ? "n\r" : " ");  // the refusal waits to be read
        int64_t at = s.t.clock.now_ms();
        for (std::string_view e : typed) s.t.type_at(at += 1000, e);
        join_sub_board(s.t.n);

        std::string want = join_typed("1");
        int wrong = 0;
        for (std::string_view e : c.typed) {
            const size_t len = e.size() - 1;
            want += kPassword + std::string(len, '*') + kPasswordEnter;
            if (e.substr(0, len) == "Secret") break;
            want += kBadPassword;
            ++wrong;
        }
        if (c.enters) want += kIndexing + kCreating + kIndexing + "\f" + kMailQuestion + "N\r";
        else want += "\r\nAny key to continue....";
        s.t.expect_output(want);
        EXPECT_EQ(s.t.n.call.on_main_board, c.enters ? 0 : 1);
        const std::string log = s.node_log();
        EXPECT_EQ(count_of(log, " Invalid password :  sub-board #1\r\n"), static_cast<size_t>(wrong)) << log;
        for (std::string_view e : c.typed) {
            const std::string text(e.substr(0, e.size() - 1));
            if (text.size() > 1) {
                EXPECT_EQ(log.find(text), std::string::npos) << log;
            }
        }
    }
}

TEST_F(SubBoardTest, TheMinimumSecurity) {
    struct Case {
        uint16_t min_security;
        bool enters;
    };
    for (const Case& c : {Case{11, false}, Case{10, true}, Case{65535, false}}) {
        SCOPED_TRACE(c.min_security);
        SubBoardTest s;
        s.SetUp();
        s.add_board({"GAMES", "Games", c.min_security, ""});
        type_each(s.t, {"1\r", "n\r"});
        join_sub_board(s.t.n);
        // The refusal waits to be read before the menu clears the screen.
        if (c.enters)
            s.t.expect_output(join_typed("1") + kIndexing + kCreating + kIndexing + "\f" + kMailQuestion + "N\r");
        else
            s.t.expect_output(join_typed("1") + "You do not have access to that Conference.\r\nAny key to continue....");
        EXPECT_EQ(s.t.n.call.on_main_board, c.enters ? 0 : 1);
        EXPECT_EQ(s.t.dir.exists("GAMES/SUBUSER.DAT"), c.enters);
    }
}

TEST_F(SubBoardTest, ChoosingTheSubBoardTheCallerIsInAgain) {
    add_board(kGames);
    type_each(t, {"1\r", "n\r"});
    join_sub_board(t.n);
    (void)t.output();
    type_each(t, {"1\r"});
    const int64_t before = t.clock.now_ms();
    join_sub_board(t.n);
    t.expect_output(join_typed("1") + "\r\nYou are already there!");
    EXPECT_GE(t.clock.now_ms() - before, 1000 + 2000);
    EXPECT_EQ(t.n.call.on_main_board, 0);
    EXPECT_EQ(count_of(node_log(), "Entered Games sub-board."), 1u);
}

// A number outside the list, or no number at all, asks again; Enter ends.
TEST_F(SubBoardTest, ANumberOutsideTheListAsksAgain) {
    add_board(kGames);
    type_each(t, {"2\r", "0\r", "x\r", "-1\r", "\r"});
    join_sub_board(t.n);
    t.expect_output(kList + kAsk + "2" + kEnter + kAsk + "0" + kEnter + kAsk + "x" + kEnter + kAsk + "-1" +
                    kEnter + kAsk + kEnter);
    EXPECT_EQ(t.n.call.on_main_board, 1);
}

TEST_F(SubBoardTest, WithoutSubBoardsThereIsNothingToJoin) {
    struct Case {
        const char* what;
        bool file;
    };
    for (const Case& c : {Case{"no SUBS.DAT", false}, Case{"an empty SUBS.DAT", true}}) {
        SCOPED_TRACE(c.what);
        SubBoardTest s;
        s.SetUp();
        if (c.file) s.t.dir.write("BBS/SUBS.DAT", "");
        load_subs(s.t.n);
        const int64_t before = s.t.clock.now_ms();
        join_sub_board(s.t.n);
        s.t.expect_output("No Conferences available.");
        EXPECT_EQ(s.t.clock.now_ms() - before, 2000);
        EXPECT_EQ(s.t.n.call.on_main_board, 1);
    }
}

// Joining from the main menu and returning: inside the sub-board its own
// menus are shown, the prompt naming the board; returning on the Main board
// does nothing.
TEST_F(SubBoardTest, JoinAndReturnFromTheMainMenu) {
    add_board(kGames);
    type_each(t, {"w\r", "j\r", "1\r", "n\r", "w\r", "w\r", "g\r", "y\r"});
    main_menu(t.n);
    const std::string main = "\fmain\r\nCommand?";
    const std::string games = "\fGames main\r\nGames Conference Command?";
    t.expect_output(main + "W\r" + main + "J\r" + join_typed("1") + kIndexing + kCreating + kIndexing + "\f" +
                    kMailQuestion + "N\r" + games + "W\r" + main + "W\r" + main +
                    "\fLog off system (Enter)=yes? Y\r\fbye");
    EXPECT_EQ(t.n.call.on_main_board, 1);
    EXPECT_EQ(count_of(node_log(), "Exited sub-board\r\n"), 1u) << node_log();
    EXPECT_EQ(+sub_user_of("GAMES").calls, 1);
}

TEST_F(SubBoardTest, ASubBoardWithoutThisNodesCopyOfSubsysCfgIsNotEntered) {
    add_board(kGames);
    std::remove(t.dir.path("GAMES/NODE1/SUBSYS.CFG").c_str());
    type_each(t, {"1\r"});
    join_sub_board(t.n);
    t.expect_output(join_typed("1"));
    EXPECT_EQ(t.n.call.on_main_board, 1);
    EXPECT_EQ(slot_text(t.n.board().startup_path), "C:\\BBS\\");
    EXPECT_EQ(slot_text(t.n.menus.records[menu_main].prompt), "!15Command?");
    EXPECT_NE(error_log().find("Error opening file - C:\\GAMES\\NODE1\\SUBSYS.CFG"), std::string::npos) << error_log();
    EXPECT_FALSE(t.dir.exists("GAMES/SUBUSER.DAT"));
}

// A sub-board whose MENUS.DAT is cut short cannot be used: the board change
// fails, and the caller stays on the Main board with its menus.
TEST_F(SubBoardTest, ASubBoardWithACutMenusDatIsNotEntered) {
    add_board(kGames);
    t.dir.write("GAMES/MENUS.DAT", t.dir.read("GAMES/MENUS.DAT").substr(0, 300));
    type_each(t, {"1\r"});
    join_sub_board(t.n);
    EXPECT_EQ(t.n.call.on_main_board, 1);
    EXPECT_EQ(slot_text(t.n.board().startup_path), "C:\\BBS\\");
    EXPECT_EQ(slot_text(t.n.menus.records[menu_main].prompt), "!15Command?");
    EXPECT_NE(error_log().find("Error opening file - C:\\GAMES\\MENUS.DAT (300 of its 717 bytes)"),
              std::string::npos)
        << error_log();
}

// The sub-board's colors are the board's from the moment it is entered.
TEST_F(SubBoardTest, AnAnsiCallerSeesTheSubBoardsColors) {
    add_board(kGames);
    t.n.call.graphics = gfx_ansi_color;
    t.n.call.user.flags = uf_ansi_color;
    t.dir.write("BBS/SCREENS/SUBS.ANS", "subs");
    type_each(t, {"1\r", "n\r"});
    join_sub_board(t.n);
    const std::string got = t.output();
    // The list prompt in the Main board's output color (11), the question in
    // the sub-board's (10).
    EXPECT_NE(got.find("\033[1;36;40m\r\nConference# to access"), std::string::npos) << visible(got);
    EXPECT_NE(got.find("\033[1;32;40mCheck for new mail and bulletins"), std::string::npos) << visible(got);
}

TEST_F(SubBoardTest, WithTheRemoteMouseTheListIsTheMouseScreen) {
    add_board(kGames);
    t.n.call.mouse_mode = 1;
    t.n.call.user.flags = uf_hotkeys;  // the mouse works with hot keys
    t.dir.write("BBS/SCREENS/M_SUBS.ASC", "click a conference");
    type_each(t, {"x", "q"});
    join_sub_board(t.n);
    // A key that chooses nothing shows the list again; Q leaves it.
    const std::string screen = "\fclick a conference\r\n\nMove cursor to Selection and click a button";
    t.expect_output(screen + screen);
    EXPECT_EQ(t.n.call.on_main_board, 1);
}

}  // namespace
}  // namespace qv::test
