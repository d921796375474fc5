// The SysOp's console keys: what each does to the call, what the caller
// receives byte for byte and what the local screen shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "formats/security.h"
#include "node/comm/keys.h"
#include "node/comm/modem.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/users/limits.h"
#include "node/users/sysop_keys.h"
#include "tests/modemctl/hayes_line.h"
#include "node/users/session.h"
#include "tests/support/support.h"

namespace qv::test {
namespace {

// The same key as the '\r' that ends the texts given to local_type.
constexpr int kEnter = 13;

// A packed record's field as a value.
template <class T>
T val(T v) {
    // The comparison macros take their arguments by reference; returning a copy gives them an
    // ordinary object instead of a field that may be unaligned.
    return v;
}

// A logged-on session with a caller on the line. Tests queue the SysOp's answers first, call
// sysop_key directly, then look at three places: the call's state, the local screen and the bytes
// sent to the caller.
class KeysTest : public ::testing::Test {
protected:
    KeysTest() {
        // The dates on the F3 screen are in local time, so the zone is fixed for the expected
        // texts to hold on every machine. tzset makes the C library take up the new value.
        setenv("TZ", "UTC", 1);
        tzset();
    }
    // The SysOp types `text` at the local keyboard (read by the key's own prompt).
    void local_type(const std::string& text) {
        // Only queues the keys, so it must come before the sysop_key call whose prompt reads them.
        // The cast keeps a byte above 127 from becoming a negative key code.
        for (char c : text) t.press(static_cast<uint8_t>(c));
    }
    std::string node_log() { return t.dir.read("BBS/NODE.LOG"); }
    std::string screen_text() {
        std::string s;
        // Each row ends in a bar, so blank rows stay countable in the expected text as bars in a
        // row.
        for (int row = 1; row <= 24; ++row) s += t.screen_row(row) + "|";
        return s;
    }
    // Nobody on the line: the node is between calls.
    void between_calls() {
        // Both are needed: dropping the carrier on the fake line does not by itself clear the
        // node's connected flag.
        t.line.set_carrier(false);
        t.n.call.connected = 0;
    }

