// A whole call on the sample system by a caller who used the mouse last time:
// the mouse question and test at logon, the mail question and the log-off
// question answered with the buttons, the main menu's Goodbye clicked on the
// sample's mouse menu, and the mouse bit kept in the stored record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "formats/mouse.h"
#include "node/core/call_cycle.h"
#include "node/boards/sysexit.h"
#include "tests/mouse/mouse_fixture.h"
#include "tests/startup/sample_node.h"

namespace qv::test {
namespace {

class MouseCall : public SampleNode {
protected:
    MouseCall() : SampleNode(TestNodeOptions{}) {}

    UserRecord sysop() const { return record<UserRecord>("common/USERINFO.DAT"); }
    void store(const UserRecord& u) const {
        write("common/USERINFO.DAT", std::string(reinterpret_cast<const char*>(&u), sizeof u));
    }
};

constexpr int kGoodbye = 6;  // main menu command

TEST_F(MouseCall, TheMouseIsTestedAtLogonAndDrivesTheCall) {
    UserRecord u = sysop();
    u.flags |= uf_mouse;
    store(u);
    const MouseRegion goodbye = record<MouseConfig>("node1/MOUSECFG.DAT").main_menu[kGoodbye];
    ASSERT_GT(+goodbye.row, 0);
    ASSERT_EQ(start({"/B2400", "/E3"}), -1);
    // One answer per prompt, each a minute after the last, so that no
    // display swallows the next one.
    const int64_t t0 = plat::clock().now_ms();
    const std::string answers[] = {
        std::string(kSysopName) + " " + kSysopPassword + "\r",
        "Y",             // mouse support enabled: the test follows
        left(38, 2),
        right(38, 2),
        left(1, 1),      // the two welcome screens' pauses
        left(1, 1),
        left(1, 1),      // no mail check
        left(goodbye.first_col, goodbye.row),
        right(1, 1),     // yes, log off
    };
    int64_t at = t0;
    for (const std::string& a : answers) t.type_at(at += 60000, a);
    EXPECT_EQ(t.exit_level([&] { one_call(t.n); }), 3);
    const std::string out = t.line.output();
    for (const char* shown : {"Do you want mouse support enabled", "Place mouse cursor on the asterik -> * <-",
                              "Click right mouse button once.", "Mouse support enabled.",
                              "Check for new mail and bulletins", "Log off system"}) {
        EXPECT_NE(out.find(shown), std::string::npos) << shown << "\n" << visible(out);
    }
    // The mail and log-off questions are the mouse's.
    const size_t mail = out.find("Check for new mail and bulletins");
    ASSERT_NE(mail, std::string::npos);
    EXPECT_NE(out.find("(Right)=yes (Left)=no?", mail), std::string::npos);
    EXPECT_NE(out.find("Log off system\x1b[36;40m (Right)=yes (Left)=no?"), std::string::npos) << visible(out);
    EXPECT_TRUE(sysop().flags & uf_mouse);
}

// A call saved for a door goes on with the mouse: its default key is still
// the click, and the menus are the mouse's.
class MouseReload : public SampleNode {};

TEST_F(MouseReload, TheReloadedCallKeepsTheMouse) {
    ASSERT_EQ(start({"/L"}), -1);
    CallState& c = t.n.call;
    c.user = record<UserRecord>("common/USERINFO.DAT");
    c.user.flags |= uf_mouse;
    c.logged_on = 1;
    c.connected = 1;
    c.mouse_mode = 1;
    set_slot(c.key_label, "Click");
    c.time.logon_time = plat::clock().now() - 60;
    c.time.time_allowed = 3600;
    c.exit_level = 5;
    ASSERT_EQ(save_exit_state(t.n), 1);

    t.n.sentinels.clear();
    t.n.call = CallState{};
    ASSERT_EQ(start({}), -1);
    ASSERT_EQ(t.n.call.reload, 1);
    ASSERT_EQ(t.n.call.mouse_mode, 1);
    // The door list is left with Q, the main menu with G and Enter.
    for (int key : {'Q', 'G', '\r'}) t.press(key);
    EXPECT_EQ(t.exit_level([&] { one_call(t.n); }), 5) << screen();
    EXPECT_STREQ(t.n.call.key_label, "Click");
    EXPECT_TRUE(t.n.mouse.available);  // the sample's MOUSECFG.DAT
}

}  // namespace
}  // namespace qv::test
