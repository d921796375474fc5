// What a click means: a menu command by the board's regions, an item of a
// numbered list (or its Quit button), a button of a one-line choice, a row of
// the graphics question and of the configuration menu; the regions of the
// board the caller is on.  What the caller receives is compared byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "node/boards/bulletins.h"
#include "node/boards/menus.h"
#include "node/boards/subs.h"
#include "node/comm/mouse.h"
#include "node/comm/terminal.h"
#include "node/users/logon.h"
#include "node/users/user_config.h"
#include "tests/menus/menu_fixtures.h"
#include "tests/mouse/mouse_fixture.h"
#include "tests/subs/sub_fixture.h"

namespace qv::test {
namespace {

constexpr std::string_view kCls = "\033[2J\033[H";

struct MouseTest : ::testing::Test {
    TestBoard t;
    void SetUp() override {
        install_menus(t);
        install_screens(t);
        install_mousecfg(t);
        mouse_caller(t);
    }
};

// ---- the menus -------------------------------------------------------------------

// Main menu command 8 (the message menu), there command 8 (back), then
// command 6 (good-bye) answered with the right button.
TEST_F(MouseTest, ClicksChooseMenuCommands) {
    t.dir.write("BBS/MENUS/M_MAINM.ASC", "mouse main");
    t.dir.write("BBS/MENUS/M_MSGM.ASC", "mouse msgs");
    type_each(t, {left(5, 9), left(10, 9), left(1, 7), right(40, 3)});
    main_menu(t.n);
    const std::string main = std::string(kCls) + "mouse main";
    const std::string msgs = std::string(kCls) + "mouse msgs";
    t.expect_output(main + msgs + main + std::string(kCls) + "Log off system (Right)=yes (Left)=no?" +
                    std::string(kCls) + "bye");
    EXPECT_EQ(t.n.call.connected, 0);
}

// A click beside every region, or one that cannot be read, chooses nothing:
// the mouse menu is shown again.
TEST_F(MouseTest, AClickBesideTheRegionsShowsTheMenuAgain) {
    t.dir.write("BBS/MENUS/M_MAINM.ASC", "mouse main");
    type_each(t, {left(11, 9), "\x0bX", left(1, 7), right(40, 3)});
    main_menu(t.n);
    const std::string main = std::string(kCls) + "mouse main";
    t.expect_output(main + main + main + std::string(kCls) + "Log off system (Right)=yes (Left)=no?" +
                    std::string(kCls) + "bye");
}

TEST_F(MouseTest, MenuRegionsByMenu) {
    MouseConfig c{};
    c.main_menu[3] = region(5, 10, 20);
    c.msg_menu[14] = region(6, 1, 1);
    c.file_menu[15] = region(7, 70, 80);
    install_mousecfg(t, c);
    struct Case {
        int menu, col, row, index;
    };
    const Case cases[] = {
        {click_main, 10, 5, 3},  {click_main, 20, 5, 3},    {click_main, 9, 5, -1},
        {click_main, 21, 5, -1}, {click_main, 15, 4, -1},   {click_message, 1, 6, 14},
        {click_message, 2, 6, -1}, {click_files, 80, 7, 15}, {click_files, 15, 5, -1},
        {click_message, 15, 5, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("menu " + std::to_string(k.menu) + " at " + std::to_string(k.col) + "," +
                     std::to_string(k.row));
        t.type(left(k.col, k.row));
        ASSERT_EQ(get_key(t.n), kKeyMouse);
        ASSERT_EQ(read_mouse_report(t.n), 1);
        EXPECT_EQ(menu_click(t.n, k.menu), k.index);
    }
}

// ---- the numbered lists ------------------------------------------------------------

MouseRegion* table_of(MouseConfig& c, ClickList l) {
    switch (l) {
    case ClickList::msg_areas: return c.msg_area_list;
    case ClickList::file_areas: return c.file_area_list;
    case ClickList::bulletins: return c.bulletin_list;
    case ClickList::doors: return c.door_list;
    case ClickList::sub_boards: return c.subboard_list;
    }
    return nullptr;
}

// Each list has its own table: a click is looked up in the list's regions and
// no other's.
TEST(ListClick, ItemsQuitAndNothing) {
    const ClickList lists[] = {ClickList::msg_areas, ClickList::file_areas, ClickList::bulletins,
                               ClickList::doors, ClickList::sub_boards};
    struct Case {
        const char* what;
        std::string typed;
        int result;
    };
    const Case cases[] = {
        {"the first item", left(1, 1), 0},
        {"the first item's last column", right(10, 1), 0},
        {"beside it", left(11, 1), kClickNone},
        {"item 20 in the second column", left(21, 1), 20},
        {"the last item", left(50, 9), 48},
        {"the Quit button", left(45, 10), kClickQuit},
        {"an unreadable click", std::string("\x0b[\x01\x01\x1e"), kClickNone},
        {"Q typed", "Q", kClickQuit},
        {"q typed", "q", kClickQuit},
        {"a digit", "3", 2},
        {"the digit 9", "9", 8},
        {"the digit 0", "0", kClickNone},
        {"another key", "x", kClickNone},
    };
    for (ClickList l : lists) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " on list " + std::to_string(static_cast<int>(l)));
            TestBoard t;
            mouse_caller(t);
            MouseConfig cfg{};
            fill_table(table_of(cfg, l), kListRegions);
            install_mousecfg(t, cfg);
            t.type(c.typed);
            EXPECT_EQ(list_click(t.n, l), c.result);
            if (c.typed[0] == kLeadIn) {
                // The same click on any other list chooses nothing.
                const ClickList other = l == ClickList::doors ? ClickList::bulletins : ClickList::doors;
                t.type(c.typed);
                EXPECT_EQ(list_click(t.n, other), kClickNone);
            }
        }
    }
}

