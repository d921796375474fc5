// The menu loops: walking the main, message and files menus (the way between
// the message and files menus passes through the main menu), commands above
// the caller's level, logging off from each menu, the remote-mouse menus and
// SYSOP.EXE.  What the caller receives is compared byte for byte.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

#include "node/boards/menus.h"
#include "node/comm/keys.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "tests/menus/menu_fixtures.h"
#include "tests/support/test_node.h"

namespace qv {
namespace {

using test::default_menus;
using test::install_menus;
using test::install_screens;
using test::kTestStartMs;
using test::MenuSet;
using test::set_flags;
using test::TestBoard;
using test::TestNode;
using test::type_each;

// What each menu sends before it reads a command (ASCII, Regular level,
// line mode) and the echo of the command typed.
std::string main_prompt(const char* echo) { return std::string("\fmain\r\nCommand?") + echo; }
std::string msgs_prompt(const char* echo) { return std::string("\fmsgs\r\nCommand?") + echo; }
std::string file_prompt(const char* echo) { return std::string("\ffile\r\nCommand?") + echo; }
// The log-off question empties the transmit buffer first, so the echo of the
// Goodbye key does not reach the caller: the prompt is followed at once by
// the question.
const std::string kLogoff = "\fLog off system (Enter)=yes? Y\r\fbye";

struct MenuTest : ::testing::Test {
    TestBoard t;
    void SetUp() override {
        install_menus(t);
        install_screens(t);
    }
};

TEST_F(MenuTest, WalkTheThreeMenusAndLogOff) {
    // Message menu, on to the files menu, back to the message menu, return
    // to the main menu, good-bye.
    type_each(t, {"m\r", "f\r", "m\r", "q\r", "g\r", "y\r"});
    main_menu(t.n);
    t.expect_output(main_prompt("M\r") + msgs_prompt("F\r") + file_prompt("M\r") +
                    msgs_prompt("Q\r") + main_prompt("") + kLogoff);
    EXPECT_EQ(t.n.call.connected, 0);
    EXPECT_FALSE(t.n.msgs.open);
    EXPECT_FALSE(t.n.menus.files_open);
    EXPECT_EQ(t.n.menus.pending_command, 0);
}

TEST_F(MenuTest, GoodbyeAnsweredNoStaysInTheMenu) {
    type_each(t, {"g\r", "n\r", "g\r", "\r"});
    main_menu(t.n);
    t.expect_output(main_prompt("") + "\fLog off system (Enter)=yes? N\r" + main_prompt("") +
                    "\fLog off system (Enter)=yes? \r\fbye");
}

TEST_F(MenuTest, LogOffFromTheMessageMenu) {
    type_each(t, {"g\r", "y\r"});
    message_menu(t.n);
    t.expect_output(msgs_prompt("") + kLogoff);
    EXPECT_EQ(t.n.call.connected, 0);
    EXPECT_FALSE(t.n.msgs.open);
}

TEST_F(MenuTest, LogOffFromTheFilesMenu) {
    type_each(t, {"g\r", "y\r"});
    files_menu(t.n);
    t.expect_output(file_prompt("") + kLogoff);
    EXPECT_EQ(t.n.call.connected, 0);
    EXPECT_FALSE(t.n.menus.files_open);
}

TEST_F(MenuTest, LeavingTheMessageAndFilesMenus) {
    struct Case {
        const char* name;
        void (*menu)(BoardSession&);
        const char* typed;
        std::string sent;
        int pending;
    };
    const Case cases[] = {
        {"message menu: return", message_menu, "q\r", msgs_prompt("Q\r"), 0},
        {"message menu: files menu", message_menu, "f\r", msgs_prompt("F\r"), 5},
        {"files menu: return", files_menu, "q\r", file_prompt("Q\r"), 0},
        {"files menu: message menu", files_menu, "m\r", file_prompt("M\r"), 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestBoard tn;
        install_menus(tn);
        install_screens(tn);
        type_each(tn, {c.typed});
        c.menu(tn.n);
        tn.expect_output(c.sent);
        EXPECT_EQ(tn.n.menus.pending_command, c.pending);
        EXPECT_FALSE(tn.n.msgs.open);
        EXPECT_FALSE(tn.n.menus.files_open);
        EXPECT_EQ(tn.n.call.connected, 1);
    }
}

// With hot keys the menu waits for a key on its prompt: after the SysOp
// adds time (Alt-I) the node draws the prompt again for the caller.
TEST(MenuLoop, ThePromptIsDrawnAgainAfterTheSysOpAddsTime) {
    TestNode t;
    install_menus(t);
    install_screens(t);
    set_flags(t, uf_hotkeys | uf_level_lo);  // Expert: the prompt only
    t.n.call.time.logon_time = t.clock.now();
    t.n.call.time.time_allowed = 3600;
    t.press(key_alt('I'));
    for (char c : std::string("5\r")) t.press(static_cast<uint8_t>(c));
    t.type_at(t.clock.now_ms() + 60000, "g");
    t.type_at(t.clock.now_ms() + 120000, "y");
    main_menu(t.n);
    EXPECT_EQ(t.n.call.time.time_allowed, 3600 + 300);
    const std::string out = t.output();
    EXPECT_EQ(out.rfind("\r\n\fCommand?\r\nCommand?", 0), 0u) << test::visible(out);
}

TEST(MenuLoop, CommandsAboveTheCallersLevelAreIgnored) {
    TestBoard t;
    MenuSet m = default_menus();
    m[menu_main].key_security[12] = 50;  // Expert modes
    m[menu_main].key_security[5] = 50;   // Files Menu, also as a pending command
    install_menus(t, m);
    install_screens(t);
    type_each(t, {"e\r", "f\r", "m\r", "f\r", "g\r", "y\r"});
    main_menu(t.n);
    t.expect_output(main_prompt("E\r") + main_prompt("F\r") + main_prompt("M\r") + msgs_prompt("F\r") +
                    main_prompt("") + kLogoff);
    EXPECT_EQ(t.n.call.user.flags & (uf_level_lo | uf_level_hi), 0);
}

TEST(MenuLoop, ALevelAtTheSecurityRunsTheCommand) {
    TestBoard t;
    MenuSet m = default_menus();
    m[menu_main].key_security[6] = 65535;  // unsigned: no caller is below it but 65535
    install_menus(t, m);
    install_screens(t);
    t.n.call.user.security_level = 65535;
    type_each(t, {"g\r", "y\r"});
    main_menu(t.n);
    t.expect_output(main_prompt("") + kLogoff);
}

// A menu in which the caller can choose nothing holds nobody: he is told,
// and a message or files menu leaves him in the main menu, a main menu logs
// him off.
TEST(MenuLoop, AMenuWithoutAWayOutIsLeft) {
    const std::string kNone = "\r\nNo commands available.";
    {
        SCOPED_TRACE("a message menu without keys");
        TestBoard t;
        MenuSet m = default_menus();
        std::memset(m[menu_message].keys, 0, sizeof m[menu_message].keys);
        install_menus(t, m);
        install_screens(t);
        type_each(t, {"m\r", "g\r", "y\r"});
        main_menu(t.n);
        t.expect_output(main_prompt("M\r") + kNone + main_prompt("") + kLogoff);
        EXPECT_FALSE(t.n.msgs.open);
    }
    {
        SCOPED_TRACE("a main menu whose commands are all above the caller");
        TestBoard t;
        MenuSet m = default_menus();
        for (uint16_t& sec : m[menu_main].key_security) sec = 50;
        install_menus(t, m);
        install_screens(t);
        main_menu(t.n);
        t.expect_output(kNone + "\fbye");
        EXPECT_EQ(t.n.call.connected, 0);
        EXPECT_FALSE(t.line.carrier()) << "the line was hung up";
    }
}

TEST_F(MenuTest, ExpertModesChangeThePromptLevel) {
    type_each(t, {"e\r", "2\r", "e\r", "3\r", "g\r", "y\r"});
    set_slot(t.n.menus.records[menu_main].prompt, "Command *[?");
    main_menu(t.n);
    const std::string levels =
        "\fPrompt Levels\n\r-------------\n\r1: Regular     (Full Screens displayed)\n\r"
        "2: Semi Expert (Prompt with available keys)\n\r"
        "3: Expert      (Prompt, No key or screen display)\n\n\rNew level, (Enter)=none? ";
    t.expect_output("\fmain\r\nCommand ?E\r" + levels + "2\r" +
                    "\r\n\fCommand [?BCDEFGJMPRSUWX]?E\r" + levels + "3\r" +
                    "\r\n\fCommand ?" + "\fLog off system (Enter)=yes? Y\r\fbye");
    EXPECT_EQ(t.n.call.user.flags & (uf_level_lo | uf_level_hi), uf_level_lo);
}

TEST_F(MenuTest, HelpScreensOfTheThreeMenus) {
    t.dir.write("BBS/HELP/MAINH.ASC", "main help");
    t.dir.write("BBS/HELP/MSGH.ASC", "msg help");
    t.dir.write("BBS/HELP/FILEH.ASC", "file help");
    // Each help screen waits to be read before the menu clears it.
    type_each(t, {"?\r", " ", "m\r", "?\r", " ", "f\r", "?\r", " ", "g\r", "y\r"});
    main_menu(t.n);
    const std::string pause = "\r\nAny key to continue....";
    t.expect_output(main_prompt("?\r") + "\fmain help" + pause + main_prompt("M\r") + msgs_prompt("?\r") +
                    "\fmsg help" + pause + msgs_prompt("F\r") + file_prompt("?\r") + "\ffile help" + pause +
                    file_prompt("") + kLogoff);
}

TEST_F(MenuTest, UserList) {
    type_each(t, {"u\r", "\r", "\r", "g\r", "y\r"});
    main_menu(t.n);
    const std::string got = t.output();
    const std::string list_prompt =
        "\fMain Board User List: enter search string (Enter)=all users? \r\r\n\f";
    EXPECT_EQ(got.substr(0, main_prompt("U\r").size() + list_prompt.size()),
              main_prompt("U\r") + list_prompt);
    EXPECT_NE(got.find("User                        City/State"), std::string::npos);
    EXPECT_NE(got.find("Any key to continue...." + main_prompt("") + kLogoff), std::string::npos);
}

// Without mainmenu.osl the script menu has nothing to run.
TEST_F(MenuTest, ScriptMenuReturnsToTheMenu) {
    type_each(t, {"s\r", "g\r", "y\r"});
    main_menu(t.n);
    t.expect_output(main_prompt("S\r") + main_prompt("") + kLogoff);
}

// The graphics mode is changed through a script: the Script Menu runs
// mainmenu.osl, whose setgraph is the menus' own question.  From the
// choice on the caller has ANSI color: the type question, the menu again
// and the log-off question come in color.
// The whole node, whose hook runs the script.
struct ScriptMenuTest : ::testing::Test {
    TestNode t;
    void SetUp() override {
        install_menus(t);
        install_screens(t);
    }
};

TEST_F(ScriptMenuTest, ScriptMenuChangesTheGraphicsMode) {
    t.dir.write("BBS/SCRIPTS/mainmenu.osl", "main()\r\n{\r\n  setgraph();\r\n}\r\n");
    type_each(t, {"s\r", "1\r", "1\r", "g\r", "y\r"});
    main_menu(t.n);
    const std::string graphics =
        "\fGraphics Modes\r\n---------------\r\n1: ANSI with Color\r\n2: ANSI no Color\r\n3: MONO\r\n"
        "\r\nNew graphics mode (Enter)=none? ";
    // The type question clears the screen, and so does its (missing)
    // ANSITYPE screen; type 1 shows ANSINOTE (missing too) and the menu
    // screen follows, with the prompt in the menu's colors.
    const std::string type_question =
        "\033[2J\033[H\033[2J\033[H\033[1;37;40m\r\nEnter your comm program's type from the list above: "
        "\033[0;37;40m\033[1;37;40m1\r\033[0;37;40m";
    const std::string menu_in_color = "\033[2J\033[H\033[2J\033[Hmain\r\n\033[0m\033[0;37;40m\033[1;37;40mCommand?\033[0m\033[0;37;40m";
    const std::string want = main_prompt("S\r") + graphics + "1\r" + type_question + menu_in_color;
    const std::string got = t.output();
    EXPECT_EQ(test::visible(got.substr(0, want.size())), test::visible(want));
    EXPECT_NE(got.find("\033[1;36;40mLog off system", want.size()), std::string::npos) << test::visible(got);
    const std::string goodbye = "\033[2J\033[Hbye\033[0m";
    ASSERT_GT(got.size(), goodbye.size());
    EXPECT_EQ(got.substr(got.size() - goodbye.size()), goodbye);
    EXPECT_EQ(t.n.call.graphics, gfx_ansi_color);
    EXPECT_EQ(t.n.call.user.flags & (uf_ansi_color | uf_ansi_mono | uf_enhanced), uf_ansi_color);
    EXPECT_EQ(t.n.call.enhanced_ansi, 0);
}

TEST_F(MenuTest, RemoteApplicationsRunsSysopExeInTheWorkingDirectory) {
    t.dir.write("BBS/sysop.exe", "#!/bin/sh\necho ran > ran.txt\n");
    ASSERT_EQ(chmod(t.dir.path("BBS/sysop.exe").c_str(), 0755), 0);
    type_each(t, {"r\r", "g\r", "y\r"});
    main_menu(t.n);
    t.expect_output(main_prompt("R\r") + main_prompt("") + kLogoff);
    EXPECT_EQ(t.dir.read("BBS/ran.txt"), "ran\n");
}

TEST_F(MenuTest, HotKeyDuringTheMenuScreenRunsTheCommandAtOnce) {
    t.line.set_write_limit(100, 10);
    set_flags(t, uf_hotkeys);
    const std::string body(20000, 'm');
    t.dir.write("BBS/MENUS/MAINM.ASC", body);
    t.type_at(kTestStartMs + 200, "g");
    t.type_at(kTestStartMs + 60000, "y");
    main_menu(t.n);
    const std::string got = t.output();
    const std::string tail = "g\fLog off system (Enter)=yes? \fbye";
    ASSERT_GT(got.size(), tail.size());
    EXPECT_EQ(got.front(), '\f');
    EXPECT_EQ(got.substr(got.size() - tail.size()), tail);
    EXPECT_LT(got.size(), body.size());
}

TEST_F(MenuTest, RemoteMouseMenusReadAKeyAfterTheMouseScreen) {
    set_flags(t, uf_hotkeys | uf_mouse);
    t.n.call.mouse_mode = 1;
    t.dir.write("BBS/MENUS/M_MAINM.ASC", "mouse main");
    t.dir.write("BBS/MENUS/M_MSGM.ASC", "mouse msgs");
    type_each(t, {"m", "x", "q", "g", "y"});
    main_menu(t.n);
    // "X" is no command of the message menu; the mouse menus echo nothing
    // and draw no prompt.
    t.expect_output("\fmouse main\fmouse msgs\fmouse msgs\fmouse main"
                    "\fLog off system (Right)=yes (Left)=no?\fbye");
}

TEST_F(MenuTest, LostCallerEndsEveryMenu) {
    type_each(t, {"m\r"});
    t.line.hang_up_at(kTestStartMs + 5000);
    main_menu(t.n);
    t.expect_output(main_prompt("M\r") + "\fmsgs\r\nCommand?");
    EXPECT_EQ(t.n.call.connected, 0);
    EXPECT_FALSE(t.n.msgs.open);
}

// A /L call: logging off ends the call, so the carrier test ends the main
// menu behind the message menu.
TEST(MenuLoop, LocalCallLogsOffFromTheMessageMenu) {
    TestBoard t({.local_call = true});
    t.n.call.local_mode = 1;
    install_menus(t);
    install_screens(t);
    for (char c : std::string("m\rg\ry\r")) t.press(static_cast<uint8_t>(c));
    main_menu(t.n);
    EXPECT_EQ(t.n.call.connected, 0);
    EXPECT_EQ(t.n.call.logged_off_locally, 1);
    EXPECT_FALSE(t.n.msgs.open);
    EXPECT_TRUE(t.n.screen.keys.empty());
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(t.screen_row(row), "") << row;
}

}  // namespace
}  // namespace qv
