// What a visit to a sub-board keeps and changes: the caller's SUBUSER.DAT
// record and this node's SUBSYS.CFG written when he leaves (also at the end
// of the call, for a door exit, and when he moves to another sub-board), the
// settings block swapped in and the Main board's put back (the virus scanner
// of SYSTEM.CFG kept throughout), a SUBUSER.DAT held by another node, the
// reload into the saved sub-board, and the new bulletins of a first visit.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <cstdlib>
#include <ctime>

#include "formats/sysexit.h"
#include "node/boards/menus.h"
#include "node/boards/subs.h"
#include "node/comm/display.h"
#include "node/core/call_cycle.h"
#include "node/boards/sysexit.h"
#include "node/users/userfile.h"
#include "platform/file.h"
#include "tests/subs/sub_fixture.h"

namespace qv::test {
namespace {

const SubSpec kGames{"GAMES", "Games"};
const SubSpec kChat{"CHAT", "Chat"};
constexpr int64_t kMinuteMs = 60000;
constexpr int64_t kTenMinutesMs = 10 * kMinuteMs;

time32 now() { return static_cast<time32>(plat::clock().now_ms() / 1000); }

// The caller joins sub-board `number` and answers no to the mail question.
void join(SubBoardTest& s, int number) {
    type_each(s.t, {std::to_string(number) + "\r", "n\r"});
    join_sub_board(s.t.n);
    ASSERT_EQ(s.t.n.call.on_main_board, 0);
    ASSERT_EQ(s.t.n.call.cur_subboard, number - 1);
    (void)s.t.output();
}

TEST_F(SubBoardTest, LeavingCountsTheVisitInBothRecords) {
    add_board(kGames);
    const BoardConfig written = config_of("GAMES");
    join(*this, 1);
    const time32 entered = +t.n.call.sub_user.first_call_time;
    t.clock.advance(kTenMinutesMs);
    leave_sub_board(t.n);
    t.expect_output("");

    SubUserRecord rec = sub_user_of("GAMES");
    EXPECT_EQ(+rec.calls, 1);
    EXPECT_EQ(+rec.last_call_time, now());
    EXPECT_EQ(+rec.first_call_time, entered);
    BoardConfig cfg = config_of("GAMES");
    EXPECT_EQ(+cfg.calls, 1u);
    EXPECT_EQ(+cfg.users, 1);
    EXPECT_EQ(slot_text(cfg.last_user), "TEST CALLER");
    EXPECT_EQ(slot_text(cfg.title), "Games");
    // The rest of the record is as it was read, the settings block included.
    EXPECT_EQ(std::memcmp(&cfg.settings, &written.settings, sizeof cfg.settings), 0);
    EXPECT_EQ(count_of(node_log(), "Exited sub-board\r\n"), 1u) << node_log();

    // A second visit finds the record; the users count stays.
    join(*this, 1);
    EXPECT_EQ(+t.n.call.sub_user.calls, 1);
    t.clock.advance(kMinuteMs);
    leave_sub_board(t.n);
    rec = sub_user_of("GAMES");
    EXPECT_EQ(+rec.calls, 2);
    EXPECT_EQ(+rec.last_call_time, now());
    EXPECT_EQ(t.dir.read("GAMES/SUBUSER.DAT").size(), sizeof(SubUserRecord));
    cfg = config_of("GAMES");
    EXPECT_EQ(+cfg.calls, 2u);
    EXPECT_EQ(+cfg.users, 1);
}

TEST_F(SubBoardTest, TheSettingsBlockIsSwappedAndRestored) {
    add_board(kGames);
    const BoardSettings main = t.n.board();
    t.dir.write("BBS/SCREENS/TITLE.ASC", "[\x0b" "A]");
    t.dir.write("GAMES/SCREENS/TITLE.ASC", "<\x0b" "A>");
    join(*this, 1);

    const BoardSettings& b = t.n.board();
    EXPECT_EQ(slot_text(b.sysop_name), "Gamesmaster");
    EXPECT_EQ(slot_text(b.startup_path), "C:\\GAMES\\");
    EXPECT_EQ(slot_text(b.menus_path), "C:\\GAMES\\MENUS\\");
    EXPECT_EQ(slot_text(b.screens_path), "C:\\GAMES\\SCREENS\\");
    EXPECT_EQ(slot_text(b.helps_path), "C:\\GAMES\\HELP\\");
    EXPECT_EQ(slot_text(b.bulletins_path), "C:\\GAMES\\BULLETIN\\");
    EXPECT_EQ(slot_text(b.messages_path), "C:\\GAMES\\MSGS\\");
    EXPECT_EQ(slot_text(b.scripts_path), "C:\\GAMES\\SCRIPTS\\");
    EXPECT_EQ(+b.colors[color_input], kSubInput);
    EXPECT_EQ(+b.colors[color_output], kSubOutput);
    EXPECT_EQ(+b.max_msg_lines, 50);
    EXPECT_EQ(slot_text(t.n.menus.records[menu_main].prompt), "%Command?");
    // The virus scanner stays SYSTEM.CFG's.
    EXPECT_EQ(t.n.scanner_cmd, kScanner);
    EXPECT_EQ(slot_text(b.virus_scanner), kScanner);
    // Ctrl-K A names the board inside it.
    showa(t.n, scr_screens, "TITLE");
    t.expect_output("\f<Games Conference >");

    // Something of the sub-board's made its directory current meanwhile.
    t.n.paths.set_current_dir(t.dir.path("GAMES"));
    leave_sub_board(t.n);
    EXPECT_EQ(std::memcmp(&t.n.board(), &main, sizeof main), 0);
    EXPECT_EQ(t.n.call.on_main_board, 1);
    EXPECT_EQ(t.n.paths.current_dir(), t.dir.path("BBS"));
    EXPECT_EQ(slot_text(t.n.menus.records[menu_main].prompt), "!15Command?");
    EXPECT_EQ(t.n.scanner_cmd, kScanner);
    showa(t.n, scr_screens, "TITLE");
    t.expect_output("\f[]");
}

TEST_F(SubBoardTest, MovingToAnotherSubBoardLeavesTheFirst) {
    add_board(kGames);
    add_board(kChat);
    join(*this, 1);
    join(*this, 2);
    EXPECT_EQ(slot_text(t.n.board().startup_path), "C:\\CHAT\\");
    EXPECT_EQ(t.n.term.cur_board_title, "Chat");
    EXPECT_EQ(+sub_user_of("GAMES").calls, 1);
    EXPECT_EQ(+config_of("GAMES").calls, 1u);
    EXPECT_EQ(slot_text(config_of("GAMES").last_user), "TEST CALLER");
    EXPECT_EQ(slot_text(sub_user_of("CHAT").name), "TEST CALLER");
    EXPECT_EQ(+config_of("CHAT").calls, 0u);
    const std::string log = node_log();
    EXPECT_LT(log.find("Entered Games"), log.find("Exited sub-board"));
    EXPECT_LT(log.find("Exited sub-board"), log.find("Entered Chat"));
    leave_sub_board(t.n);
    EXPECT_EQ(+sub_user_of("CHAT").calls, 1);
    EXPECT_EQ(+config_of("CHAT").calls, 1u);
    EXPECT_EQ(+sub_user_of("GAMES").calls, 1);
}

// Another node holds SUBUSER.DAT (an enrolment) for longer than the ten
// seconds of the open: the caller is in the sub-board without a record for
// this visit, sees nothing more of the entry, and nothing is written back.
TEST_F(SubBoardTest, ASubuserFileHeldElsewhereLeavesTheVisitWithoutARecord) {
    add_board(kGames);
    t.dir.write("GAMES/SCREENS/WELCOME1.ASC", "games welcome");
    SubUserRecord mine{};
    set_slot(mine.name, "TEST CALLER");
    mine.calls = 4;
    t.dir.write("GAMES/SUBUSER.DAT", bytes_of(mine));
    t.dir.write("GAMES/SUBUSER.IDX", bytes_of(name_hash("TEST CALLER")));
    plat::File other;
    ASSERT_EQ(plat::open_file(other, t.dir.path("GAMES/SUBUSER.DAT"), plat::Access::read_write,
                              plat::Share::deny_write),
              plat::IoErr::ok);
    type_each(t, {"1\r"});
    const int64_t before = t.clock.now_ms();
    join_sub_board(t.n);
    t.expect_output("\fsubs\r\nConference# to access, (Enter)=none? 1\r\r\n");
    EXPECT_GE(t.clock.now_ms() - before, 1000 + 10000);
    EXPECT_EQ(t.n.call.on_main_board, 0);
    EXPECT_EQ(slot_text(t.n.call.sub_user.name), "");
    other.close();
    leave_sub_board(t.n);
    EXPECT_EQ(t.dir.read("GAMES/SUBUSER.DAT"), bytes_of(mine));
    EXPECT_EQ(+config_of("GAMES").calls, 1u);
}

// The node exits for a door on a sub-board and is started again: the saved
// call goes back into the sub-board (no welcome, scripts or questions) and
// on to the door menu, and then the sub-board's own menu is shown.
TEST_F(SubBoardTest, TheReloadTakesTheCallerBackIntoTheSubBoard) {
    struct Case {
        const char* what;
        bool record_kept;   // SUBUSER.DAT still holds the caller's record
        int saved_board;    // the sub-board number saved
        std::string entry;  // what the caller sees of the way back
        bool inside;
    };
    const Case cases[] = {
        {"the caller's record is there", true, 1, "", true},
        // Made again, without newuser.osl.
        {"the caller's record is gone", false, 1,
         "\r\nCreating index, please wait...\r\nCreating User Record\r\nCreating index, please wait...", true},
        {"the sub-board is no longer listed", true, 2, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SubBoardTest s;
        s.SetUp();
        s.add_board(kGames);
        s.t.dir.write("GAMES/SCREENS/WELCOME1.ASC", "games welcome");
        s.t.dir.write("GAMES/SCRIPTS/newuser.osl", "main()\r\n{\r\n  printf(\"[newuser]\");\r\n}\r\n");
        s.t.dir.write("GAMES/SCRIPTS/login.osl", "main()\r\n{\r\n  printf(\"[login]\");\r\n}\r\n");
        join(s, 1);
        ASSERT_EQ(save_exit_state(s.t.n), 1);
        const SysExitFile saved = record_in<SysExitFile>(s.t.dir, "BBS/SYSEXIT.DAT");
        EXPECT_EQ(+saved.state.cur_subboard, 0);
        EXPECT_EQ(+s.sub_user_of("GAMES").calls, 1);
        EXPECT_EQ(s.t.n.call.on_main_board, 1);
        if (!c.record_kept) {
            std::remove(s.t.dir.path("GAMES/SUBUSER.DAT").c_str());
            std::remove(s.t.dir.path("GAMES/SUBUSER.IDX").c_str());
        }

        // The node started again.
        s.t.n.call.reload = 1;
        reload_exit_state(s.t.n);
        s.t.n.call.cur_subboard = static_cast<int16_t>(c.saved_board - 1);
        ASSERT_EQ(s.t.n.call.reload, 1);
        type_each(s.t, {"g\r", "y\r"});
        main_menu(s.t.n);
        const std::string menu =
            c.inside ? "\fGames main\r\nGames Conference Command?" : "\fmain\r\nCommand?";
        // The log-off question empties the transmit buffer, echo and all.
        // The door menu has no doors on this board.
        s.t.expect_output(c.entry + "\r\nNo doors available." + menu +
                          "\fLog off system (Enter)=yes? Y\r\fbye");
        EXPECT_EQ(s.t.n.call.on_main_board, c.inside ? 0 : 1);
        EXPECT_EQ(s.t.n.call.reload, 0);
        end_of_call(s.t.n);
        EXPECT_EQ(s.t.n.call.on_main_board, 1);
        EXPECT_EQ(+s.sub_user_of("GAMES").calls, c.inside ? (c.record_kept ? 2 : 1) : 1);
        EXPECT_EQ(+s.config_of("GAMES").calls, c.inside ? 2u : 1u);
    }
}

// The end of a call on a sub-board stores the visit and puts the Main board
// back before SYSTEM.CFG is written, so the file keeps the Main board's block.
TEST_F(SubBoardTest, TheEndOfACallOnASubBoardStoresTheVisitFirst) {
    add_board(kGames);
    t.dir.write("BBS/SYSTEM.CFG", bytes_of(t.n.cfg));
    join(*this, 1);
    end_of_call(t.n);
    EXPECT_EQ(t.n.call.on_main_board, 1);
    EXPECT_EQ(+sub_user_of("GAMES").calls, 1);
    EXPECT_EQ(+config_of("GAMES").calls, 1u);
    const SystemConfig cfg = record_in<SystemConfig>(t.dir, "BBS/SYSTEM.CFG");
    EXPECT_EQ(slot_text(cfg.main_board.startup_path), "C:\\BBS\\");
    EXPECT_EQ(slot_text(cfg.main_board.sysop_name), "SysOp");
    EXPECT_EQ(slot_text(cfg.main_board.virus_scanner), kScanner);
    EXPECT_EQ(+cfg.total_calls, 1u);
}

// On a first visit the reference of the new-bulletin check is the entry
// itself: of the sub-board's bulletins only those of the entry's minute or
// later are new; the Main board's are not looked at.
TEST_F(SubBoardTest, AFirstVisitOffersTheBulletinsOfTheEntrysMinute) {
    setenv("TZ", "UTC", 1);
    tzset();
    add_board(kGames);
    t.n.call.user.last_call_time = 0;  // on the Main board everything would be new
    t.dir.write("BBS/BULLETIN/BULLET1.ASC", "main one");
    t.dir.write("GAMES/BULLETIN/BULLET1.ASC", "games one");
    t.dir.write("GAMES/BULLETIN/BULLET2.ASC", "games two");
    const time_t entry = static_cast<time_t>(kTestStartMs / 1000 + 1);  // 12:00:01
    auto date = [&](const char* rel, time_t when) {
        const timeval tv[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(utimes(t.dir.path(rel).c_str(), tv), 0);
    };
    date("GAMES/BULLETIN/BULLET1.ASC", entry - 2);   // 11:59:59
    date("GAMES/BULLETIN/BULLET2.ASC", entry - 1);   // 12:00:00
    type_each(t, {"1\r", "y\r", "y\r", " "});
    join_sub_board(t.n);
    t.expect_output("\fsubs\r\nConference# to access, (Enter)=none? 1\r\r\n"
                    "\r\nCreating index, please wait...\r\nCreating User Record\r\nCreating index, please wait..."
                    "\f\fCheck for new mail and bulletins (Enter)=yes? Y\r"
                    "\f.\r\nNew bulletin(s) - # 2\r\nRead new bulletin(s) (Enter)=yes? Y\r"
                    "\fgames two\r\n\nLast new bulletin, any key to continue...");
    EXPECT_NE(node_log().find("Read bulletin #2\r\n"), std::string::npos) << node_log();
}

}  // namespace
}  // namespace qv::test