TEST(ListClick, ALostCallerQuits) {
    TestBoard t;
    mouse_caller(t);
    install_mousecfg(t);
    t.line.set_carrier(false);
    EXPECT_EQ(list_click(t.n, ClickList::bulletins), kClickQuit);
}

// Item 1 is BULLET2; the any-key pause takes a click; Quit ends the menu.
TEST_F(MouseTest, BulletinsByClick) {
    t.dir.write("BBS/BULLETIN/BULLET1.ASC", "first");
    t.dir.write("BBS/BULLETIN/BULLET2.ASC", "second");
    t.dir.write("BBS/SCREENS/M_BLTS.ASC", "bulletins");
    type_each(t, {left(4, 2), left(1, 1), left(45, 10)});
    bulletin_menu(t.n);
    const std::string list = std::string(kCls) + "bulletins\r\n\nCursor to Selection and click a button";
    t.expect_output(list + std::string(kCls) + "second" + "\r\nClick any button to continue...." + list);
    EXPECT_NE(t.dir.read("BBS/NODE.LOG").find("Read bulletin #2."), std::string::npos);
}

// ---- one-line choices ----------------------------------------------------------------

TEST(ChoiceClick, TheColumnOfTheClickChoosesTheLetter) {
    const ClickColumns buttons[] = {{8, 14}, {18, 28}, {32, 42}};
    struct Case {
        int col;
        int letter;
    };
    const Case cases[] = {{8, 'N'}, {14, 'N'}, {15, 0}, {18, 'F'}, {42, 'R'}, {43, 0}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.col);
        TestBoard t;
        mouse_caller(t);
        t.type(left(c.col, 20));  // the row is not looked at
        ASSERT_EQ(get_key(t.n), kKeyMouse);
        ASSERT_EQ(read_mouse_report(t.n), 1);
        EXPECT_EQ(choice_click(t.n, buttons, "NFR"), c.letter);
    }
    // After an unreadable report no button holds the click.
    TestBoard t;
    mouse_caller(t);
    t.type("\x0b[\x01\x09\x00");
    ASSERT_EQ(get_key(t.n), kKeyMouse);
    EXPECT_EQ(read_mouse_report(t.n), 0);
    EXPECT_EQ(choice_click(t.n, buttons, "NFR"), 0);
}

// The ANSI type question's buttons stand in columns 29-33, 36-40 and 43-47.
TEST_F(MouseTest, TheAnsiTypeByClick) {
    struct Case {
        std::string first;  // a click before the one that chooses, or nothing
        int col;
        int type;
    };
    const Case cases[] = {{"", 29, 1}, {"", 40, 2}, {left(34, 20), 43, 3}, {left(48, 20), 47, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.col);
        TestBoard tn;
        mouse_caller(tn);
        tn.dir.write("BBS/SCREENS/ANSITYPE.ASC", "types");
        if (c.first.empty())
            type_each(tn, {left(c.col, 20)});
        else
            type_each(tn, {c.first, left(c.col, 20)});
        ask_ansi_type(tn.n);
        // The question clears the screen, then the screen does.
        const std::string ask = std::string(kCls) + std::string(kCls) +
                                "types\r\nSelect type from list above [ 1 ]  [ 2 ]  [ 3 ]";
        const std::string asked = c.first.empty() ? ask : ask + ask;
        // Type 1 shows ANSINOTE, which this board does not have: only its clear.
        const std::string after = c.type == 1 ? std::string(kCls) : "\r\n\nEnhanced ANSI commands enabled.";
        tn.expect_output(asked + after);
        EXPECT_EQ((tn.n.call.user.flags & uf_enhanced) != 0, c.type != 1);
        EXPECT_EQ(+tn.n.call.user.ansi_type3, c.type == 3 ? 1 : 0);
    }
}

