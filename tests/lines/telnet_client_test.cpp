// The Debian telnet client in a UTF-8 terminal (a tmux pane), as most callers
// come today: a new caller enrols with a typo taken back by the Backspace key
// (which sends DEL), his window's height is the default screen length, the
// welcome screens wait to be read, the main menu is drawn from the top of the
// screen in its frame, drawn with the box characters of a UTF-8 terminal
// (the modem program found the terminal UTF-8 and translates the screens'
// CP437), a help screen waits to be read, and he logs off.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "formats/user.h"
#include "tests/lines/line_system.h"
#include "tests/support/pane.h"
#include "tests/support/support.h"

namespace qv::lines {
namespace {

using namespace std::chrono_literals;
using test::Pane;
using test::quoted;

constexpr int kCols = 80, kRows = 24;  // a window of 24 rows: its NAWS is the default screen length

// The row of the pane (0-based) that first shows `text`; -1 when none does.
int row_of(const std::string& screen, const std::string& text) {
    int row = 0;
    for (size_t at = 0; at < screen.size(); ++row) {
        const size_t end = screen.find('\n', at);
        const std::string line = screen.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.find(text) != std::string::npos) return row;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return -1;
}

std::string tail_of(const std::string& path) {
    const std::string all = test::run("cat " + quoted(path));
    return all.substr(all.size() > 600 ? all.size() - 600 : 0);
}

TEST(TelnetClient, ANewCallerEnrolsReadsAHelpScreenAndLogsOff) {
    if (!test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    int st = -1;
    test::run("command -v telnet", &st);
    if (st != 0) GTEST_SKIP() << "the telnet client is not installed";

    LineSystem sys;
    std::string why;
    ASSERT_TRUE(sys.create(1, &why)) << why;
    ASSERT_TRUE(sys.start(1)) << sys.diagnostics();

    const std::string raw = sys.dir + "/received";
    Pane pane(sys.dir + "/tmux.sock", kCols, kRows);
    ASSERT_TRUE(pane.start("env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color telnet 127.0.0.1 " +
                           std::to_string(sys.port(1)) + " | tee " + quoted(raw) + "; sleep 60"));
    auto at = [&](const std::string& text) {
        const bool shown = pane.wait_for(text, 10s);
        EXPECT_TRUE(shown) << "waiting for " << text << "\n" << pane.screen() << sys.diagnostics()
                           << "\nthe client's last bytes: " << test::visible(tail_of(raw));
        return shown;
    };

    ASSERT_TRUE(at("Your Name/Handle"));
    pane.type("NEW");
    pane.keys("Enter");
    ASSERT_TRUE(at("Enter complete Name or Handle :"));
    pane.type("Tess Cqx");
    pane.keys("BSpace BSpace");  // today's Backspace key: DEL
    pane.type("aller");
    pane.keys("Enter");
    // Until hot keys are on an answer is a line; from then on one key.
    const struct {
        const char* prompt;
        const char* typed;
        bool enter = true;
    } steps[] = {
        {"Enter Password to use (15 chars max):", "pw1234"},
        {"Re-enter your password for verification:", "pw1234"},
        {"Enter your phone number in format 000-000-0000:", "555-123-4567"},
        {"Enter your City and State:", "Springfield, XX"},
        {"Graphics Mode #:", "1"},
        {"Enter your comm program's type from the list above:", "2"},
        {"( 24 is the default ):", ""},  // the window's height
        {"Full Screen Message Editor (Enter)=yes?", ""},
        {"Do you want HotKeys enabled (Enter)=yes?", "Y"},
        {"More prompts (page prompts) displayed (Enter)=yes?", ""},
        {"select a default Transfer Protocol (Enter)=yes?", "N", false},
    };
    for (const auto& s : steps) {
        ASSERT_TRUE(at(s.prompt));
        if (*s.typed) pane.type(s.typed);
        if (s.enter) pane.keys("Enter");
    }
    // The welcome screens, each read before the next.
    for (const char* screen : {"Welcome to the", "How this board works", "A word to new callers"}) {
        ASSERT_TRUE(at(screen));
        ASSERT_TRUE(at("Any key to continue...."));
        pane.type(" ");
    }
    ASSERT_TRUE(at("Check for new mail and bulletins"));
    pane.type("N");
    ASSERT_TRUE(at("Command?"));
    ASSERT_TRUE(at("[G] Goodbye"));
    // Drawn from the top of the screen, whatever came before it.
    const std::string menu = pane.screen();
    const int title = row_of(menu, "Main Menu");
    EXPECT_GE(title, 0) << menu;
    EXPECT_LE(title, 2) << menu;
    EXPECT_NE(menu.find("\u2554\u2550\u2550\u2550"), std::string::npos) << "the menu's frame\n" << menu;
    EXPECT_NE(menu.find("\u2551"), std::string::npos) << menu;
    EXPECT_EQ(test::run("cat " + quoted(raw)).find("\xC9\xCD\xCD\xCD"), std::string::npos)
        << "no CP437 byte reaches the UTF-8 terminal";
    EXPECT_NE(sys.read("node1/modem.log").find("charset utf8"), std::string::npos) << sys.read("node1/modem.log");

    pane.type("H");
    ASSERT_TRUE(at("Main Menu Help"));
    ASSERT_TRUE(at("Any key to continue...."));
    EXPECT_TRUE(pane.wait_for("Main Menu Help", 1s)) << "the help stays until a key";
    pane.type(" ");
    ASSERT_TRUE(pane.wait_gone("Main Menu Help", 10s)) << pane.screen();
    ASSERT_TRUE(at("Command?"));
    pane.type("G");
    ASSERT_TRUE(at("Log off system"));
    pane.keys("Enter");
    ASSERT_TRUE(at("Connection closed by foreign host."));

    const UserRecord u = sys.record<UserRecord>("common/USERINFO.DAT", 1);
    EXPECT_EQ(std::string(slot_text(u.name)), "Tess Caller");
    EXPECT_EQ(+u.screen_lines, kRows);
}

}  // namespace
}  // namespace qv::lines
