// The chat itself: the split screen of ANSI callers byte for byte with its
// windows, word wrap, clearing and redrawing, the line chat of ASCII callers,
// the minutes in the bar, the chat time given back, F4, and a caller lost in
// the middle of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "node/comm/console.h"
#include "node/comm/keys.h"
#include "node/users/chat.h"
#include "node/users/sysop_keys.h"
#include "tests/chat/chat_fixture.h"

namespace qv::test {
namespace {

constexpr int kCtrlR = 18, kCtrlW = 23;

// The bar of row 13 for the test caller and the test board's SysOp.
const std::string kBar = " TEST CALLER \x19" + std::string(17, ' ') + "Time in Chat: 0  mins." +
                         std::string(3, ' ') + "\x18 SysOp" + std::string(17, ' ');
const std::string kHelpRow =
    " ^W to Clear Window  (Sysop: ^R to Reset, ESC to Quit)  All Sysop Keys Active";

std::string at(int row, int col) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "f"; }

// The chat screen of an ANSI color caller whose window ends at `bottom`.
std::string color_screen(int bottom = 24) {
    return "\x1b[2J\x1b[H\x1b[0;1;44m" + at(13, 1) + kBar + at(bottom, 1) + "\x1b[0;36m";
}
std::string clear_sysop() {
    std::string s = at(1, 1);
    for (int i = 0; i < 12; ++i) s += "\x1b[K\x1b[1B";
    return s + at(1, 1);
}
std::string clear_caller(int bottom = 24) {
    std::string s = at(14, 1);
    for (int row = 14; row <= bottom; ++row) s += "\x1b[K\x1b[1B";
    return s + at(14, 1);
}
// Characters typed one after the other on a row from a column.
std::string typed(int row, int col, std::string_view text) {
    std::string s;
    for (char c : text) s += at(row, col++) + c;
    return s;
}

TEST_F(ChatTest, TheSplitScreenCarriesBothSides) {
    ansi_color();
    sysop_at(start + 1000, "Hi");
    caller_at(start + 2000, "Yo");
    bool looked = false;
    look_at(start + 2500, [&] {
        looked = true;
        EXPECT_EQ(t.screen_row(1), "Hi");
        EXPECT_EQ(t.screen_row(14), "Yo");
        EXPECT_EQ(visible(t.screen_row(13)), visible(kBar.substr(0, 63)));
        EXPECT_EQ(t.screen_row(25), kHelpRow);
        EXPECT_EQ(n.screen.cell(1, 25).attr, 0x1F);   // white on blue
        EXPECT_EQ(n.screen.cell(40, 13).attr, 0x1F);  // bright white on blue
        EXPECT_EQ(n.screen.cell(1, 1).attr, 0x03);    // cyan
        EXPECT_EQ(n.call.in_chat, 1);
        EXPECT_EQ(n.call.chat_mark, 0);
    });
    key_at(start + 3000, kEsc);
    EXPECT_EQ(sysop_key(n, key_f(4)), kKeyDone);
    EXPECT_TRUE(looked);
    EXPECT_EQ(visible(received()), visible(color_screen() + at(14, 1) + typed(1, 1, "Hi") +
                                           typed(14, 1, "Yo") + "\x1b[2J\x1b[H"));
    EXPECT_EQ(n.call.in_chat, 0);
    EXPECT_EQ(n.call.time.time_allowed, kAllowedSecs);  // three seconds are not given back
}

TEST_F(ChatTest, AnAnsiCallerWithoutColorGetsTheBarInReverse) {
    ansi_mono();
    look_at(start + 500, [&] { EXPECT_EQ(n.screen.cell(40, 13).attr, 0x70); });
    key_at(start + 1000, kEsc);
    chat(n, 1);
    EXPECT_EQ(visible(received()),
              visible("\x1b[2J\x1b[H\x1b[7m" + at(13, 1) + kBar + at(24, 1) + "\x1b[0;37m" + at(14, 1) + "\x1b[2J\x1b[H"));
}

TEST_F(ChatTest, AnAsciiCallerGetsALineChat) {
    sysop_at(start + 1000, "Hi\r");
    caller_at(start + 2000, "Yo\r");
    key_at(start + 3000, kEsc);
    chat(n, 1);
    EXPECT_EQ(visible(received()), visible("\r\nHello TEST, this is the Sysop.\r\nHi\r\nYo\r\n\f"));
}

// F4 during a line chat starts no second chat inside it: the time of the one
// chat is given back once.
TEST_F(ChatTest, F4DuringALineChatDoesNothing) {
    key_at(start + 1000, key_f(4));
    key_at(start + 2000, 'x');
    key_at(start + 120000, kEsc);
    key_at(start + 121000, kEsc);  // would end a second chat
    bool looked = false;
    look_at(start + 1500, [&] {
        looked = true;
        EXPECT_EQ(n.call.in_chat, 1);
    });
    chat(n, 1);
    EXPECT_TRUE(looked);
    EXPECT_EQ(n.call.in_chat, 0);
    EXPECT_EQ(visible(received()), visible("\r\nHello TEST, this is the Sysop.\r\nx\f"));
    EXPECT_EQ(n.call.time.time_allowed, kAllowedSecs + 120);
}

TEST_F(ChatTest, AWordThatPassesTheRowGoesToTheNextRow) {
    ansi_color();
    const std::string first(70, 'a');
    sysop_at(start + 1000, first + " bcdefgh");
    // A word as long as the row stays on it.
    caller_at(start + 2000, std::string(80, 'x'));
    look_at(start + 2500, [&] {
        EXPECT_EQ(t.screen_row(1), first);
        EXPECT_EQ(t.screen_row(2), "bcdefgh");
        EXPECT_EQ(t.screen_row(14), std::string(77, 'x'));
        EXPECT_EQ(t.screen_row(15), "xxx");
    });
    key_at(start + 3000, kEsc);
    chat(n, 1);
    std::string erase;
    for (int i = 0; i < 6; ++i) erase += "\b \b";
    const std::string want = color_screen() + at(14, 1) + typed(1, 1, first + " bcdefg") + erase + "\r\nbcdefg" +
                             typed(2, 7, "h") + typed(14, 1, std::string(77, 'x')) + "\r\n" +
                             typed(15, 1, "xxx") + "\x1b[2J\x1b[H";
    EXPECT_EQ(visible(received()), visible(want));
}

// The SysOp's window ends at row 12; a caller with a 20-line screen gets
// rows 14-20.
TEST_F(ChatTest, AFullWindowIsClearedAndStartsAgain) {
    ansi_color();
    n.call.user.screen_lines = 20;
    sysop_at(start + 1000, std::string(12, '\r') + "z");
    caller_at(start + 2000, std::string(7, '\r') + "w");
    key_at(start + 3000, kEsc);
    chat(n, 1);
    std::string want = color_screen(20) + at(14, 1);
    for (int row = 1; row < 12; ++row) want += at(row, 1) + "\r\n";
    want += at(12, 1) + clear_sysop() + typed(1, 1, "z");
    for (int row = 14; row < 20; ++row) want += at(row, 1) + "\r\n";
    want += at(20, 1) + clear_caller(20) + typed(14, 1, "w") + "\x1b[2J\x1b[H";
    EXPECT_EQ(visible(received()), visible(want));
}

TEST_F(ChatTest, TheCallersWindowEndsAtHisLastRowAtMostRow24) {
    ansi_color();
    struct Case {
        int16_t lines;
        int bottom;
    };
    for (const Case c : {Case{20, 20}, Case{24, 24}, Case{25, 24}, Case{14, 14}, Case{10, 14}, Case{0, 14}}) {
        SCOPED_TRACE(c.lines);
        n.call.user.screen_lines = c.lines;
        key_at(t.clock.now_ms() + 100, kEsc);
        chat(n, 1);
        EXPECT_EQ(visible(received()), visible(color_screen(c.bottom) + at(14, 1) + "\x1b[2J\x1b[H"));
    }
}

TEST_F(ChatTest, ControlWClearsAWindowAndControlROrAFunctionKeyRedrawsTheScreen) {
    ansi_color();
    std::vector<int> keys = {'a', kCtrlW, 'b', kCtrlR, key_f(4), key_f(5), key_f(5)};
    line.at(start + 1000, [&] {
        for (int k : keys) t.press(k);
    });
    caller_at(start + 2000, "c\x17");
    key_at(start + 3000, kEsc);
    chat(n, 1);
    const std::string want = color_screen() + at(14, 1) + typed(1, 1, "a") + clear_sysop() + typed(1, 1, "b") +
                             color_screen() +  // ^R
                             // F4 does nothing while a chat runs; F5 turns the mirror off and on.
                             color_screen() + color_screen() + typed(14, 1, "c") + clear_caller() + "\x1b[2J\x1b[H";
    EXPECT_EQ(visible(received()), visible(want));
    EXPECT_EQ(n.call.local_video, 1);
}

TEST_F(ChatTest, BackspaceStopsAtTheFirstColumnAndTabIsIgnored) {
    ansi_color();
    sysop_at(start + 1000, "ab\b\b\b\tc");
    key_at(start + 2000, kEsc);
    look_at(start + 1500, [&] { EXPECT_EQ(t.screen_row(1), "c"); });
    chat(n, 1);
    const std::string want = color_screen() + at(14, 1) + typed(1, 1, "ab") + at(1, 3) + "\b \b" + at(1, 2) +
                             "\b \b" + at(1, 1) + at(1, 1) + typed(1, 1, "c") + "\x1b[2J\x1b[H";
    EXPECT_EQ(visible(received()), visible(want));
}

// A long name is cut so that the chat time keeps its place in the bar.
TEST_F(ChatTest, ALongNameLeavesTheChatTimeInItsPlace) {
    ansi_color();
    set_slot(n.call.user.name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ ABCDEFGH");
    look_at(start + 500, [&] {
        const std::string row = t.screen_row(13);
        EXPECT_EQ(row.substr(0, 31), " ABCDEFGHIJKLMNOPQRSTUVWXYZ A \x19");
        EXPECT_EQ(row.substr(31, 15), "Time in Chat: 0");
    });
    key_at(start + 1000, kEsc);
    chat(n, 1);
}

// Seconds of chat by when the SysOp ends it: the minutes shown in the bar
// and the time given back.
TEST_F(ChatTest, AChatOfMoreThanAMinuteIsGivenBack) {
    ansi_color();
    struct Case {
        int secs;
        const char* minutes;  // shown in the bar, one digit each
        int32_t back;
    };
    const Case cases[] = {
        {45, "", 0}, {60, "", 0}, {61, "1", 61}, {180, "12", 180}, {250, "1234", 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secs);
        n.call.time.time_allowed = kAllowedSecs;
        n.call.time.logon_time = t.clock.now();
        n.call.time.warned5 = 1;
        const int64_t from = t.clock.now_ms();
        key_at(from + c.secs * 1000LL, kEsc);
        chat(n, 1);
        std::string want = color_screen() + at(14, 1);
        for (const char* m = c.minutes; *m; ++m) want += at(13, 46) + "\x1b[0;1;44m" + *m + "\x1b[0;36m";
        EXPECT_EQ(visible(received()), visible(want + "\x1b[2J\x1b[H"));
        EXPECT_EQ(n.call.time.time_allowed, kAllowedSecs + c.back);
        EXPECT_EQ(n.call.time.warned5, c.back ? 0 : 1);
    }
}

TEST_F(ChatTest, TheLineChatIsGivenBackToo) {
    key_at(start + 180000, kEsc);
    chat(n, 1);
    EXPECT_EQ(n.call.time.time_allowed, kAllowedSecs + 180);
    // The status line shows the minutes left after it: the three minutes of
    // the chat did not count.
    EXPECT_NE(t.screen_row(25).find("Online: 3  Left: 60"), std::string::npos) << t.screen_row(25);
}

TEST_F(ChatTest, ACallerLostInTheChatEndsItWithNothingGivenBack) {
    ansi_color();
    line.hang_up_at(start + 90000);
    chat(n, 1);
    EXPECT_EQ(n.call.in_chat, 0);
    EXPECT_EQ(n.call.connected, 0);
    EXPECT_EQ(n.call.time.time_allowed, kAllowedSecs);
    EXPECT_LT(elapsed(), 91000);
}

TEST_F(ChatTest, F4StartsAChatOnlyWhileACallerIsOn) {
    line.set_carrier(false);
    EXPECT_EQ(sysop_key(n, key_f(4)), 0);
    EXPECT_EQ(received(), "");
    EXPECT_EQ(n.call.in_chat, 0);
}

// The chat waits in the driver's wait: a chat of ten minutes with nothing
// typed wakes the node about once a minute, for the minutes in the bar.
TEST_F(ChatTest, AnIdleChatWakesOnlyForTheMinutes) {
    ansi_color();
    key_at(start + 600000, kEsc);
    const int waits = t.clock.waits();
    chat(n, 1);
    EXPECT_LE(t.clock.waits() - waits, 40);
    EXPECT_EQ(count_of(received(), at(13, 46)), 9);
}

}  // namespace
}  // namespace qv::test
