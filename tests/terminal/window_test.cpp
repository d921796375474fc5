// The caller's window as his line tells it (a telnet caller's NAWS through
// the virtual modem): the page length before logon, a window change during
// the call, and the terminal type in NODE.LOG.
#include <gtest/gtest.h>

#include <string>

#include "node/comm/caller_window.h"
#include "node/comm/display.h"
#include "node/comm/log.h"
#include "node/comm/terminal.h"
#include "node/comm/comm.h"
#include "tests/support/support.h"

namespace qv {
namespace {

using test::TestTerminal;
using test::visible;

constexpr int kMore = uf_more;

// A screen of `count` numbered lines in the screens directory.
void write_lines(TestTerminal& t, const char* name, int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
    t.dir.write(std::string("BBS/SCREENS/") + name + ".ASC", text);
}

// The lines shown before the first More prompt.
int lines_before_more(const std::string& out) {
    const size_t more = out.find("More ");
    if (more == std::string::npos) return -1;
    int k = 0;
    for (size_t i = 0; i < more; ++i) k += out[i] == '\n';
    return k;
}

TEST(CallerWindow, BeforeLogonThePageIsTheWindow) {
    struct Case {
        bool told;
        int rows;
        int lines;  // before the More prompt
    };
    // Untold, the 10 lines of the shortest screen; told, the window less one.
    for (const Case& c : {Case{false, 0, 9}, Case{true, 30, 24}, Case{true, 20, 19}, Case{true, 4, 9}}) {
        SCOPED_TRACE(c.rows);
        TestTerminal t;
        t.n.call.user = UserRecord{};
        t.n.call.user.flags = kMore;
        t.n.call.logged_on = 0;
        if (c.told) t.line.set_terminal(80, c.rows, "xterm-256color");
        write_lines(t, "LONG", 40);
        t.type("N");
        showa(t.n, scr_screens, "LONG");
        EXPECT_EQ(lines_before_more(t.output()), c.lines);
    }
}

// A caller who has his screen length already (his record, or the answer at
// enrolment) keeps it before logon whatever the window says.
TEST(CallerWindow, BeforeLogonAChosenLengthStays) {
    TestTerminal t;
    t.n.call.logged_on = 0;
    t.n.call.user.screen_lines = 16;
    t.line.set_terminal(80, 40);
    note_window(t.n);
    EXPECT_EQ(+t.n.call.user.screen_lines, 16);
    EXPECT_EQ(window_lines(t.n), 25);
}

// Logged on: the window as it was at logon changes nothing; a change of it
// is the page length of this call (at least 10, at most 25), and the record
// keeps the length the caller chose.  A length he chooses meanwhile is his.
TEST(CallerWindow, AWindowChangeDuringTheCallIsThatCallsPageLength) {
    TestTerminal t;
    t.n.call.logged_on = 1;
    t.n.call.user.screen_lines = 24;
    t.line.set_terminal(80, 24);
    note_window(t.n);
    EXPECT_EQ(+t.n.call.user.screen_lines, 24);

    t.line.set_terminal(80, 15);  // the caller made his window smaller
    t.type("x");
    wait_input(t.n);
    EXPECT_EQ(+t.n.call.user.screen_lines, 15);
    EXPECT_EQ(chosen_screen_lines(t.n), 24);

    write_lines(t, "LONG", 40);
    t.n.call.user.flags = kMore;
    t.output();
    t.type("N");
    showa(t.n, scr_screens, "LONG");
    EXPECT_EQ(lines_before_more(t.output()), 14);

    t.line.set_terminal(80, 5);
    note_window(t.n);
    EXPECT_EQ(+t.n.call.user.screen_lines, 10) << "never below the shortest screen";
    t.line.set_terminal(132, 60);
    note_window(t.n);
    EXPECT_EQ(+t.n.call.user.screen_lines, 25);
    EXPECT_EQ(chosen_screen_lines(t.n), 24);

    t.n.call.user.screen_lines = 18;  // the configuration menu: his own choice
    EXPECT_EQ(chosen_screen_lines(t.n), 18);
    t.line.set_terminal(80, 12);
    note_window(t.n);
    EXPECT_EQ(+t.n.call.user.screen_lines, 12);
    EXPECT_EQ(chosen_screen_lines(t.n), 18);
}

// A window first told after logon (a slow answer, or the node restarted for a
// door) is not a change: the caller's length stays.
TEST(CallerWindow, AWindowFirstToldAfterLogonChangesNothing) {
    TestTerminal t;
    t.n.call.logged_on = 1;
    t.n.call.user.screen_lines = 22;
    note_window(t.n);
    t.line.set_terminal(80, 40);
    note_window(t.n);
    EXPECT_EQ(+t.n.call.user.screen_lines, 22);
    t.line.set_terminal(80, 14);
    note_window(t.n);
    EXPECT_EQ(+t.n.call.user.screen_lines, 14);
}

// The terminal type and window go into NODE.LOG with the online line.
TEST(CallerWindow, TheTerminalIsLoggedWithTheOnlineLine) {
    struct Case {
        bool told;
        int cols, rows;
        const char* ttype;
        const char* logged;  // nullptr: no terminal line
    };
    const Case cases[] = {
        {false, 0, 0, "", nullptr},
        {true, 100, 30, "xterm-256color", "  Terminal: xterm-256color, window 100 x 30\r\n"},
        {true, 80, 24, "", "  Terminal: unknown, window 80 x 24\r\n"},
        {true, 0, 0, "ANSI", "  Terminal: ANSI\r\n"},
        {true, 80, 24, "evil\r\nforged", "  Terminal: evil  forged, window 80 x 24\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ttype);
        TestTerminal t;
        if (c.told) t.line.set_terminal(c.cols, c.rows, c.ttype);
        set_slot(t.n.call.user.name, "JOE SMITH");
        syslog(t.n, 1, "");
        const std::string log = t.dir.read("BBS/NODE.LOG");
        ASSERT_NE(log.find("online at"), std::string::npos) << visible(log);
        const size_t online_end = log.find("baud\r\n") + 6;
        if (!c.logged) {
            EXPECT_EQ(log.size(), online_end) << visible(log);
            continue;
        }
        const std::string after = log.substr(online_end);
        ASSERT_GE(after.size(), 16u) << visible(log);
        EXPECT_EQ(after.substr(16), c.logged) << visible(log);  // after the time stamp
    }
}

}  // namespace
}  // namespace qv