    TestSession t;
};

// The result of sysop_key tells what became of the key: the key itself if it is for the caller, 0
// if it was ignored, kKeyDone if its function was performed.
TEST_F(KeysTest, OrdinaryKeysGoToTheCallerAndExtendedKeysAreNoted) {
    EXPECT_EQ(sysop_key(t.n, 'a'), 'a');
    EXPECT_EQ(t.n.call.last_key, 'a');
    EXPECT_EQ(sysop_key(t.n, 0xFE), 0xFE);  // a byte, not an internal code
    struct Case {
        int key;
        int scan;
    };
    // F6, F9 and keys nobody assigned do nothing.
    const Case unassigned[] = {{key_f(6), 0x40}, {key_f(9), 0x43}, {kKeyUp, 0x48}, {key_alt('Q'), 0x10}};
    for (const Case& c : unassigned) {
        SCOPED_TRACE(c.scan);
        EXPECT_EQ(sysop_key(t.n, c.key), 0);
        // An extended key is noted as its scan code plus 128: F6 gives 64 + 128 = 192 and Alt-Q
        // gives 16 + 128 = 144.
        EXPECT_EQ(t.n.call.last_key, static_cast<uint8_t>(c.scan + 128));
    }
    EXPECT_EQ(t.output(), "");
}

TEST_F(KeysTest, F1ShowsTheHelpAndTurnsTheMirrorOff) {
    EXPECT_EQ(sysop_key(t.n, kKeyF1), kKeyDone);
    EXPECT_EQ(t.n.call.local_video, 0);
    const std::vector<std::string> rows = {
        "Active SysOp Keys:", "------------------", " F1 : This help screen.",
        " F2 : Local logon or SysOp on next Page.", " F3 : Display current user's record.",
        " F4 : Initiate chat with user.", " F5 : Toggle video display off/on.",
        "F10 : System Down, exit QVBBS.", "Alt-E: Toggle EXEMPT user status.",
        "Alt-I: Increase current user's time.", "Alt-D: Decrease current user's time.",
        "ALT-J: Drop to DOS", "ALT-H: Hangup on user.", "ALT-S: Adjust user's security online.",
        "NumLock: Toggle page bell on / off", "", "F5 to exit help and activate display.",
    };
    // The help fills rows 1 to 17, which leaves row 18 as the place where mirrored output would
    // show up below.
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(t.screen_row(static_cast<int>(i) + 1), rows[i]);
    EXPECT_EQ(t.n.screen.cell(1, 1).attr, 0x0F);  // white
    EXPECT_EQ(t.screen_row(18), "");
    // The caller's output is not mirrored until F5.
    out_str(t.n, "hidden");
    EXPECT_EQ(t.output(), "hidden");
    EXPECT_EQ(t.screen_row(18), "");
    EXPECT_EQ(sysop_key(t.n, key_f(5)), kKeyDone);
    EXPECT_EQ(t.n.call.local_video, 1);
    // Turning the display on again clears the help from the screen.
    EXPECT_EQ(t.screen_row(1), "");
}

// During a call F2 only leaves a note for later: the caller stays on and is sent nothing.
TEST_F(KeysTest, F2DuringACallIsTheSysOpNextOnce) {
    EXPECT_EQ(sysop_key(t.n, key_f(2)), kKeyDone);
    EXPECT_EQ(t.n.call.sysop_next, 1);
    EXPECT_EQ(t.screen_row(1), "SysOp On Next");
    EXPECT_EQ(sysop_key(t.n, key_f(2)), kKeyDone);
    EXPECT_EQ(t.n.call.sysop_next, 1);  // not a toggle, not a count
    EXPECT_EQ(t.n.call.local_call, 0);
    EXPECT_EQ(t.output(), "");
}

TEST_F(KeysTest, F2BetweenCallsLogsTheSysOpOnAtOnce) {
    between_calls();
    t.n.call.local_video = 0;
    // Starting from 2 shows that the logon clears the mark whatever it held, rather than counting
    // it down.
    t.n.call.sysop_next = 2;  // also when the waiting screen's offer was being made
    EXPECT_EQ(sysop_key(t.n, key_f(2)), kKeyDone);
    EXPECT_EQ(t.n.call.local_video, 1);
    EXPECT_EQ(t.n.call.local_call, 1);
    EXPECT_EQ(t.n.call.ring, 1);
    EXPECT_EQ(t.n.call.connected, 1);
    EXPECT_EQ(t.n.call.sysop_next, 0);
}

TEST_F(KeysTest, F3ShowsTheCallersRecordLocallyOnly) {
    UserRecord& u = t.n.call.user;
    set_slot(u.phone, "555-123-4567");
    u.first_call_time = 1262347200;  // 1 January 2010, 12:00 UTC
    u.last_call_time = 1767528000;   // 4 January 2026
    u.calls = 42;
    // Shown in minutes: 1260 / 60 = 21.
    u.time_today_secs = 1260;
    u.posts = 7;
    u.up_k = 100;
    u.uploads = 3;
    u.down_k = 2000;
    u.downloads = 25;
    u.bad_uploads = 1;
    u.bad_downloads = 2;
    u.bad_exits = 4;
    EXPECT_EQ(sysop_key(t.n, key_f(3)), kKeyDone);
    EXPECT_EQ(t.n.call.local_video, 0);
    // All 24 rows are compared: 16 rows of data, two blank ones, the F5 line on row 19 and five
    // blank rows below it.
    EXPECT_EQ(screen_text(),
              "User: TEST CALLER|SecLvl: 10|City/state: Testville, TS|Phone: 555-123-4567|"
              "User since: 01-01-10|Last called:  01-04-26|Calls: 42|Time Today: 21|Posts: 7|"
              "UpK: 100|Ups: 3|DownK: 2000|Downs: 25|BadUps: 1|BadDowns: 2|BadExits: 4||"
              "|F5 to exit and activate display.||||||");
    EXPECT_EQ(t.output(), "");
}

// These keys act on a caller, so without one they return 0 and must leave the waiting screen, the
// mirror and the line as they were.
TEST_F(KeysTest, CallKeysDoNothingWithoutACaller) {
    between_calls();
    local_print(t.n, 1, 5, "waiting screen");
    const int keys[] = {key_f(3), key_alt('I'), key_alt('D'), key_alt('S'), key_alt('H'), key_alt('J')};
    for (int k : keys) {
        SCOPED_TRACE(k);
        EXPECT_EQ(sysop_key(t.n, k), 0);
    }
    EXPECT_EQ(t.n.call.local_video, 1);
    EXPECT_EQ(t.screen_row(5), "waiting screen");
    EXPECT_EQ(t.line.output(), "");
}

TEST_F(KeysTest, F5TogglesTheMirror) {
    EXPECT_EQ(sysop_key(t.n, key_f(5)), kKeyDone);
    EXPECT_EQ(t.n.call.local_video, 0);
    // The cursor goes with the mirror: hidden while the display is off, an underline once it is on
    // again.
    EXPECT_EQ(t.n.screen.cursor, CursorShape::off);
    EXPECT_EQ(sysop_key(t.n, key_f(5)), kKeyDone);
    EXPECT_EQ(t.n.call.local_video, 1);
    EXPECT_EQ(t.n.screen.cursor, CursorShape::underline);
}

TEST_F(KeysTest, F7ShowsTheFreeMemory) {
    EXPECT_EQ(sysop_key(t.n, key_f(7)), kKeyDone);
    const std::string row = t.screen_row(2);
    const std::string tail = " bytes available for allocation";
    // Without this check a short row would make the unsigned subtraction below wrap, and substr
    // would throw instead of giving a readable failure.
    ASSERT_GT(row.size(), tail.size());
    EXPECT_EQ(row.substr(row.size() - tail.size()), tail);
    // The amount differs between machines, so only a number above zero is asked for; strtoull
    // stops at the blank after the digits.
    EXPECT_GT(std::strtoull(row.c_str(), nullptr, 10), 0u);
    EXPECT_EQ(t.output(), "");
}

TEST_F(KeysTest, F8AnswersThePhone) {
    between_calls();
    EXPECT_EQ(sysop_key(t.n, key_f(8)), kKeyDone);
    EXPECT_EQ(t.n.call.ring, 1);
}

TEST_F(KeysTest, F10IsIgnoredWithACallerOrALocalCall) {
    // -1 from exit_level means that the node did not exit. The inner check runs inside the lambda,
    // because a thrown exit would skip it.
    EXPECT_EQ(t.exit_level([&] { EXPECT_EQ(sysop_key(t.n, key_f(10)), 0); }), -1);
    t.line.set_carrier(false);
    // Now the carrier is gone and the local call is there instead; F10 must still be refused and
    // leave no entry in the log.
    t.n.call.local_call = 1;
    EXPECT_EQ(t.exit_level([&] { EXPECT_EQ(sysop_key(t.n, key_f(10)), 0); }), -1);
    EXPECT_EQ(node_log(), "");
}

TEST_F(KeysTest, F10BetweenCallsTakesTheLineOffHookAndShutsDown) {
    HayesLine modem;
    attach(t, modem);
    // The 0 is the code for rc_ok in the test configuration, so the modem's answer reads as
    // success.
    modem.answer("ATH1", {{"0\r"}});
    EXPECT_EQ(t.exit_level([&] { sysop_key(t.n, key_f(10)); }), 0);
    // The command is configured as "ATH1|", and the modem receives it without the bar.
    EXPECT_EQ(modem.commands(), std::vector<std::string>{"ATH1"});
    EXPECT_FALSE(modem.dtr());  // the port is closed
    EXPECT_EQ(t.n.screen.cursor, CursorShape::underline);
    const std::string log = node_log();
    // The separator is 8 dashes with 7 blanks between them, 15 characters, and CR LF makes 17. The
    // line after it carries a time, so that one is searched for and not compared whole.
    EXPECT_EQ(log.substr(0, 17), "- - - - - - - -\r\n");
    EXPECT_NE(log.find("  System down. \r\n"), std::string::npos) << visible(log);
}

// An empty command slot means that nothing is sent to the modem; the node still logs the shutdown
// and exits with level 0.
TEST_F(KeysTest, F10WithoutAnOffhookCommandJustShutsDown) {
    HayesLine modem;
    attach(t, modem);
    set_slot(t.n.cfg.offhook_cmd, "");
    EXPECT_EQ(t.exit_level([&] { sysop_key(t.n, key_f(10)); }), 0);
    EXPECT_TRUE(modem.commands().empty());
    EXPECT_NE(node_log().find("System down."), std::string::npos);
}

TEST_F(KeysTest, AltETogglesTheExemption) {
    const int64_t start = t.clock.now_ms();
    EXPECT_EQ(sysop_key(t.n, key_alt('E')), kKeyDone);
    EXPECT_TRUE(t.n.call.user.flags & uf_exempt);
    EXPECT_EQ(t.screen_row(2), "Exempt ON");
    // The message stays up for one second of the manual clock, so the test itself does not wait.
    EXPECT_EQ(t.clock.now_ms() - start, 1000);
    EXPECT_EQ(sysop_key(t.n, key_alt('E')), kKeyDone);
    EXPECT_FALSE(t.n.call.user.flags & uf_exempt);
    // The second message is on row 3 because the local cursor has moved on below the first.
    EXPECT_EQ(t.screen_row(3), "Exempt OFF");
    EXPECT_EQ(t.output(), "");
}

// Adds a table of security levels and a caller whose limits come from it: level 10 starts with
// 1800 seconds allowed, the base of the sums in these tests.
class TimeKeysTest : public KeysTest {
protected:
    TimeKeysTest() {
        const SecurityLevel levels[] = {{10, 1800, 100}, {50, 3600, 500}};
        // SECURITY.DAT is written as the raw image of the array. It and the last call time must be
        // in place before setup_limits works out the caller's time.
        t.dir.write("BBS/SECURITY.DAT", std::string(reinterpret_cast<const char*>(levels), sizeof levels));
        t.n.call.user.last_call_time = t.clock.now() - 60;
        setup_limits(t.n);
        t.n.call.logged_on = 1;
    }
    CallTime& time() { return t.n.call.time; }
};

TEST_F(TimeKeysTest, AltIAddsAndAltDSubtractsMinutes) {
    // Both warnings are marked as given, so that the key can be seen to clear them.
    time().warned5 = time().warned2 = 1;
    local_type("10\r");
    EXPECT_EQ(sysop_key(t.n, key_alt('I')), kKeyDone);
    EXPECT_EQ(time().time_allowed, 1800 + 600);
    EXPECT_EQ(time().warned5, 0);  // the warnings come again
    EXPECT_EQ(t.screen_row(2), "Minutes to add to user's time, (Enter)=none? 10");
    // 1800 + 600 = 2400 seconds, which is 40 minutes; the string is renewed by the key and not
    // only at the caller's next prompt.
    EXPECT_EQ(std::string(time().time_left_str), "40");  // the time was checked

    local_type("25\r");
    EXPECT_EQ(sysop_key(t.n, key_alt('D')), kKeyDone);
    // 25 minutes are 1500 seconds, so 900 of the 2400 remain.
    EXPECT_EQ(time().time_allowed, 1800 + 600 - 1500);
    EXPECT_EQ(t.screen_row(3), "Minutes to subtract from user's time, (Enter)=none? 25");
    EXPECT_EQ(t.output(), "");
}

TEST_F(TimeKeysTest, EmptyTimeChangeDoesNothingAndTypingIsEdited) {
    t.press(kEnter);
    EXPECT_EQ(sysop_key(t.n, key_alt('I')), kKeyDone);
    EXPECT_EQ(time().time_allowed, 1800);
    // Backspace takes the last digit back; the line holds at most 5 digits.
    local_type("9\b3\r");
    EXPECT_EQ(sysop_key(t.n, key_alt('I')), kKeyDone);
    // "9", backspace, "3" leaves 3 minutes, or 180 seconds.
    EXPECT_EQ(time().time_allowed, 1800 + 180);
    local_type("1234567\r");
    EXPECT_EQ(sysop_key(t.n, key_alt('I')), kKeyDone);
    // Of "1234567" only "12345" is kept: 12345 * 60 = 740700 seconds are added, a sum that needs
    // more than 16 bits.
    EXPECT_EQ(time().time_allowed, 1800 + 180 + 12345L * 60);
}

TEST_F(TimeKeysTest, AltSSetsANewLevelWithItsLimits) {
    t.n.call.user.time_today_secs = 900;
    // Two minutes pass after the logon, so that a logon time set anew can be told from the old
    // one.
    t.clock.advance(120 * 1000);
    local_type("50\r");
    EXPECT_EQ(sysop_key(t.n, key_alt('S')), kKeyDone);
    t.expect_output("\r\nSysOp adjusting security level, please wait.");
    EXPECT_EQ(val(t.n.call.user.security_level), 50);
    EXPECT_EQ(val(t.n.call.user.time_today_secs), 0);
    EXPECT_EQ(time().time_allowed, 3600);  // the new level's whole day
    EXPECT_EQ(time().logon_time, t.clock.now());
    EXPECT_EQ(val(time().level_k), 500);
    EXPECT_EQ(t.screen_row(3), "Enter new security level: (Enter)=no change? 50");
    EXPECT_EQ(t.screen_row(4), "Adjusting User's time and K limits...");
}

// A rejected entry leaves the level alone and throws away what the caller typed while he waited.
TEST_F(TimeKeysTest, AltSOutOfRangeEmptiesTheReceiveBuffer) {
    const char* const bad[] = {"64000", "0", "abc", "-5"};
    for (const char* entry : bad) {
        SCOPED_TRACE(entry);
        // Clears the screen in each round, so that the message lands on row 4 again and is not
        // left over from the round before.
        local_cls(t.n);
        t.type("typed meanwhile");
        // A wait of zero brings the fed bytes into the receive ring without moving the clock. The
        // check after it makes sure there was something to empty.
        serial_wait(t.n, 0);
        ASSERT_GT(rx_count(t.n), 0);
        local_type(std::string(entry) + "\r");
        EXPECT_EQ(sysop_key(t.n, key_alt('S')), kKeyDone);
        EXPECT_EQ(val(t.n.call.user.security_level), 10);
        EXPECT_EQ(rx_count(t.n), 0);
        EXPECT_EQ(t.screen_row(4), "Entry out of range");
    }
    // Discards the notices sent during the four rounds, so that the last check sees only its own.
    t.output();
    t.press(kEnter);
    EXPECT_EQ(sysop_key(t.n, key_alt('S')), kKeyDone);
    EXPECT_EQ(val(t.n.call.user.security_level), 10);
    // The caller is told before the SysOp answers, so he gets the notice even when nothing
    // changes.
    t.expect_output("\r\nSysOp adjusting security level, please wait.");
}

TEST_F(TimeKeysTest, AltSWarnsAnAnsiCallerInLightRed) {
    t.n.call.user.flags |= uf_ansi_color;
    t.n.term.cur_bright = 0;
    t.press(kEnter);
    EXPECT_EQ(sysop_key(t.n, key_alt('S')), kKeyDone);
    t.expect_output("\033[1;31;40m\r\nSysOp adjusting security level, please wait.\033[0;37;40m");
}

// At a prompt (the terminal's line input, with the key handler installed as
// the node installs it): after Alt-S and Alt-I the caller's prompt and what
// he typed so far are drawn again and his line goes on; Alt-D performs its
// function and the line is given up, as before.
TEST_F(TimeKeysTest, TheCallersPromptIsDrawnAgainAfterAltSAndAltI) {
    struct Case {
        const char* what;
        int key;
        const char* sysop_types;
        bool ansi;
        std::string sent;  // after the prompt and the caller's "a"
        const char* line;  // what the line read gave
    };
    // What a redraw sends: a new line, the prompt and the "a" he had typed. His "b" then follows
    // as the normal echo.
    const std::string again = "\r\nPrompt? a";
    const Case cases[] = {
        {"Alt-S", key_alt('S'), "50\r", false,
         "\r\nSysOp adjusting security level, please wait." + again + "b\r\r\n", "ab"},
        {"Alt-S unchanged", key_alt('S'), "\r", false,
         "\r\nSysOp adjusting security level, please wait." + again + "b\r\r\n", "ab"},
        {"Alt-I", key_alt('I'), "10\r", false, again + "b\r\r\n", "ab"},
        {"Alt-I in the prompt's colors", key_alt('I'), "10\r", true,
         "\r\n\033[36;40mPrompt? \033[0;37;40m\033[1;37;40ma" + std::string("b\r\r\n"), "ab"},
        {"Alt-D", key_alt('D'), "10\r", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new session for each case, since the keys change limits and level and the cases differ
        // in color.
        TestSession s;
        const SecurityLevel levels[] = {{10, 1800, 100}, {50, 3600, 500}};
        s.dir.write("BBS/SECURITY.DAT", std::string(reinterpret_cast<const char*>(levels), sizeof levels));
        s.n.call.user.last_call_time = s.clock.now() - 60;
        setup_limits(s.n);
        s.n.call.logged_on = 1;
        // Installs the handler for keys pressed during line input. It captures s by reference,
        // which holds because s outlives the get_line call below.
        s.n.hooks.local_key = [&s](int key) { return sysop_key_at_prompt(s.n, key); };
        if (c.ansi) s.n.call.user.flags |= uf_ansi_color;
        s.n.term.cur_bright = 0;
        out_color_str(s.n, 11, "\r\nPrompt? ");
        set_color(s.n, 15);
        // Takes the prompt out of the output, so that `sent` begins with the echo of "a".
        const std::string before = s.output();
        s.type("a");
        serial_poll_input(s.n);  // his "a" comes before the SysOp's key
        s.press(c.key);
        for (const char* k = c.sysop_types; *k; ++k) s.press(static_cast<uint8_t>(*k));
        // The rest of the line comes a minute later on the clock, after the SysOp's key and his
        // answer, which are already queued. In the Alt-D case the line is given up first and "b"
        // is never echoed.
        s.type_at(s.clock.now_ms() + 60000, "b\r");
        char buf[16];
        get_line(s.n, buf, 10);
        EXPECT_EQ(std::string(buf), c.line);
        const std::string sent = s.output();
        EXPECT_EQ(visible(sent), visible("a" + c.sent)) << visible(before);
    }
}

TEST_F(KeysTest, AltHForcesTheCallerOffAfterAYes) {
    // Any doubt is settled for the caller here: "n" leaves him connected and DTR untouched.
    t.press('n');
    EXPECT_EQ(sysop_key(t.n, key_alt('H')), kKeyDone);
    EXPECT_EQ(t.screen_row(2), "Force user off (Y/N)?");
    EXPECT_EQ(t.n.call.connected, 1);
    EXPECT_EQ(t.line.dtr_drops(), 0);

    // The bell count only grows, so it is noted before the "Y" to tell the siren from earlier
    // bells.
    const uint32_t bells = t.n.screen.bells;
    t.press('Y');
    EXPECT_EQ(sysop_key(t.n, key_alt('H')), kKeyDone);
    EXPECT_GT(t.n.screen.bells, bells);  // the siren
    EXPECT_EQ(t.n.call.connected, 0);
    // Exactly one drop: the caller is hung up by lowering DTR, and the fake line loses its carrier
    // with it.
    EXPECT_EQ(t.line.dtr_drops(), 1);
    EXPECT_FALSE(t.line.carrier());
    EXPECT_NE(node_log().find("  User forced off by SysOp\r\n"), std::string::npos) << visible(node_log());
    EXPECT_EQ(t.output(), "");
}

}  // namespace
}  // namespace qv::test
