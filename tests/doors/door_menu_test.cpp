// The door menu on a fake line under the manual clock: the list and its
// prompt, the door hours, security, the "$n" exit with the saved call, and
// the reload that brings the caller back into the door menu.
#include <gtest/gtest.h>

#include <string>

#include "formats/sysexit.h"
#include "node/boards/doors.h"
#include "node/boards/menus.h"
#include "node/core/node.h"
#include "node/boards/sysexit.h"
#include "platform/clock.h"
#include "tests/doors/door_fixtures.h"
#include "tests/menus/menu_fixtures.h"
#include "tests/support/support.h"
#include "tests/support/test_node.h"

namespace qv::test {
namespace {

const std::string kPrompt = "\r\n\nDoors: Open#, (L)ist, (Enter)=none? ";

// Two doors, the second one ending the node with ERRORLEVEL 5; the list
// screen says LIST.
void two_doors(TestNode& t, uint16_t first_security = 10) {
    install_doors(t, {door("Greeter", "C:\\BBS\\", "greet.sh", "", first_security),
                      door("Outside", "C:\\BBS\\", "$5")});
    t.dir.write("BBS/SCREENS/DOORS.ASC", "LIST");
}

// What the caller gets of the list screen: a display starts on a clear screen.
const std::string kList = "\fLIST";

std::string node_log(TestNode& t) { return t.dir.read("BBS/NODE.LOG"); }

TEST(DoorMenu, NoDoorsAvailable) {
    for (bool empty_file : {false, true}) {
        SCOPED_TRACE(empty_file);
        TestNode t;
        if (empty_file) t.dir.write("BBS/DOORCTRL.DAT", "");
        const int64_t before = t.clock.now_ms();
        door_menu(t.n);
        t.expect_output("\r\nNo doors available.");
        EXPECT_GE(t.clock.now_ms() - before, 1000);
    }
}

// L shows the list again; a number that is no door, or no number, asks
// again; Q (or Enter) leaves.
TEST(DoorMenu, TheListAndThePrompt) {
    TestNode t;
    two_doors(t);
    type_each(t, {"l\r", "9\r", "0\r", "x\r", "q\r"});
    door_menu(t.n);
    t.expect_output(kList + kPrompt + "L\r" + kList + kPrompt + "9\r" + kPrompt + "0\r" + kPrompt + "X\r" +
                    kPrompt + "Q\r");

    type_each(t, {"\r"});
    door_menu(t.n);
    t.expect_output(kList + kPrompt + "\r");
}

// The prompt in the board's output color, the caller's typing in its input color.
TEST(DoorMenu, ThePromptInTheBoardsColors) {
    TestNode t;
    two_doors(t);
    t.n.call.user.flags = uf_ansi_color;
    t.n.call.graphics = gfx_ansi_color;
    type_each(t, {"q\r"});
    door_menu(t.n);
    const std::string got = t.output();
    EXPECT_NE(got.find("\x1b[1;36;40m" + kPrompt + "\x1b[0;37;40m\x1b[1;37;40mQ\r"), std::string::npos)
        << visible(got);
}

TEST(DoorMenu, ACallerBelowTheDoorsSecurityIsToldNothing) {
    TestNode t;
    two_doors(t, 50);
    type_each(t, {"1\r", "q\r"});
    door_menu(t.n);
    // The screen is cleared after the door as after any door.
    t.expect_output(kList + kPrompt + "1\r" + "\f" + kPrompt + "Q\r");
    EXPECT_EQ(node_log(t).find("Door opened"), std::string::npos);
}

TEST(DoorMenu, OutsideTheDoorHours) {
    TestNode t;
    two_doors(t);
    const int hour = plat::local_tm(t.clock.now()).tm_hour;
    char window[16];
    std::snprintf(window, sizeof window, "%02d:00-%02d:59", (hour + 2) % 24, (hour + 2) % 24);
    set_slot(t.n.board().door_hours, window);
    // The refusal is read before the menu clears the screen.
    type_each(t, {" "});
    door_menu(t.n);
    t.expect_output(std::string("\r\nDoor access hours are ") + window + "\r\nAny key to continue....");

    // The SysOp's exemption passes.
    t.n.call.user.flags = uf_exempt;
    type_each(t, {"q\r"});
    door_menu(t.n);
    t.expect_output(kList + kPrompt + "Q\r");
}

TEST(DoorMenu, ARecordOutOfRange) {
    TestNode t;
    two_doors(t);
    open_door(t.n, 3);
    t.expect_output("\r\nEntry out of range!");
    DoorRecord d{};
    EXPECT_EQ(read_door(t.n, -1, d), 0);
    EXPECT_EQ(read_door(t.n, 1, d), 1);
    EXPECT_EQ(slot_text(d.program), "$5");
}

// On a sub-board the doors are the node's own below its startup path.
TEST(DoorMenu, ASubBoardsDoorsAreThisNodes) {
    TestNode t;
    t.n.call.node_num = 4;
    EXPECT_EQ(doorctrl_path(t.n), "C:\\BBS\\DOORCTRL.DAT");
    t.n.call.on_main_board = 0;
    EXPECT_EQ(doorctrl_path(t.n), "C:\\BBS\\NODE4\\DOORCTRL.DAT");
    install_doors(t, {door("A", "C:\\BBS\\", "$6")}, "BBS/NODE4/DOORCTRL.DAT");
    EXPECT_EQ(door_count(t.n), 1);
}

// "$5": the call is saved, the exit logged, and the node ends with 5.
TEST(DoorMenu, AnExitDoorSavesTheCallAndEndsTheNode) {
    TestNode t;
    two_doors(t);
    t.n.call.time.logon_time = t.clock.now() - 600;
    t.n.call.time.time_allowed = 3600;
    type_each(t, {"2\r"});
    EXPECT_EQ(t.exit_level([&] { door_menu(t.n); }), 5);
    t.expect_output(kList + kPrompt + "2\r" + "\r\nLoading, please wait....");
    EXPECT_NE(node_log(t).find("Exited with errorlevel set to 5 for Outside"), std::string::npos) << node_log(t);
    const std::string saved = t.dir.read("BBS/SYSEXIT.DAT");
    ASSERT_EQ(saved.size(), sizeof(SysExitFile));
    SysExitFile f{};
    std::memcpy(&f, saved.data(), sizeof f);
    EXPECT_EQ(+f.state.cur_subboard, -1);
    EXPECT_EQ(+f.state.logon_time, t.n.call.time.logon_time);
    EXPECT_EQ(slot_text(f.user.name), "TEST CALLER");
    EXPECT_TRUE(t.dir.exists("BBS/DORINFO1.DEF"));
    EXPECT_TRUE(t.dir.exists("BBS/DOOR.SYS"));
}

// Without the saved call the node could not take the caller up again: the
// door is not run and the caller stays in the menu.
TEST(DoorMenu, AnExitDoorWhoseCallCannotBeSavedIsNotRun) {
    TestNode t;
    two_doors(t);
    t.dir.make_dir("BBS/SYSEXIT.DAT");  // a directory: the file cannot be written
    type_each(t, {"2\r", "q\r"});
    EXPECT_EQ(t.exit_level([&] { door_menu(t.n); }), -1);
    EXPECT_NE(t.dir.read("COMMON/ERROR.LOG").find("writing file - SYSEXIT.DAT"), std::string::npos);
    EXPECT_EQ(node_log(t).find("Exited with errorlevel"), std::string::npos);
}

// A node started again after a "$n" door takes the saved caller straight
// into the door menu, and from there to the main menu.
TEST(DoorMenu, TheReloadedCallGoesOnInTheDoorMenu) {
    std::string saved;
    {
        TestNode t;
        two_doors(t);
        set_slot(t.n.call.user.name, "SAVED CALLER");
        t.n.call.time.logon_time = t.clock.now();
        t.n.call.time.time_allowed = 3600;
        EXPECT_EQ(t.exit_level([&] { open_door(t.n, 2); }), 5);
        saved = t.dir.read("BBS/SYSEXIT.DAT");
    }
    TestNode t;
    two_doors(t);
    install_menus(t);
    install_screens(t);
    t.dir.write("BBS/SYSEXIT.DAT", saved);
    t.n.call.reload = 1;
    reload_exit_state(t.n);
    ASSERT_EQ(t.n.call.reload, 1);
    EXPECT_EQ(slot_text(t.n.call.user.name), "SAVED CALLER");
    t.n.call.logged_on = 1;
    type_each(t, {"q\r"});
    t.line.hang_up_at(t.clock.now_ms() + 5000);
    main_menu(t.n);
    const std::string got = t.output();
    EXPECT_EQ(visible(got.substr(0, kList.size() + kPrompt.size() + 2)), visible(kList + kPrompt + "Q\r"));
    EXPECT_NE(got.find("main\r\nCommand?"), std::string::npos) << visible(got);
    EXPECT_EQ(t.n.call.reload, 0);
}

}  // namespace
}  // namespace qv::test
