// The on/off dialogue of the remote mouse: a board without MOUSECFG.DAT, a
// caller without ANSI, the mouse test (only a left and then a right click on
// the asterisk at column 38, row 2 pass it; keys and wrong clicks start it
// again; A aborts), turning the mouse off or keeping it, the hot keys given
// back, and the SysOp's own call.  What the caller receives is compared byte
// for byte.
#include <gtest/gtest.h>

#include <string>

#include "node/comm/mouse.h"
#include "node/comm/terminal.h"
#include "tests/menus/menu_fixtures.h"
#include "tests/mouse/mouse_fixture.h"

namespace qv::test {
namespace {

constexpr std::string_view kCls = "\033[2J\033[H";
const std::string kEnableQuestion = std::string(kCls) + "Do you want mouse support enabled (Enter)=no? ";
const std::string kTestScreen = std::string(kCls) +
                                "Mouse Test. (A)bort\r\nPlace mouse cursor on the asterik -> * <-\r\n"
                                "Click left mouse button once.";
const std::string kRightNext = "\r\nClick right mouse button once.";
const std::string kError = "\r\nError with mouse test.";
const std::string kEnabled = "\r\nMouse support enabled." + std::string(kCls);

// A caller with ANSI (no colors) who does not use the mouse yet, on a board
// that has a MOUSECFG.DAT.
struct MouseSetup : ::testing::Test {
    TestBoard t;
    void SetUp() override {
        install_mousecfg(t);
        t.n.call.user.flags = uf_ansi_mono | uf_level_lo;  // Expert prompts, no hot keys
        t.n.call.graphics = gfx_ansi_mono;
        t.n.call.user.screen_lines = 25;
    }
    void expect_mouse_on() {
        EXPECT_EQ(t.n.call.mouse_mode, 1);
        EXPECT_STREQ(t.n.call.key_label, "Click");
        // Regular prompts, page prompts and hot keys, which the mouse needs.
        EXPECT_EQ(+t.n.call.user.flags, uf_ansi_mono | uf_mouse | uf_more | uf_hotkeys);
    }
};

TEST_F(MouseSetup, ALeftAndARightClickOnTheAsteriskTurnItOn) {
    type_each(t, {"y", left(38, 2), right(38, 2)});
    mouse_setup(t.n);
    t.expect_output(kEnableQuestion + kTestScreen + kRightNext + kEnabled);
    expect_mouse_on();
}

// Anything but a click starts the test again at once; a wrong click after a
// second's wait.
TEST_F(MouseSetup, OnlyTheRightClicksPass) {
    const std::string steps[] = {
        right(38, 2),         // the right button first
        "x",                  // a key
        left(37, 2),          // beside the asterisk
        left(38, 3),          // below it
        left(38, 2),          // the left click, then
        left(38, 2),          // the left button again
        "\x0b[\x01\x26",      // the left click broken off: unreadable after 5 s
        left(38, 2),
        right(38, 2),
    };
    // Far enough apart that each comes after the wait of the one before.
    int64_t at = t.clock.now_ms() + 1000;
    t.type_at(at, "y");
    for (const std::string& s : steps) {
        at += 7000;
        t.type_at(at, s);
    }
    mouse_setup(t.n);
    const std::string again = kTestScreen + kError;
    t.expect_output(kEnableQuestion + again + again + again + again + kTestScreen + kRightNext + kError +
                    kTestScreen + kError + kTestScreen + kRightNext + kEnabled);
    expect_mouse_on();
}

// A aborts the test, also after the left click: nothing changes, and hot keys
// are off again as they were.
TEST_F(MouseSetup, AAborts) {
    const char* aborts[] = {"A", "a"};
    for (const char* a : aborts) {
        SCOPED_TRACE(a);
        TestBoard tn;
        install_mousecfg(tn);
        tn.n.call.user.flags = uf_ansi_mono | uf_mouse;  // as at logon: the mouse was on last time
        type_each(tn, {"y", left(38, 2), a});
        mouse_setup(tn.n);
        tn.expect_output(kEnableQuestion + kTestScreen + kRightNext);
        EXPECT_EQ(tn.n.call.mouse_mode, 0);
        EXPECT_STREQ(tn.n.call.key_label, "Enter");
        EXPECT_EQ(+tn.n.call.user.flags, uf_ansi_mono | uf_mouse);
    }
}

// Answering no (or anything but Y) while the mouse is off turns bit 0 off.
TEST_F(MouseSetup, NoWhileOffClearsTheMouseBit) {
    t.n.call.user.flags |= uf_mouse;
    type_each(t, {"x"});
    mouse_setup(t.n);
    t.expect_output(kEnableQuestion);
    EXPECT_EQ(+t.n.call.user.flags, uf_ansi_mono | uf_level_lo);
    EXPECT_EQ(t.n.call.mouse_mode, 0);
}

TEST(MouseSetupInUse, TheRightButtonTurnsItOffTheLeftKeepsIt) {
    struct Case {
        std::string typed;
        bool stays_on;
    };
    const Case cases[] = {{right(5, 5), false}, {"y", false}, {left(5, 5), true}, {"n", true},
                          {"\x0bX", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(visible(c.typed));
        TestBoard t;
        install_mousecfg(t);
        mouse_caller(t);
        type_each(t, {c.typed});
        mouse_setup(t.n);
        t.expect_output(std::string(kCls) + "Do you want mouse support disabled (Right)=yes (Left)=no?");
        EXPECT_EQ(t.n.call.mouse_mode, c.stays_on ? 1 : 0);
        EXPECT_STREQ(t.n.call.key_label, c.stays_on ? "Click" : "Enter");
        EXPECT_EQ((t.n.call.user.flags & uf_mouse) != 0, c.stays_on);
        EXPECT_TRUE(t.n.call.user.flags & uf_hotkeys);  // they were on before
    }
}

TEST(MouseSetupRefused, WithoutMousecfgOrWithoutAnsi) {
    {
        TestBoard t;  // no MOUSECFG.DAT
        t.n.call.user.flags = uf_ansi_color;
        const int64_t start = t.clock.now_ms();
        mouse_setup(t.n);
        t.expect_output("\033[1;31;40mMouse support not available.\033[0;37;40m");
        EXPECT_EQ(t.clock.now_ms() - start, 1000);
    }
    {
        TestBoard t;
        install_mousecfg(t);
        t.n.call.user.flags = uf_hotkeys;  // plain ASCII
        t.type("y");
        const int64_t start = t.clock.now_ms();
        mouse_setup(t.n);
        t.expect_output("\r\nYou must have ANSI selected as the graphics mode before enabling\r\n mouse support.");
        EXPECT_EQ(t.clock.now_ms() - start, 2000);
        EXPECT_EQ(t.n.call.mouse_mode, 0);
        EXPECT_EQ(+t.n.call.user.flags, uf_hotkeys);
    }
}

// A caller lost at the question keeps what he had.
TEST_F(MouseSetup, ALostCallerKeepsHisSetting) {
    t.n.call.user.flags |= uf_mouse;
    t.line.hang_up_at(t.clock.now_ms() + 1000);
    mouse_setup(t.n);
    EXPECT_EQ(+t.n.call.user.flags, uf_ansi_mono | uf_level_lo | uf_mouse);
}

// A lost caller ends the test.
TEST_F(MouseSetup, ALostCallerEndsTheTest) {
    type_each(t, {"y", "x"});
    t.line.hang_up_at(t.clock.now_ms() + 5000);
    mouse_setup(t.n);
    EXPECT_EQ(t.n.call.connected, 0);
    EXPECT_EQ(t.n.call.mouse_mode, 0);
}

// At the local keyboard with the SysOp's mouse there is nothing to test;
// without it the test runs (and the SysOp aborts it).
TEST(MouseSetupLocal, WithAndWithoutTheSysOpsMouse) {
    {
        TestBoard t(TestNodeOptions{.local_call = true});
        install_mousecfg(t);
        t.n.call.user.flags = uf_ansi_color;
        t.n.call.mouse_driver = 1;
        t.press('y');
        mouse_setup(t.n);
        EXPECT_EQ(t.n.call.mouse_mode, 1);
        EXPECT_STREQ(t.n.call.key_label, "Click");
        EXPECT_EQ(+t.n.call.user.flags, uf_ansi_color | uf_mouse | uf_more | uf_hotkeys);
        EXPECT_EQ(t.screen_row(1), "Do you want mouse support enabled (Enter)=no?");
    }
    {
        TestBoard t(TestNodeOptions{.local_call = true});
        install_mousecfg(t);
        t.n.call.user.flags = uf_ansi_color;
        t.press('y');
        t.press('a');
        mouse_setup(t.n);
        EXPECT_EQ(t.n.call.mouse_mode, 0);
        EXPECT_EQ(+t.n.call.user.flags, uf_ansi_color);
        EXPECT_EQ(t.screen_row(1), "Mouse Test. (A)bort");
        EXPECT_EQ(t.screen_row(2), "Place mouse cursor on the asterik -> * <-");
    }
}

}  // namespace
}  // namespace qv::test
