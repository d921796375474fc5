// Input from the caller and the local keyboard: lines, keys, yes/no questions,
// the pauses, inactivity and a lost carrier.  What the caller sees is compared
// byte for byte.
#include <gtest/gtest.h>

#include <functional>

#include "node/comm/console.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/comm/comm.h"
#include "node/users/limits.h"
#include "node/users/session.h"
#include "tests/support/support.h"
#include "tests/terminal/deadline_clock.h"

namespace qv {
namespace {

using test::DeadlineClock;
using test::kTestStartMs;
using test::TestSession;
using test::TestTerminal;
using test::TestNodeOptions;
using test::visible;

constexpr int64_t kSec = 1000;

void hot(Terminal& n) { n.call.user.flags |= uf_hotkeys; }

// ---- get_line ----------------------------------------------------------------

TEST(GetLine, Cases) {
    struct Case {
        const char* name;
        const char* typed;
        int max;
        uint8_t upper;
        int16_t password;
        const char* line;
        const char* echo;
    };
    // Enter is echoed as CR CR LF on a plain line, as CR alone with line_upper and as CR LF for a
    // password; a line that fills up gets no line end. Tracing "AB\bC\r": B is erased with
    // backspace, space, backspace, C takes its place, and "AC" is stored. A backspace with nothing
    // to erase sends nothing, so the prompt itself is not eaten.
    const Case cases[] = {
        {"max reached ends without Enter", "ABC", 3, 0, 0, "ABC", "ABC"},
        {"what follows a full line stays unread", "ABCD\r", 3, 0, 0, "ABC", "ABC"},
        {"Enter ends a short line", "A\r", 3, 0, 0, "A", "A\r\r\n"},
        {"Enter alone", "\r", 3, 0, 0, "", "\r\r\n"},
        {"backspace erases", "AB\bC\r", 5, 0, 0, "AC", "AB\b \bC\r\r\n"},
        {"backspace at the start sends nothing", "\b\bA\r", 5, 0, 0, "A", "A\r\r\n"},
        {"upper-case echo keeps the case stored", "ab\r", 5, 1, 0, "ab", "AB\r"},
        {"password echoes stars, not for Enter", "secret\r", 15, 0, 1, "secret", "******\r\n"},
        {"password filling the line", "abc", 3, 0, 1, "abc", "***"},
        {"control characters are neither stored nor echoed", "a\x01\x07\x1b\tb\r", 5, 0, 0, "ab", "ab\r\r\n"},
        {"DEL erases like backspace", "AB\x7f" "C\r", 5, 0, 0, "AC", "AB\b \bC\r\r\n"},
        {"DEL at the start sends nothing", "\x7f" "A\r", 5, 0, 0, "A", "A\r\r\n"},
        {"DEL in a password", "ab\x7f" "c\r", 5, 0, 1, "ac", "**\b \b*\r\n"},
        {"a bare LF ends the line", "A\n", 3, 0, 0, "A", "A\r\r\n"},
        {"cursor keys in CSI and SS3 form type nothing", "A\x1b[D\x1b[1;5C\x1bOA\x1b[H\x1b[F" "B\r", 5, 0, 0,
         "AB", "AB\r\r\n"},
        {"Home End Ins Del PgUp PgDn type nothing", "A\x1b[1~\x1b[4~\x1b[2~\x1b[3~\x1b[5~\x1b[6~" "B\r", 5, 0, 0,
         "AB", "AB\r\r\n"},
        {"F-keys of xterm, the VT220 and the Linux console type nothing",
         "A\x1bOP\x1b[15~\x1b[24~\x1b[[A\x1b[[E" "B\r", 5, 0, 0, "AB", "AB\r\r\n"},
        {"an Alt key types nothing", "A\x1b" "xB\r", 5, 0, 0, "AB", "AB\r\r\n"},
        {"a clear-screen typed at the prompt never reaches a screen", "A\x1b[2JB\r", 5, 0, 0, "AB",
         "AB\r\r\n"},
        {"bytes FE and FF are only bytes", "\xFE\xFF\r", 5, 0, 0, "\xFE\xFF", "\xFE\xFF\r\r\n"},
        {"max 0 reads nothing", "X", 0, 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestTerminal t;
        t.n.term.line_upper = c.upper;
        t.n.term.pw_echo = c.password;
        t.type(c.typed);
        // max counts characters, so the buffer needs one more for the terminator. The '#' filling
        // makes a missing terminator visible, also for max 0, where the line must still come back
        // empty.
        std::vector<char> buf(static_cast<size_t>(c.max) + 1, '#');
        get_line(t.n, buf.data(), c.max);
        EXPECT_EQ(visible(buf.data()), visible(c.line));
        t.expect_output(c.echo);
    }
}

// Each way a client ends a line is one Enter: CR, LF, CR LF, CR NUL, LF CR;
// two of them are two lines.
TEST(GetLine, EveryFormOfALineEndIsOneEnter) {
    struct Case {
        std::string typed;
        std::vector<std::string> lines;
    };
    // A line end of two different characters is one Enter, the same character twice is two. The
    // length 6 is given because the string contains NULs, which would cut a plain literal short.
    const Case cases[] = {
        {"A\rB\r", {"A", "B"}},
        {"A\nB\n", {"A", "B"}},
        {"A\r\nB\r\n", {"A", "B"}},
        {std::string("A\r\0B\r\0", 6), {"A", "B"}},
        {"A\n\rB\n\r", {"A", "B"}},
        {"\r\n\r\nB\r", {"", "", "B"}},
        {"\n\nB\n", {"", "", "B"}},
        {"A\r\rB\r", {"A", "", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(visible(c.typed));
        TestTerminal t;
        t.type(c.typed);
        for (const std::string& want : c.lines) {
            char buf[10];
            get_line(t.n, buf, 9);
            EXPECT_EQ(std::string(buf), want);
        }
        char buf[10];
        // A half left over from a line end would return an empty line while the caller is still
        // connected. With nothing left the wait lasts until the hang-up one second later, and the
        // check of connected tells the two apart.
        t.line.hang_up_at(t.clock.now_ms() + kSec);
        get_line(t.n, buf, 9);  // nothing is left of the line ends: the caller goes before the next Enter
        EXPECT_EQ(std::string(buf), "");
        EXPECT_EQ(t.n.call.connected, 0);
    }
}

// A sequence that arrives in pieces is still one key; a lone ESC becomes a
// key once nothing follows within the sequence time, and the start of a
// sequence that never ends is dropped whole.
TEST(GetLine, SequencesInPiecesAndALoneEsc) {
    struct Case {
        std::vector<std::string> pieces;  // 50 ms apart
        int64_t last_after_ms;            // the last piece's delay
        std::string line;
    };
    // In the last two cases B could be taken as the end of the sequence: ESC [ 1 B and ESC O B
    // both have the form of a cursor key. Because a second passes first, the unfinished start is
    // dropped and B is text.
    const Case cases[] = {
        {{"A\x1b", "[", "D", "B\r"}, 50, "AB"},
        {{"A\x1b", "[1;5", "C", "B\r"}, 50, "AB"},
        {{"A\x1b", "B\r"}, 1000, "AB"},          // Esc, then B a second later
        {{"A\x1b[1", "B\r"}, 1000, "AB"},        // broken off: dropped whole
        {{"A\x1bO", "B\r"}, 1000, "AB"},         // broken off too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(visible(c.pieces[0] + c.pieces[1]));
        TestTerminal t;
        int64_t at = t.clock.now_ms();
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            // Pieces are queued at running times: 50, 100, 150 and 200 ms for the first case, but
            // 50 and 1050 ms for the lone Esc.
            at += i + 1 == c.pieces.size() ? c.last_after_ms : 50;
            t.type_at(at, c.pieces[i]);
        }
        char buf[10];
        get_line(t.n, buf, 9);
        EXPECT_EQ(std::string(buf), c.line);
        t.expect_output(c.line + "\r\r\n");
    }
}

// The slot holds what the prompt reads plus the terminator, never more.
TEST(GetLine, ALongWordNeverOverrunsItsSlot) {
    TestTerminal t;
    // guard lies directly behind buf, so a write past the fourth byte changes a '#'. Limit 3 plus
    // the terminator fills buf exactly.
    struct Guarded {
        char buf[4];
        char guard[8];
    } g;
    std::memset(&g, '#', sizeof g);
    t.type("ABCDEFGHIJ\r");
    get_line(t.n, g.buf, 3);
    EXPECT_STREQ(g.buf, "ABC");
    EXPECT_EQ(std::string(g.guard, sizeof g.guard), std::string(8, '#'));
}

TEST(GetLine, LocalKeysCountToo) {
    TestTerminal t;
    push_local_key(t.n, 'h');
    push_local_key(t.n, 'i');
    push_local_key(t.n, '\r');
    char buf[10];
    get_line(t.n, buf, 9);
    EXPECT_STREQ(buf, "hi");
    t.expect_output("hi\r\r\n");
}

TEST(GetLine, ColorAroundTheLine) {
    TestTerminal t;
    t.n.call.user.flags |= uf_ansi_color;
    t.n.term.cur_bright = 0;
    t.type("x\r");
    char buf[4];
    // Color 11 is 8 for bright plus 3 for cyan, sent as 1;36; 40 is the black background. The
    // color is put back after the echo of Enter.
    get_line_color(t.n, 11, buf, 3);
    EXPECT_STREQ(buf, "x");
    t.expect_output("\033[1;36;40mx\r\r\n\033[0;37;40m");
}

TEST(GetLine, LostCarrierGivesAnEmptyLine) {
    TestTerminal t;
    // No Enter follows, so the wait runs to the hang-up; what had been typed is thrown away
    // instead of being returned as an answer.
    t.type("AB");
    t.line.hang_up_at(kTestStartMs + 5 * kSec);
    char buf[10];
    get_line(t.n, buf, 9);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(t.n.call.connected, 0);
}

// ---- inactivity ----------------------------------------------------------------

TEST(WaitInput, InactivityZeroEndsTheCallOnTheFirstWait) {
    TestTerminal t;
    t.n.cfg.inactivity_secs = 0;
    t.n.call.user.bad_exits = 2;
    char buf[10];
    get_line(t.n, buf, 9);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(t.n.call.connected, 0);
    // The earlier count of 2 goes up by one: an inactivity drop counts as a bad exit.
    EXPECT_EQ(int{t.n.call.user.bad_exits}, 3);
    EXPECT_EQ(t.line.output(), "\r\nUser inactivity, dropping carrier.\r\n\n");
    EXPECT_LT(t.clock.now_ms(), kTestStartMs + 60 * kSec);  // only the hang-up took time
}

TEST(WaitInput, InactivityEndsTheCallAtItsDeadline) {
    TestTerminal t;
    t.n.cfg.inactivity_secs = 300;
    wait_input(t.n);
    EXPECT_EQ(t.n.call.connected, 0);
    EXPECT_GE(t.clock.now_ms(), kTestStartMs + 300 * kSec);
    EXPECT_LT(t.clock.now_ms(), kTestStartMs + 360 * kSec);  // then hung up at once
    EXPECT_EQ(int{t.n.call.user.bad_exits}, 1);
    EXPECT_EQ(t.line.output(), "\r\nUser inactivity, dropping carrier.\r\n\n");
}

TEST(WaitInput, AKeyBeforeTheDeadlineKeepsTheCall) {
    TestTerminal t;
    t.n.cfg.inactivity_secs = 300;
    t.type_at(kTestStartMs + 299 * kSec, "k");
    const int waits_before = t.clock.waits();
    wait_input(t.n);
    // The wait blocked until the key came instead of looking again and again.
    EXPECT_EQ(t.clock.now_ms(), kTestStartMs + 299 * kSec);
    EXPECT_LE(t.clock.waits() - waits_before, 6);
    EXPECT_EQ(t.n.call.connected, 1);
    // wait_input leaves the key in the buffer; reading it is up to the code that called it.
    EXPECT_EQ(rx_count(t.n), 1);
    EXPECT_EQ(int{t.n.call.user.bad_exits}, 0);
    EXPECT_EQ(t.line.output(), "");
}

// The time limits are looked at when they fall due, not at the next key: a
// caller who sits at a prompt is warned and then logged off on time.
TEST(WaitInput, WakesForTheTimeLimits) {
    TestSession t;
    t.n.hooks.check_time = [&t] { check_time(t.n); };  // as the node installs it
    // Far beyond the 400 seconds allowed, so that the time limit and not inactivity ends the call.
    t.n.cfg.inactivity_secs = 3000;
    t.n.call.logged_on = 1;
    t.n.call.time.logon_time = static_cast<time32>(kTestStartMs / 1000);
    t.n.call.time.last_status = t.n.call.time.logon_time;
    // The allowance is in seconds. With 400 from logon, 5 minutes remain at 100 s and 2 minutes at
    // 280 s; the call ends at 400 s. No key arrives, so the wait has to wake for these moments by
    // itself.
    t.n.call.time.time_allowed = 400;
    const int waits_before = t.clock.waits();
    wait_input(t.n);
    EXPECT_EQ(t.n.call.connected, 0);
    EXPECT_GE(t.clock.now_ms(), kTestStartMs + 400 * kSec);
    EXPECT_LT(t.clock.now_ms(), kTestStartMs + 415 * kSec);  // the end, its notice and the hang-up
    EXPECT_EQ(int{t.n.call.user.bad_exits}, 0);  // not an inactivity drop
    const std::string got = t.line.output();
    const size_t warn5 = got.find("You have 5 minutes remaining this call");
    const size_t warn2 = got.find("You have 2 minutes remaining this call");
    const size_t end = got.find("You have exceeded your time allowed");
    EXPECT_NE(warn5, std::string::npos) << visible(got);
    EXPECT_NE(warn2, std::string::npos) << visible(got);
    EXPECT_NE(end, std::string::npos) << visible(got);
    EXPECT_LT(warn5, warn2);
    EXPECT_LT(warn2, end);
    EXPECT_LT(t.clock.waits() - waits_before, 40);
}

// A clock that queues a local key once it has passed a moment, as if the SysOp
// typed it then.
class KeyAtClock : public plat::ManualClock {
public:
    KeyAtClock(int64_t start, int64_t at, std::function<void()> press)
        : ManualClock(start), at_(at), press_(std::move(press)) {}
    // The wait itself runs first and its result is passed on unchanged. The press happens at the
    // end of the first wait that reaches at_, so it may come later than at_, and the waiting code
    // gets no sign of it in the result: it has to look for local keys itself.
    plat::WaitResult wait(std::span<plat::Waitable* const> s, int64_t timeout_ms) override {
        plat::WaitResult r = ManualClock::wait(s, timeout_ms);
        if (!pressed_ && now_ms() >= at_) {
            // Set before the call, so that a press_ that itself waits on this clock is not started
            // twice.
            pressed_ = true;
            press_();
        }
        return r;
    }
private:
    int64_t at_;
    std::function<void()> press_;
    bool pressed_ = false;
};

TEST(WaitInput, ALocalCallNeverTimesOut) {
    // An inactivity of 0 would end a remote caller's session on the first wait; with a local call
    // neither 0 nor 10 seconds does.
    for (int16_t inactivity : {int16_t{0}, int16_t{10}}) {
        SCOPED_TRACE(inactivity);
        TestTerminal t(TestNodeOptions{.local_call = true});
        t.n.cfg.inactivity_secs = inactivity;
        const int64_t key_at = kTestStartMs + 3 * 3600 * kSec;
        KeyAtClock clock(t.clock.now_ms(), key_at, [&] { push_local_key(t.n, 'q'); });
        plat::set_clock(&clock);
        char buf[4];
        get_line(t.n, buf, 1);
        // The global clock points at a local object, which is destroyed before t. The terminal's
        // own clock is put back first, so nothing is left with a dangling pointer.
        plat::set_clock(&t.clock);
        EXPECT_STREQ(buf, "q");
        EXPECT_EQ(t.n.call.connected, 1);
        EXPECT_EQ(int{t.n.call.user.bad_exits}, 0);
        EXPECT_GE(clock.now_ms(), key_at);
    }
}

// A click of the SysOp's mouse ends the line empty, whatever was typed before it.
TEST(GetLine, ALocalClickGivesAnEmptyLine) {
    TestTerminal t;
    t.type("AB");
    t.type_at(kTestStartMs + kSec, "C");
    // Setting the flag wakes nothing by itself. The C that arrives at the same moment ends the
    // wait, and the flag then takes precedence: C is neither echoed nor stored.
    KeyAtClock clock(t.clock.now_ms(), kTestStartMs + kSec, [&] { t.n.term.mouse_clicked = 1; });
    plat::set_clock(&clock);
    char buf[10];
    std::memset(buf, '#', sizeof buf);
    get_line(t.n, buf, 9);
    plat::set_clock(&t.clock);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(t.n.term.mouse_clicked, 0);
    t.expect_output("AB\r\n");
}

// ---- get_key -----------------------------------------------------------------

TEST(GetKey, HotKeyTakesOneKeyAndDiscardsTheRest) {
    TestTerminal t;
    hot(t.n);
    t.type("xyz");
    EXPECT_EQ(get_key(t.n), 'x');
    EXPECT_EQ(t.n.call.last_key, 'x');
    // The rest goes both from the receive buffer and from the line, so y and z cannot answer the
    // next question.
    EXPECT_EQ(rx_count(t.n), 0);
    EXPECT_EQ(t.line.input_left(), 0u);
    t.expect_output("");  // hot keys echo nothing
}

// A cursor or function key, or a control character other than Enter and
// Backspace, is no answer: the next key is; a lone ESC waits for what
// follows and then is passed over too.
TEST(GetKey, HotKeyPassesOverSequencesAndControlCharacters) {
    struct Case {
        std::string typed;
        int key;
    };
    // DEL comes back as 8 like Backspace, and LF and CR LF as 13, so code that calls get_key has
    // one value to test for erase and one for Enter. In the fourth case the first ESC is followed
    // by another ESC, which starts a sequence of its own; q is the first real key.
    const Case cases[] = {
        {"\x1b[Ax", 'x'}, {"\x1bOPy", 'y'}, {"\x1b[3~\x1b[[Bz", 'z'}, {"\x01\x07\x1b\x1b[Aq", 'q'},
        {"\x7f", 8}, {"\n", 13}, {"\r\n", 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(visible(c.typed));
        TestTerminal t;
        hot(t.n);
        t.type(c.typed);
        EXPECT_EQ(get_key(t.n), c.key);
        t.expect_output("");
    }
    TestTerminal t;
    hot(t.n);
    t.type("\x1b");
    t.type_at(t.clock.now_ms() + kSec, "k");
    EXPECT_EQ(get_key(t.n), 'k');
}

TEST(GetKey, HotKeyMouseLeadInKeepsTheReport) {
    TestTerminal t;
    hot(t.n);
    t.n.call.mouse_mode = 1;  // outside mouse mode 11 is an ordinary key
    // Five bytes are typed and one is taken, the lead-in 11. The four after it stay in the buffer
    // for whoever handles the mouse report.
    t.type("\x0b[\x01\x05\x02");
    EXPECT_EQ(get_key(t.n), kKeyMouse);
    EXPECT_EQ(rx_count(t.n), 4);
}

TEST(GetKey, HotKeyFromTheLocalKeyboard) {
    TestTerminal t;
    hot(t.n);
    push_local_key(t.n, 'L');
    EXPECT_EQ(get_key(t.n), 'L');
}

TEST(GetKey, WithoutHotKeysALineOfThree) {
    struct Case {
        const char* typed;
        int key;
        const char* echo;
    };
    // The line is read with upper-case echo, but the key comes back as typed: m shows as M and
    // returns 'm'. An empty line gives 13.
    const Case cases[] = {
        {"m\r", 'm', "M\r"},
        {"\r", 13, "\r"},
        {"abcdef", 'a', "ABC"},  // three characters end the line; the rest is discarded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(visible(c.typed));
        TestTerminal t;
        t.type(c.typed);
        EXPECT_EQ(get_key(t.n), c.key);
        EXPECT_EQ(rx_count(t.n), 0);
        EXPECT_EQ(t.n.term.line_upper, 0);  // restored
        t.expect_output(c.echo);
    }
}

TEST(GetKey, WithoutHotKeysTheLineIsInColor15) {
    TestTerminal t;
    t.n.call.user.flags |= uf_ansi_color;
    t.n.term.cur_bright = 0;
    t.type("q\r");
    EXPECT_EQ(get_key(t.n), 'q');
    t.expect_output("\033[1;37;40mQ\r\033[0;37;40m");
}

TEST(GetKey, LostCallerIsNotAByte) {
    for (bool hot_keys : {true, false}) {
        SCOPED_TRACE(hot_keys);
        TestTerminal t;
        if (hot_keys) hot(t.n);
        t.line.set_carrier(false);
        EXPECT_EQ(get_key(t.n), kKeyLost);
    }
    TestTerminal t;
    hot(t.n);
    t.type("\xFF");
    // Read as a signed char FF would be -1; it has to come back as 255, apart from kKeyLost.
    EXPECT_EQ(get_key(t.n), 0xFF);  // a caller's FF is only a byte
}

// ---- poll_key ----------------------------------------------------------------

TEST(PollKey, NoneWaiting) {
    TestTerminal t;
    EXPECT_EQ(poll_key(t.n), -1);
}

TEST(PollKey, ModemBeforeLocal) {
    TestTerminal t;
    t.type("r");
    push_local_key(t.n, 'l');
    EXPECT_EQ(poll_key(t.n), 'r');
    EXPECT_EQ(poll_key(t.n), 'l');
    EXPECT_EQ(poll_key(t.n), -1);
}

// ---- yes / no ----------------------------------------------------------------

TEST(AskYes, AnswersAndPrompt) {
    struct Case {
        const char* typed;
        int answer;
    };
    // Enter stands for yes and the result is upper case whichever case was typed. The answer is
    // not echoed, so the prompt is the whole output.
    const Case cases[] = {
        {"\r", 'Y'}, {"y", 'Y'}, {"Y", 'Y'}, {"n", 'N'}, {"N", 'N'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(visible(c.typed));
        TestTerminal t;
        hot(t.n);
        t.type(c.typed);
        EXPECT_EQ(ask_yes(t.n, 0), c.answer);
        t.expect_output(" (Enter)=yes? ");
    }
}

TEST(AskYes, OtherKeysAreIgnored) {
    TestTerminal t;
    hot(t.n);
    t.type("q");
    t.type_at(kTestStartMs + 2 * kSec, "x");
    t.type_at(kTestStartMs + 4 * kSec, "n");
    EXPECT_EQ(ask_yes(t.n, 0), 'N');
    EXPECT_EQ(t.clock.now_ms(), kTestStartMs + 4 * kSec + 50);  // the last key read away in 50 ms
}

TEST(AskYes, InColor) {
    TestTerminal t;
    t.n.call.user.flags |= uf_ansi_color;
    hot(t.n);
    t.n.term.cur_bright = 0;
    t.type("y");
    // Color numbers and ANSI digits differ in order: 14 is bright plus 6, which is yellow and sent
    // as 33, not 36.
    EXPECT_EQ(ask_yes(t.n, 14), 'Y');
    t.expect_output("\033[1;33;40m (Enter)=yes? \033[0;37;40m");
}

TEST(AskYes, LostCallerEndsTheQuestion) {
    TestTerminal t;
    hot(t.n);
    t.type("q");
    t.line.hang_up_at(kTestStartMs + 10 * kSec);
    // A lost caller gives 0, which is neither 'Y' nor 'N', so code that tests for one letter must
    // allow for the third result. The q before it was ignored, not taken as no.
    EXPECT_EQ(ask_yes(t.n, 0), 0);
    EXPECT_EQ(t.n.call.connected, 0);
}

TEST(AskYes, MousePrompt) {
    TestTerminal t;
    hot(t.n);
    t.n.call.mouse_mode = 1;
    t.type("y");
    EXPECT_EQ(ask_yes(t.n, 0), 'Y');
    t.expect_output(" (Right)=yes (Left)=no?");
}

TEST(AskNo, AnswersAndPrompt) {
    struct Case {
        const char* typed;
        int answer;
    };
    // Unlike ask_yes, a key other than y, n or Enter ends the question and is returned in upper
    // case, so the code that asks can offer further choices.
    const Case cases[] = {
        {"\r", 'N'}, {"y", 'Y'}, {"n", 'N'}, {"x", 'X'}, {"q", 'Q'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(visible(c.typed));
        TestTerminal t;
        hot(t.n);
        t.type(c.typed);
        EXPECT_EQ(ask_no(t.n, 0), c.answer);
        t.expect_output(" (Enter)=no? ");
    }
}

// ---- any_key, pauses, draining -----------------------------------------------

TEST(AnyKey, PromptKeyAndEmptyBuffer) {
    TestTerminal t;
    t.type("zzz");
    any_key(t.n);
    // The first key is kept in abort_key in the case typed, and the two after it are discarded.
    EXPECT_EQ(t.n.call.abort_key, 'z');
    EXPECT_EQ(rx_count(t.n), 0);
    t.expect_output("\r\nAny key to continue....");
}

TEST(AnyKey, InColor15) {
    TestTerminal t;
    t.n.call.user.flags |= uf_ansi_color;
    t.n.term.cur_bright = 0;
    t.type("a");
    any_key(t.n);
    t.expect_output("\033[1;37;40m\r\nAny key to continue....\033[0;37;40m");
}

TEST(AnyKey, MouseText) {
    TestTerminal t;
    t.n.call.mouse_mode = 1;
    t.type("a");
    any_key(t.n);
    t.expect_output("\r\nClick any button to continue....");
}

TEST(AnyKey, LostCallerReturns) {
    TestTerminal t;
    t.line.hang_up_at(kTestStartMs + kSec);
    any_key(t.n);
    EXPECT_EQ(t.n.call.connected, 0);
}

// A slow line: 10 bytes leave every 10 ms.
void slow_line(TestTerminal& t) { t.line.set_write_limit(10, 10); }

TEST(DrainOutput, WaitsUntilEverythingLeft) {
    TestTerminal t;
    slow_line(t);
    const std::string text(1000, 'd');
    out_str(t.n, text);
    drain_output(t.n);
    EXPECT_EQ(tx_count(t.n), 0);
    EXPECT_EQ(t.line.output(), text);
    EXPECT_EQ(t.n.call.abort_key, 0);
}

TEST(DrainOutput, StopKeyEmptiesTheRingAndClears) {
    for (char key : {'S', 's'}) {
        SCOPED_TRACE(key);
        TestTerminal t;
        slow_line(t);
        out_str(t.n, std::string(2000, 'd'));
        // About 100 of the 2000 bytes have left by now, so most of the text is still queued and
        // has to be thrown away. The limit of 1000 below leaves ample room.
        t.type_at(kTestStartMs + 100, std::string(1, key));
        drain_output(t.n);
        EXPECT_EQ(t.n.call.abort_key, 'S');
        std::string got = t.output();
        EXPECT_LT(got.size(), 1000u);
        EXPECT_EQ(got.back(), '\f');  // the clear follows what had left
    }
}

TEST(DrainOutput, StopLockedIgnoresStop) {
    TestTerminal t;
    slow_line(t);
    t.n.term.stop_locked = 1;
    const std::string text(2000, 'd');
    out_str(t.n, text);
    t.type_at(kTestStartMs + 100, "S");
    drain_output(t.n);
    EXPECT_EQ(t.n.call.abort_key, 0);
    EXPECT_EQ(t.line.output(), text);
}

TEST(DrainOutput, PauseHoldsOutputUntilAKey) {
    TestTerminal t;
    slow_line(t);
    const std::string text(2000, 'd');
    out_str(t.n, text);
    t.type_at(kTestStartMs + 100, "P");
    // This key ends the pause and is used up by it: the whole text follows and abort_key stays 0.
    t.type_at(kTestStartMs + 60 * kSec, "x");
    drain_output(t.n);
    EXPECT_EQ(t.line.output(), text);
    EXPECT_GE(t.clock.now_ms(), kTestStartMs + 60 * kSec);
    EXPECT_EQ(t.n.port.paused, 0);
    EXPECT_EQ(t.n.call.abort_key, 0);
}

TEST(DrainOutput, LostCallerEndsTheWait) {
    TestTerminal t;
    // Nothing can leave, so the transmit queue will not empty; the hang-up after 5 seconds is what
    // ends the wait.
    t.line.set_writes_blocked(true);
    out_str(t.n, std::string(500, 'd'));
    t.line.hang_up_at(kTestStartMs + 5 * kSec);
    drain_output(t.n);
    EXPECT_EQ(t.n.call.connected, 0);
    EXPECT_LE(t.clock.now_ms(), kTestStartMs + 10 * kSec);
}

// Output that the caller holds (XOFF, or CTS low under hardware flow control)
// and never lets go counts as inactivity: the wait ends the call instead of
// lasting as long as the caller likes.
struct HeldOutput {
    const char* name;
    bool cts_rts;
};
const HeldOutput kHeldOutput[] = {{"XOFF", false}, {"CTS low", true}};

// The CTS line is dropped at once, whereas the XOFF byte comes 100 ms later as input from the
// caller, when some output has already left. With XOFF the node must read the line while it
// drains, or it would miss the request.
void hold_output(TestTerminal& t, bool cts_rts) {
    if (cts_rts)
        t.line.set_cts(false);
    else
        t.type_at(kTestStartMs + 100, "\x13");
}

TEST(DrainOutput, OutputHeldForTheInactivityTimeEndsTheCall) {
    for (const HeldOutput& c : kHeldOutput) {
        SCOPED_TRACE(c.name);
        TestTerminal t(TestNodeOptions{.cts_rts = c.cts_rts});
        t.n.cfg.inactivity_secs = 120;
        slow_line(t);
        out_str(t.n, std::string(2000, 'd'));
        hold_output(t, c.cts_rts);
        DeadlineClock clock(kTestStartMs + 3600 * kSec);
        ASSERT_NO_THROW(drain_output(t.n));
        EXPECT_EQ(t.n.call.connected, 0);
        EXPECT_EQ(int{t.n.call.user.bad_exits}, 1);
        EXPECT_GE(clock.now_ms(), kTestStartMs + 120 * kSec);
        EXPECT_LT(clock.now_ms(), kTestStartMs + 240 * kSec);  // stall, notice's wait, hang-up
        EXPECT_LT(t.line.output().size(), 2000u);
    }
}

// A stall shorter than the inactivity time is only a wait.
TEST(DrainOutput, OutputLetGoInTimeKeepsTheCall) {
    TestTerminal t;
    t.n.cfg.inactivity_secs = 120;
    slow_line(t);
    const std::string text(2000, 'd');
    out_str(t.n, text);
    // The stall runs from 0.1 s to 110 s, about 10 seconds short of the inactivity time. The full
    // text must follow, so the stall loses nothing.
    t.type_at(kTestStartMs + 100, "\x13");
    t.type_at(kTestStartMs + 110 * kSec, "x");  // any byte lets the output go again
    DeadlineClock clock(kTestStartMs + 3600 * kSec);
    ASSERT_NO_THROW(drain_output(t.n));
    EXPECT_EQ(t.n.call.connected, 1);
    EXPECT_EQ(int{t.n.call.user.bad_exits}, 0);
    EXPECT_EQ(t.line.output(), text);
}

// Inactivity while the caller holds the output: the notice cannot leave, and
// the line is hung up once it has had its time.
TEST(WaitInput, InactivityHangsUpACallerWhoHoldsTheOutput) {
    for (const HeldOutput& c : kHeldOutput) {
        SCOPED_TRACE(c.name);
        TestTerminal t(TestNodeOptions{.cts_rts = c.cts_rts});
        t.n.cfg.inactivity_secs = 120;
        slow_line(t);
        out_str(t.n, std::string(2000, 'd'));
        hold_output(t, c.cts_rts);
        DeadlineClock clock(kTestStartMs + 3600 * kSec);
        char buf[10];
        // Here get_line waits for input while output is still queued, so the inactivity comes from
        // the missing input; the drain_output test with held output reaches the same end by
        // waiting for output.
        ASSERT_NO_THROW(get_line(t.n, buf, 9));
        EXPECT_STREQ(buf, "");
        EXPECT_EQ(t.n.call.connected, 0);
        EXPECT_EQ(int{t.n.call.user.bad_exits}, 1);
        EXPECT_GE(clock.now_ms(), kTestStartMs + 120 * kSec);
        EXPECT_LT(clock.now_ms(), kTestStartMs + 240 * kSec);
        // Since the output is still held, no part of the notice can have reached the line.
        EXPECT_EQ(t.line.output().find("inactivity"), std::string::npos);
    }
}

TEST(TxPending, CountsAndIsZeroForALostCaller) {
    TestTerminal t;
    t.line.set_writes_blocked(true);
    out_str(t.n, "12345");
    EXPECT_EQ(tx_pending(t.n), 5);
    t.line.set_carrier(false);
    // The five bytes can no longer leave. Counting them as 0 keeps code that waits for the queue
    // to empty from waiting for a caller who is gone.
    EXPECT_EQ(tx_pending(t.n), 0);
}

// ---- the More prompt --------------------------------------------------------

TEST(MorePrompt, Answers) {
    struct Case {
        const char* typed;
        int64_t at_ms;  // 0: typed before the prompt
        uint16_t flags;
        int result;
        uint8_t abort_key;
        const char* sent;
    };
    // With a key typed beforehand the question is left out and just "More " is sent. A yes returns
    // to the start of the line with CR, and the ANSI caller also gets the erase to the end of the
    // line, so the next text replaces the prompt. Stop and abort set abort_key, and stop clears
    // the screen as well; n returns 'N' but leaves abort_key at 0, so the result has to be checked
    // too.
    const Case cases[] = {
        {"y", 1000, 0, 'Y', 0, "More  (Enter)=yes? \r"},
        {"\r", 1000, 0, 'Y', 0, "More  (Enter)=yes? \r"},
        {"y", 1000, uf_ansi_mono, 'Y', 0, "More  (Enter)=yes? \r\033[K"},
        {"n", 1000, 0, 'N', 0, "More  (Enter)=yes? "},
        {"s", 0, 0, 'S', 'S', "More \f"},
        {"a", 0, 0, 'A', 'A', "More "},
        {"n", 0, 0, 'N', 0, "More "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << visible(c.typed) << " at " << c.at_ms);
        TestTerminal t;
        t.n.call.user.flags |= uf_hotkeys | uf_more | c.flags;
        if (c.at_ms)
            t.type_at(kTestStartMs + c.at_ms, c.typed);
        else
            t.type(c.typed);
        EXPECT_EQ(more_prompt(t.n), c.result);
        EXPECT_EQ(t.n.call.abort_key, c.abort_key);
        t.expect_output(c.sent);
    }
}

}  // namespace
}  // namespace qv