// ---- the graphics question ------------------------------------------------------------

// The choices stand on rows 3, 4 and 5; 1 and 2 go on to the ANSI type.
TEST(Setgraph, ARowChoosesTheMode) {
    struct Case {
        const char* what;
        std::string typed;
        uint16_t ansi;
        uint8_t graphics;
        int16_t mouse_mode;
    };
    const Case cases[] = {
        {"row 3: ANSI with color", left(10, 3), uf_ansi_color, gfx_ansi_color, 1},
        {"row 4: ANSI no color", right(1, 4), uf_ansi_mono, gfx_ansi_mono, 1},
        {"row 5: MONO", left(3, 5), 0, gfx_ascii, 0},
        {"row 2: nothing", left(3, 2), uf_ansi_mono, gfx_ansi_mono, 1},
        {"row 6: nothing", left(3, 6), uf_ansi_mono, gfx_ansi_mono, 1},
        {"unreadable: nothing", std::string("\x0b]\x01\x03\x03"), uf_ansi_mono, gfx_ansi_mono, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestBoard t;
        mouse_caller(t);
        type_each(t, {c.typed, left(29, 20)});  // then type 1 at the ANSI type question
        setgraph(t.n);
        EXPECT_EQ(t.n.call.user.flags & (uf_ansi_color | uf_ansi_mono), c.ansi);
        EXPECT_EQ(t.n.call.graphics, c.graphics);
        EXPECT_EQ(t.n.call.mouse_mode, c.mouse_mode);
        EXPECT_EQ((t.n.call.user.flags & uf_mouse) != 0, c.mouse_mode != 0);
        const std::string got = t.output();
        const std::string asked = std::string(kCls) +
                                  "Graphics Modes\r\n---------------\r\nANSI with Color\r\nANSI no Color\r\n"
                                  "MONO\r\n\r\nMove cursor to selection and click a button";
        EXPECT_EQ(got.substr(0, asked.size()), asked) << visible(got);
    }
}

// MONO turns the mouse off: from then on a caller's 11 is an ordinary key, and
// setgraph reads the typed choice again.
TEST(Setgraph, AfterMonoAnElevenIsAKey) {
    TestBoard t;
    mouse_caller(t);
    type_each(t, {left(3, 5)});
    setgraph(t.n);
    ASSERT_EQ(t.n.call.mouse_mode, 0);
    EXPECT_STREQ(t.n.call.key_label, "Enter");
    (void)t.output();
    t.type(left(3, 3));
    EXPECT_EQ(get_key(t.n), kLeadIn);
    EXPECT_EQ(rx_count(t.n), 0);
}

// ---- the configuration menu ------------------------------------------------------------

std::string config_menu(const char* mouse_on) {
    return std::string(kCls) +
           " \r\n  Configuration Menu\r\n  ------------------\r\n \r\n"
           "  Change Password   ***\r\n"
           "  Default Protocol  Zmodem\r\n"
           "  Editor            Line Editor       \r\n"
           "  Graphics Mode     ANSI no Color\r\n"
           "  HotKeys           ON \r\n"
           "  Mouse Support     " + mouse_on + "\r\n"
           "  Page Prompts      ON \r\n"
           "  Screen Length     25\r\n"
           "  View Statistics   \r\n"
           "  ?Help             \r\n"
           "  Quit              \r\n"
           "\r\n  Move cursor to selection and click a button.";
}

// The menu's lines are the cleared screen's rows 1-15: a click on a line is
// its key, a click on the title does nothing.
TEST_F(MouseTest, TheConfigurationMenuByClick) {
    set_slot(t.n.call.user.password, "abc");
    set_slot(t.n.call.user.protocol_name, "Zmodem");
    // Three seconds apart: a refusal waits two.
    type_each(t, {left(5, 9), left(30, 11), left(3, 2), left(1, 7), left(20, 15)}, 3000);
    user_config(t.n);
    const std::string menu = config_menu("ON ");
    const std::string fse_menu = [&] {
        std::string m = menu;
        m.replace(m.find("Line Editor       "), 18, "Full Screen Editor");
        return m;
    }();
    t.expect_output(menu + "\r\n  HotKeys must stay enabled for mouse support!" + menu +
                    "\r\n  Page prompts must be ON for mouse support!" + menu + menu + fse_menu);
    const uint16_t f = t.n.call.user.flags;
    EXPECT_TRUE(f & uf_hotkeys);
    EXPECT_TRUE(f & uf_more);
    EXPECT_TRUE(f & uf_fse);
}

// ---- the regions of the current board ----------------------------------------------------

class BoardRegions : public SubBoardTest {};

TEST_F(BoardRegions, EachBoardHasItsOwnMousecfg) {
    add_board(SubSpec{"GAMES", "Games"});
    MouseConfig games{};
    games.main_menu[0] = region(7, 1, 5);
    t.dir.write("GAMES/MOUSECFG.DAT", config_bytes(games));
    t.dir.write("BBS/MOUSECFG.DAT", config_bytes(sample_config()));
    ASSERT_TRUE(load_menus(t.n));
    EXPECT_TRUE(t.n.mouse.available);
    EXPECT_EQ(+t.n.mouse.cfg.main_menu[0].row, 1);

    ASSERT_TRUE(enter_sub_board(t.n, 1));
    EXPECT_TRUE(t.n.mouse.available);
    EXPECT_EQ(+t.n.mouse.cfg.main_menu[0].row, 7);
    EXPECT_EQ(+t.n.mouse.cfg.main_menu[1].row, 0);

    restore_main_board(t.n);
    EXPECT_EQ(+t.n.mouse.cfg.main_menu[0].row, 1);
    EXPECT_EQ(+t.n.mouse.cfg.main_menu[1].row, 2);
}

// A board without MOUSECFG.DAT has no mouse: no regions, and the mouse cannot
// be turned on there.
TEST_F(BoardRegions, ABoardWithoutOneHasNoMouse) {
    add_board(SubSpec{"GAMES", "Games"});
    t.dir.write("BBS/MOUSECFG.DAT", config_bytes(sample_config()));
    ASSERT_TRUE(load_menus(t.n));
    ASSERT_TRUE(enter_sub_board(t.n, 1));
    EXPECT_FALSE(t.n.mouse.available);
    EXPECT_EQ(+t.n.mouse.cfg.main_menu[0].row, 0);
    (void)t.output();
    t.n.call.user.flags = uf_ansi_mono | uf_hotkeys;
    mouse_setup(t.n);
    t.expect_output("Mouse support not available.");
}

// A short file keeps the regions it holds; an empty one is none.
TEST(Mousecfg, ShortAndEmptyFiles) {
    TestBoard t;
    const std::string whole = config_bytes(sample_config());
    t.dir.write("BBS/MOUSECFG.DAT", whole.substr(0, 96));  // the main menu and one file-menu region
    EXPECT_TRUE(read_mousecfg(t.n));
    EXPECT_EQ(+t.n.mouse.cfg.main_menu[14].row, 15);
    EXPECT_EQ(+t.n.mouse.cfg.file_menu[0].row, 1);
    EXPECT_EQ(+t.n.mouse.cfg.file_menu[1].row, 0);

    t.dir.write("BBS/MOUSECFG.DAT", "");
    EXPECT_FALSE(read_mousecfg(t.n));
    EXPECT_FALSE(t.n.mouse.available);
    EXPECT_EQ(+t.n.mouse.cfg.main_menu[0].row, 0);
}

// Joining a sub-board with a click on the Main board's sub-board list.
TEST_F(BoardRegions, JoinByClick) {
    add_board(SubSpec{"GAMES", "Games"});
    MouseConfig mainc{};
    mainc.subboard_list[0] = region(4, 1, 20);
    t.dir.write("BBS/MOUSECFG.DAT", config_bytes(mainc));
    ASSERT_TRUE(load_menus(t.n));
    t.dir.write("BBS/SCREENS/M_SUBS.ASC", "click a conference");
    mouse_caller(t);
    type_each(t, {left(21, 4), left(20, 4), left(1, 1)});  // beside it, on it, no to the mail check
    join_sub_board(t.n);
    EXPECT_EQ(t.n.call.on_main_board, 0);
    EXPECT_EQ(t.n.call.cur_subboard, 0);
    EXPECT_FALSE(t.n.mouse.available);  // the games board has no MOUSECFG.DAT
    const std::string got = t.output();
    const std::string screen =
        std::string(kCls) + "click a conference\r\n\nMove cursor to Selection and click a button";
    EXPECT_EQ(got.substr(0, 2 * screen.size()), screen + screen) << visible(got);
}

}  // namespace
}  // namespace qv::test
