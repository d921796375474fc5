// The page and configuration commands of the three menus: each menu's key
// for the command pages the SysOp (and chats when he answers) or opens the
// configuration menu, and the caller is back at the same menu afterwards.
#include <gtest/gtest.h>

#include <string>

#include "node/boards/menus.h"
#include "tests/chat/timed_line.h"
#include "tests/menus/menu_fixtures.h"

namespace qv::test {
namespace {

constexpr int kEnter = 13, kEsc = 27;

struct MenuCase {
    const char* name;
    void (*menu)(BoardSession&);
    const char* screen;  // the menu screen's text
    char page_key;
    char config_key;
    const char* leave;   // what leaves the menu
};
const MenuCase kMenus[] = {
    {"main", main_menu, "main", 'p', 'x', "g\r"},
    {"message", message_menu, "msgs", 'p', 'u', "q\r"},
    {"files", files_menu, "file", 'p', 'z', "q\r"},
};

// A caller at a test board with its three menus, one for each case.
struct MenuRun {
    MenuRun() {
        put_on_port(t, line, true);
        install_menus(t);
        install_screens(t);
        n.call.logged_on = 1;
        n.call.time.logon_time = t.clock.now();
        n.call.time.time_allowed = 3600;
        n.call.time.last_status = t.clock.now();
        start = t.clock.now_ms();
    }
    void caller_at(int64_t ms, std::string_view text) { line.feed_at(start + ms, text); }
    void key_at(int64_t ms, int key) {
        line.at(start + ms, [this, key] { t.press(key); });
    }
    // Runs a menu to its end (the main menu ends with the log-off).
    std::string run(const MenuCase& m) {
        (void)t.exit_level([&] { m.menu(n); });
        t.flush();
        return line.take_output();
    }
    static std::string prompt(const MenuCase& m, const std::string& echo) {
        return "\f" + std::string(m.screen) + "\r\nCommand?" + echo;
    }

    TimedLine<FakeLine> line;
    TestBoard t;
    BoardSession& n = t.n;
    int64_t start = 0;
};

TEST(MenuCommands, ThePageCommandPagesTheSysOpAndChats) {
    for (const MenuCase& m : kMenus) {
        SCOPED_TRACE(m.name);
        MenuRun r;
        r.caller_at(1000, std::string(1, m.page_key) + "\r");
        r.key_at(2000, kEnter);
        r.key_at(3000, kEsc);
        r.caller_at(4000, m.leave);
        r.caller_at(5000, "y\r");
        const std::string got = r.run(m);
        const std::string echo(1, static_cast<char>(m.page_key - 'a' + 'A'));
        const size_t page = got.find(MenuRun::prompt(m, echo + "\r") + "\r\nPaging SysOp (Enter)=abort..");
        ASSERT_NE(page, std::string::npos) << visible(got);
        const size_t hello = got.find("\r\nHello TEST, this is the Sysop.\r\n\f", page);
        ASSERT_NE(hello, std::string::npos) << visible(got);
        EXPECT_NE(got.find(MenuRun::prompt(m, ""), hello), std::string::npos) << visible(got);
        EXPECT_EQ(r.n.call.pages_this_call, 1);
    }
}

TEST(MenuCommands, TheConfigurationCommandOpensTheConfigurationMenu) {
    for (const MenuCase& m : kMenus) {
        SCOPED_TRACE(m.name);
        MenuRun r;
        r.caller_at(1000, std::string(1, m.config_key) + "\r");
        r.caller_at(2000, "h\r");
        r.caller_at(3000, "q");  // hot keys now
        r.caller_at(4000, std::string(1, m.leave[0]));
        r.caller_at(5000, "y");
        const std::string got = r.run(m);
        const std::string echo(1, static_cast<char>(m.config_key - 'a' + 'A'));
        const size_t menu = got.find(MenuRun::prompt(m, echo + "\r") + "\f \r\n  Configuration Menu\r\n");
        ASSERT_NE(menu, std::string::npos) << visible(got);
        EXPECT_NE(got.find("  (H)otKeys           ON \r\n", menu), std::string::npos) << visible(got);
        EXPECT_NE(got.find("(Enter)=none? " + MenuRun::prompt(m, ""), menu), std::string::npos) << visible(got);
        EXPECT_EQ(+r.n.call.user.flags, uf_hotkeys);
    }
}

}  // namespace
}  // namespace qv::test
