// The remote mouse with today's terminals: a mouse caller whose terminal
// speaks the xterm mouse protocol gets the reports turned on (SGR 1006 and
// the older X10 form), each click is read as the remote mouse's click report
// (the test, menus, lists, yes/no), and the reports go off again when the
// mouse is turned off, the test fails, the call ends or the node exits for a
// door.  What the caller receives is compared byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "node/boards/menus.h"
#include "node/comm/modem.h"
#include "node/comm/mouse.h"
#include "node/comm/terminal.h"
#include "tests/menus/menu_fixtures.h"
#include "tests/mouse/mouse_fixture.h"

namespace qv::test {
namespace {

const std::string kOn = "\033[?1000h\033[?1006h";
const std::string kOff = "\033[?1006l\033[?1000l";
constexpr std::string_view kCls = "\033[2J\033[H";
const std::string kEnableQuestion = std::string(kCls) + "Do you want mouse support enabled (Enter)=no? ";
const std::string kTestScreen = std::string(kCls) +
                                "Mouse Test. (A)bort\r\nPlace mouse cursor on the asterik -> * <-\r\n"
                                "Click left mouse button once.";
const std::string kRightNext = "\r\nClick right mouse button once.";
const std::string kEnabled = "\r\nMouse support enabled." + std::string(kCls);

// A press and its release as xterm reports them with SGR 1006 (button 0
// left, 2 right), and in the older form of mode 1000 (the Linux console).
std::string sgr(int button, int col, int row) {
    const std::string at = std::to_string(button) + ";" + std::to_string(col) + ";" + std::to_string(row);
    return "\033[<" + at + "M\033[<" + at + "m";
}
std::string x10(int button, int col, int row) {
    auto b = [](int v) { return static_cast<char>(32 + v); };
    return std::string("\033[M") + b(button) + b(col) + b(row) + "\033[M" + b(3) + b(col) + b(row);
}

struct XtermMouse : ::testing::Test {
    TestBoard t;
    void SetUp() override {
        install_mousecfg(t);
        t.n.call.user.flags = uf_ansi_mono | uf_level_lo;
        t.n.call.graphics = gfx_ansi_mono;
        t.n.call.user.screen_lines = 25;
    }
    void expect_mouse_on() {
        EXPECT_EQ(t.n.call.mouse_mode, 1);
        EXPECT_TRUE(t.n.mouse.reporting);
    }
};

TEST_F(XtermMouse, TheTestTurnsTheReportsOnAndItsClicksPassIt) {
    struct Case {
        const char* ttype;
        std::string left, right;
    };
    const Case cases[] = {
        {"xterm-256color", sgr(0, 38, 2), sgr(2, 38, 2)},  // xterm, PuTTY
        {"tmux-256color", sgr(0, 38, 2), sgr(2, 38, 2)},
        {"screen", sgr(0, 38, 2), sgr(2, 38, 2)},
        {"linux", x10(0, 38, 2), x10(2, 38, 2)},           // the Linux console
        {"XTERM", x10(0, 38, 2), sgr(2, 38, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ttype);
        TestBoard b;
        install_mousecfg(b);
        b.n.call.user.flags = uf_ansi_mono | uf_level_lo;
        b.n.call.graphics = gfx_ansi_mono;
        b.n.call.user.screen_lines = 25;
        b.line.set_terminal(80, 25, c.ttype);
        type_each(b, {"y", c.left, c.right});
        mouse_setup(b.n);
        b.expect_output(kEnableQuestion + kOn + kTestScreen + kRightNext + kEnabled);
        EXPECT_EQ(b.n.call.mouse_mode, 1);
        EXPECT_TRUE(b.n.mouse.reporting);
    }
}

// A wrong xterm click is a wrong click; the column and row count from 1 as the
// remote mouse's do.
TEST_F(XtermMouse, AWrongClickIsWrong) {
    t.line.set_terminal(80, 25, "xterm");
    type_each(t, {"y", sgr(0, 37, 2), "a"}, 3000);
    mouse_setup(t.n);
    t.expect_output(kEnableQuestion + kOn + kTestScreen + "\r\nError with mouse test." + kTestScreen + kOff);
    EXPECT_EQ(t.n.call.mouse_mode, 0);
    EXPECT_FALSE(t.n.mouse.reporting);
}

TEST_F(XtermMouse, TurningTheMouseOffTurnsTheReportsOff) {
    t.line.set_terminal(80, 25, "xterm");
    mouse_caller(t);
    t.type("x");
    wait_input(t.n);
    EXPECT_EQ(t.output(), kOn);
    dumpRbuf(t.n);
    type_each(t, {"y"});
    mouse_setup(t.n);
    t.expect_output(std::string(kCls) + "Do you want mouse support disabled (Right)=yes (Left)=no?" + kOff);
    EXPECT_EQ(t.n.call.mouse_mode, 0);
    EXPECT_FALSE(t.n.mouse.reporting);
}

// Terminals of other kinds (or none told) are not asked: their clicks come as
// the remote mouse's own reports.  SyncTERM speaks the protocol.
TEST_F(XtermMouse, OtherTerminalsAreNotAsked) {
    struct Case {
        const char* ttype;
        bool speaks;
    };
    for (const Case c : {Case{"", false}, Case{"ANSI", false}, Case{"vt100", false}, Case{"syncterm", true}}) {
        const char* ttype = c.ttype;
        SCOPED_TRACE(ttype);
        TestBoard b;
        install_mousecfg(b);
        b.n.call.user.flags = uf_ansi_mono | uf_level_lo;
        b.n.call.graphics = gfx_ansi_mono;
        b.n.call.user.screen_lines = 25;
        if (*ttype) b.line.set_terminal(80, 25, ttype);
        type_each(b, {"y", left(38, 2), right(38, 2)});
        mouse_setup(b.n);
        const bool speaks = c.speaks;
        b.expect_output(kEnableQuestion + (speaks ? kOn : "") + kTestScreen + kRightNext + kEnabled);
        EXPECT_EQ(b.n.mouse.reporting, speaks);
    }
}

// The menus and yes/no buttons work by xterm click as by the remote mouse's
// reports (the same regions), and the call's end turns the reports off.
TEST_F(XtermMouse, MenusAndButtonsByClick) {
    install_menus(t);
    install_screens(t);
    mouse_caller(t);
    t.line.set_terminal(80, 25, "xterm-256color");
    t.dir.write("BBS/MENUS/M_MAINM.ASC", "mouse main");
    t.dir.write("BBS/MENUS/M_MSGM.ASC", "mouse msgs");
    type_each(t, {sgr(0, 5, 9), sgr(0, 10, 9), sgr(0, 1, 7), sgr(2, 40, 3)});
    main_menu(t.n);
    const std::string main = std::string(kCls) + "mouse main";
    const std::string msgs = std::string(kCls) + "mouse msgs";
    t.expect_output(main + kOn + msgs + main + std::string(kCls) + "Log off system (Right)=yes (Left)=no?" +
                    std::string(kCls) + "bye" + kOff);
    EXPECT_EQ(t.n.call.connected, 0);
}

TEST_F(XtermMouse, ListsByClick) {
    mouse_caller(t);
    t.line.set_terminal(80, 25, "xterm");
    t.type(sgr(0, 21, 1));  // item 20 in the second column of the sample regions
    EXPECT_EQ(list_click(t.n, ClickList::bulletins), 20);
    t.type(sgr(0, 45, 10));
    EXPECT_EQ(list_click(t.n, ClickList::doors), kClickQuit);
    t.type(sgr(2, 81, 1));  // beyond the 80 columns: unreadable
    EXPECT_EQ(list_click(t.n, ClickList::doors), kClickNone);
    t.type(sgr(0, 1, 26));  // below the caller's 25 lines
    EXPECT_EQ(list_click(t.n, ClickList::doors), kClickNone);
}

// Presses without a release, motion and the wheel are no clicks; without the
// mouse in use a click means nothing at all (no key).
TEST_F(XtermMouse, OnlyAReleaseIsAClick) {
    mouse_caller(t);
    t.line.set_terminal(80, 25, "xterm");
    t.n.call.user.flags |= uf_hotkeys;
    t.type("\033[<0;5;9M\033[<64;5;9M\033[<35;6;9Mk");
    EXPECT_EQ(get_key(t.n), 'k');
    t.n.call.mouse_mode = 0;
    t.type(sgr(0, 5, 9) + "j");
    EXPECT_EQ(get_key(t.n), 'j');
}

TEST_F(XtermMouse, AnExitForADoorTurnsTheReportsOff) {
    mouse_caller(t);
    t.line.set_terminal(80, 25, "xterm");
    t.type("x");
    wait_input(t.n);
    t.output();
    EXPECT_EQ(t.exit_level([&] { node_exit(t.n, 5); }), 5);
    EXPECT_EQ(t.line.take_output(), kOff);
    EXPECT_FALSE(t.n.mouse.reporting);
}

}  // namespace
}  // namespace qv::test
