// The caller's configuration menu byte for byte: the menu with its values in
// the caller's graphics mode, each item with its exact prompts and the flags
// it stores, the refusals while the remote mouse is in use, and the ways out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <string>
#include <string_view>

#include "formats/protocol.h"
#include "formats/user.h"
#include "node/users/user_config.h"
#include "tests/support/support.h"
#include "node/users/session.h"

namespace qv::test {
namespace {

const std::string kPrompt = "\r\n  Config item to change, (Enter)=none? ";

// A field of a packed record by value.
template <class T>
T val(T v) {
    // EXPECT_EQ takes its arguments by reference, which a packed field does not allow; the copy
    // returned here can be bound.
    return v;
}

// The menu of an ASCII caller with the given values of lines 4-11.
std::string ascii_menu(std::string_view password, std::string_view protocol, std::string_view editor,
                       std::string_view graphics, std::string_view hot, std::string_view mouse,
                       std::string_view more, std::string_view lines) {
    // The leading form feed is the clear screen of a caller without ANSI. Values are put in as
    // given, so a caller of this helper passes them with their padding, such as "ON " or the 13
    // characters of a graphics label.
    return "\f \r\n  Configuration Menu\r\n  ------------------\r\n \r\n"
           "  (C)hange Password   " + std::string(password) + "\r\n"
           "  (D)efault Protocol  " + std::string(protocol) + "\r\n"
           "  (E)ditor            " + std::string(editor) + "\r\n"
           "  (G)raphics Mode     " + std::string(graphics) + "\r\n"
           "  (H)otKeys           " + std::string(hot) + "\r\n"
           "  (M)ouse Support     " + std::string(mouse) + "\r\n"
           "  (P)age Prompts      " + std::string(more) + "\r\n"
           "  (S)creen Length     " + std::string(lines) + "\r\n"
           "  (V)iew Statistics   \r\n"
           "  (?)Help             \r\n"
           "  (Q)uit              \r\n" + kPrompt;
}

// The test caller's menu as it starts: password "Secret", no protocol.
std::string default_menu() {
    // The password shows as one star for each character, so "Secret" gives six.
    return ascii_menu("******", "", "Line Editor       ", "ASCII        ", "OFF", "OFF", "OFF", "24");
}

// A test queues its input with typing(), then run() goes through the whole menu on the test clock
// and hands back the output. The input has to be queued first, because run() returns only when the
// menu has ended.
class UserConfig : public ::testing::Test {
protected:
    UserConfig() {
        // Fixes the time zone, so local times do not depend on the machine the tests run on; tzset
        // makes the new value take effect.
        setenv("TZ", "UTC", 1);
        tzset();
        set_slot(n.call.user.password, "Secret");
        n.call.logged_on = 1;
        // Logon and last status both start at the test clock's present time, so no time has passed
        // in the call when a test begins.
        n.call.time.logon_time = t.clock.now();
        n.call.time.time_allowed = 3600;
        n.call.time.last_status = t.clock.now();
    }
    // What the caller types, one entry a second after the other.
    void typing(std::initializer_list<std::string_view> entries) {
        // The time is raised before each use: from a start at T the entries arrive at T + 1000, T
        // + 2000 and so on. A second call after run() counts from where the clock stands then.
        int64_t at = t.clock.now_ms();
        for (std::string_view e : entries) t.type_at(at += 1000, e);
    }
    // The output is taken, not just read, so a test that runs the menu repeatedly gets the text of
    // the latest run alone.
    std::string run() {
        user_config(n);
        return t.output();
    }
    std::string node_log() { return t.dir.read("BBS/NODE.LOG"); }
    // Returns a copy, for the same reason as val().
    uint16_t flags() { return n.call.user.flags; }

    TestSession t;
    // Refers into t and therefore has to stay declared after it, as members are initialized in the
    // order of their declaration.
    Session& n = t.n;
};

TEST_F(UserConfig, TheMenuOfAnAsciiCallerAndTheWaysOut) {
    for (std::string_view way : {"q\r", "\r", "Q\r"}) {
        SCOPED_TRACE(visible(way));
        typing({way});
        // A letter is echoed in upper case whichever way it was typed; a bare Enter echoes nothing
        // but its carriage return.
        const std::string echo = way == "\r" ? "\r" : "Q\r";
        EXPECT_EQ(visible(run()), visible(default_menu() + echo));
    }
}

TEST_F(UserConfig, AnAnsiColorCallerSeesTheKeysInBrightWhiteAndTheValuesInYellow) {
    n.call.user.flags = uf_ansi_color | uf_hotkeys;
    // Hot keys are on, so the q needs no Enter.
    typing({"q"});
    const std::string got = run();
    const std::string cyan = "\x1b[0;36;40m", yellow = "\x1b[1;33;40m";
    // The sequences around each key letter are part of the line's text and end in normal cyan,
    // which keeps the remembered brightness right. Each yellow value leaves the line bright, so
    // the next cyan starts with "0;". The help line has no value and stays normal, which is why
    // the cyan of the Quit line comes without that prefix.
    const std::string want =
        "\x1b[2J\x1b[H\x1b[1;37;40m \r\n  Configuration Menu\r\n  ------------------\r\n \r\n" +
        cyan + "  (\x1b[1;37mC\x1b[0;36m)hange Password   " + yellow + "******\r\n" +
        cyan + "  (\x1b[1;37mD\x1b[0;36m)efault Protocol  " + yellow + "\r\n" +
        cyan + "  (\x1b[1;37mE\x1b[0;36m)ditor            " + yellow + "Line Editor       \r\n" +
        cyan + "  (\x1b[1;37mG\x1b[0;36m)raphics Mode     " + yellow + "ANSI Color   \r\n" +
        cyan + "  (\x1b[1;37mH\x1b[0;36m)otKeys           " + yellow + "ON \r\n" +
        cyan + "  (\x1b[1;37mM\x1b[0;36m)ouse Support     " + yellow + "OFF\r\n" +
        cyan + "  (\x1b[1;37mP\x1b[0;36m)age Prompts      " + yellow + "OFF\r\n" +
        cyan + "  (\x1b[1;37mS\x1b[0;36m)creen Length     " + yellow + "24\r\n" +
        cyan + "  (\x1b[1;37mV\x1b[0;36m)iew Statistics   " + yellow + "\r\n" +
        cyan + "  (\x1b[1;37m?\x1b[0;36m)Help             \r\n" +
        "\x1b[36;40m  (\x1b[1;37mQ\x1b[0;36m)uit              \r\n" +
        "\x1b[1;37;40m" + kPrompt + "\x1b[0;37;40m";
    EXPECT_EQ(visible(got), visible(want));
}

// With the remote mouse the lines are clicked, so they go out as they are.
TEST_F(UserConfig, WithTheMouseTheLinesGoOutAsTheyAre) {
    n.call.user.flags = uf_ansi_mono | uf_hotkeys | uf_more | uf_mouse;
    n.call.mouse_mode = 1;
    set_slot(n.call.key_label, "Click");
    typing({"q"});
    const std::string got = run();
    EXPECT_NE(got.find("\r\n  Change Password   ******\r\n  Default Protocol  \r\n"), std::string::npos)
        << visible(got);
    EXPECT_NE(got.find("  Mouse Support     ON \r\n  Page Prompts      ON \r\n"), std::string::npos);
    EXPECT_NE(got.find("  Quit              \r\n\r\n  Move cursor to selection and click a button."),
              std::string::npos);
    // Rules out the (Enter)=none prompt as well as the key letters in parentheses, since the mouse
    // sentence takes its place.
    EXPECT_EQ(got.find('('), std::string::npos);
}

// As they are: no color of their own, so a color caller sees them in the
// color of what went before (the yellow of the value above, from line 5 on).
TEST_F(UserConfig, WithTheMouseAColorCallerGetsTheLinesInTheColorBeforeThem) {
    n.call.user.flags = uf_ansi_color | uf_hotkeys | uf_more | uf_mouse;
    n.call.mouse_mode = 1;
    set_slot(n.call.key_label, "Click");
    typing({"q"});
    const std::string got = run();
    // The title leaves the line bright, and the menu lines send no color, so nothing returns it to
    // normal: each yellow goes out as 33;40 without "1;", even when the color is yellow already.
    // The white before the mouse sentence is bright for the same reason, and only the last change
    // to 7 needs "0;".
    const std::string want =
        "\x1b[2J\x1b[H\x1b[1;37;40m \r\n  Configuration Menu\r\n  ------------------\r\n \r\n"
        "  Change Password   \x1b[33;40m******\r\n"
        "  Default Protocol  \x1b[33;40m\r\n"
        "  Editor            \x1b[33;40mLine Editor       \r\n"
        "  Graphics Mode     \x1b[33;40mANSI Color   \r\n"
        "  HotKeys           \x1b[33;40mON \r\n"
        "  Mouse Support     \x1b[33;40mON \r\n"
        "  Page Prompts      \x1b[33;40mON \r\n"
        "  Screen Length     \x1b[33;40m24\r\n"
        "  View Statistics   \x1b[33;40m\r\n"
        "  ?Help             \r\n"
        "  Quit              \r\n"
        "\x1b[37;40m\r\n  Move cursor to selection and click a button.\x1b[0;37;40m";
    EXPECT_EQ(visible(got), visible(want));
}

TEST_F(UserConfig, APasswordChangeIsVerifiedBeforeItIsStored) {
    // The verification differs in case and is accepted all the same; what gets stored is the first
    // entry, "newpw", not "NEWPW". The menu then shows five stars instead of six.
    typing({"c\r", "newpw\r", "NEWPW\r", "q\r"});
    const std::string got = run();
    EXPECT_EQ(visible(got), visible(default_menu() + "C\r" + "\r\nNew password. (Enter)=no change: *****\r\n" +
                                    "Enter new Password for verification: *****\r\n" +
                                    ascii_menu("*****", "", "Line Editor       ", "ASCII        ", "OFF",
                                               "OFF", "OFF", "24") +
                                    "Q\r"));
    EXPECT_EQ(std::string(slot_text(n.call.user.password)), "newpw");
    EXPECT_NE(node_log().find(" Password changed\r\n"), std::string::npos) << node_log();
    // The log tells that the password changed but does not contain the new one as it was typed.
    EXPECT_EQ(node_log().find("newpw"), std::string::npos);
}

TEST_F(UserConfig, APasswordWhoseVerificationDiffersLeavesTheOldOne) {
    typing({"c\r", "newpw\r", "other\r", "q\r"});
    const std::string got = run();
    // The menu that follows still has six stars, the length of the old password.
    EXPECT_NE(got.find("Enter new Password for verification: *****\r\n"
                       "Error entering new Password, nothing changed." + default_menu()),
              std::string::npos)
        << visible(got);
    EXPECT_EQ(std::string(slot_text(n.call.user.password)), "Secret");
    EXPECT_EQ(node_log().find("Password changed"), std::string::npos);
}

TEST_F(UserConfig, AnEmptyPasswordChangesNothing) {
    typing({"c\r", "\r", "q\r"});
    const std::string got = run();
    // An empty first answer ends the item at once, without the question for verification.
    EXPECT_EQ(visible(got), visible(default_menu() + "C\r\r\nNew password. (Enter)=no change: \r\n" +
                                    default_menu() + "Q\r"));
    EXPECT_EQ(std::string(slot_text(n.call.user.password)), "Secret");
}

// E, H and P switch their flag each time; the menu shows the new value.
TEST_F(UserConfig, TheTogglesSwitchTheirFlags) {
    struct Case {
        const char* key;
        uint16_t flag;
        const char* line;  // the menu line with the new value
    };
    const Case cases[] = {
        {"e\r", uf_fse, "  (E)ditor            Full Screen Editor\r\n"},
        {"h\r", uf_hotkeys, "  (H)otKeys           ON \r\n"},
        {"p\r", uf_more, "  (P)age Prompts      ON \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Each case starts with no flags, so the first run has to set exactly its own flag and the
        // second has to clear it again.
        n.call.user.flags = 0;
        // While the keys are hot a single key chooses.
        const bool hot = c.flag == uf_hotkeys;
        // After "h" the keys are hot, so the q goes without Enter in that case.
        typing({c.key, hot ? "q" : "q\r"});
        const std::string got = run();
        EXPECT_EQ(flags(), c.flag);
        EXPECT_NE(got.find(c.line), std::string::npos) << visible(got);
        // The first run left hot keys on in the "h" case, so the key comes without its Enter here.
        // It switches them off, and the q after it needs Enter again.
        typing({hot ? std::string_view(c.key, 1) : std::string_view(c.key), "q\r"});
        (void)run();
        EXPECT_EQ(flags(), 0);
        // Shows that the menu ended through the q and not because the call was lost.
        EXPECT_EQ(n.call.connected, 1);
    }
}

TEST_F(UserConfig, WithTheMouseHotKeysAndPagePromptsStayOn) {
    n.call.mouse_mode = 1;
    // Page prompts start off to show that P does more than refuse: together with the message the
    // flag gets set, while H leaves its flag as it was.
    n.call.user.flags = uf_ansi_mono | uf_hotkeys | uf_mouse;  // page prompts off somehow
    typing({"h", "p", "q"});
    const int64_t from = t.clock.now_ms();
    const std::string got = run();
    EXPECT_NE(got.find("\r\n  HotKeys must stay enabled for mouse support!"), std::string::npos) << visible(got);
    EXPECT_NE(got.find("\r\n  Page prompts must be ON for mouse support!"), std::string::npos);
    EXPECT_EQ(flags(), uf_ansi_mono | uf_hotkeys | uf_mouse | uf_more);
    // The last key arrives 3000 ms after the start, so typing alone does not account for this
    // time.
    EXPECT_GE(t.clock.now_ms() - from, 4000);  // two seconds for each refusal
}

TEST_F(UserConfig, TheScreenLengthTakesUpTo25Lines) {
    struct Case {
        const char* typed;
        int16_t lines;
        const char* after;  // what follows the prompt's answer
    };
    // 0 and 25 are both accepted as the ends of the range. 30 is refused with a message rather
    // than cut to 25, and like a bare Enter it leaves the 24 in place.
    const Case cases[] = {
        {"0\r", 0, "0\r\r\n"},
        {"10\r", 10, "10\r\r\n"},
        {"25\r", 25, "25\r\r\n"},
        {"30\r", 24, "30\r\r\n\r\n25 lines MAX"},
        {"\r", 24, "\r\r\n"},
    };
    const std::string ask = "\n\rNew screen length. (Enter)=no change? ";
    for (const Case& c : cases) {
        SCOPED_TRACE(visible(c.typed));
        // Puts back the length that the case before may have changed, since the expected first
        // menu shows 24.
        n.call.user.screen_lines = 24;
        typing({"s\r", c.typed, "q\r"});
        const int64_t from = t.clock.now_ms();
        const std::string got = run();
        EXPECT_EQ(val(n.call.user.screen_lines), c.lines);
        // The string made by to_string lives until the end of this statement; that is long enough,
        // because ascii_menu returns a string of its own and keeps no view of it.
        const std::string menu_after = ascii_menu("******", "", "Line Editor       ", "ASCII        ", "OFF",
                                                  "OFF", "OFF", std::to_string(c.lines));
        EXPECT_EQ(visible(got), visible(default_menu() + "S\r" + ask + c.after + menu_after + "Q\r"));
        EXPECT_GE(t.clock.now_ms() - from, 3000);
    }
}

TEST_F(UserConfig, AScreenLengthThatIsNoNumberIsAskedAgain) {
    // The whole answer has to be a number: "2x" is not taken as 2. The question comes again
    // directly, without a return to the menu, so the 20 answers it.
    typing({"s\r", "2x\r", "20\r", "q\r"});
    const std::string got = run();
    const std::string ask = "\n\rNew screen length. (Enter)=no change? ";
    EXPECT_NE(got.find(ask + "2x\r\r\n\n\rInvalid Response!" + ask + "20\r\r\n"), std::string::npos)
        << visible(got);
    EXPECT_EQ(val(n.call.user.screen_lines), 20);
}

TEST_F(UserConfig, TheDefaultProtocolIsChosenFromTheProtocolMenu) {
    ProtocolRecord z{};
    set_slot(z.name, "Zmodem");
    z.key = 'Z';
    // The table needs an entry and the mark for a missing configuration has to be off before the
    // menu can offer a protocol.
    n.protocols.table.push_back(z);
    n.protocols.not_configured = false;
    typing({"d\r", "z\r", "q\r"});
    const std::string got = run();
    EXPECT_NE(got.find(" Available Transfer Protocols\r\n"), std::string::npos) << visible(got);
    EXPECT_NE(got.find("  (D)efault Protocol  Zmodem\r\n"), std::string::npos) << visible(got);
    // The typed "z" finds the key 'Z'. Key and name are both stored in the caller's record, and
    // the menu shows the name.
    EXPECT_EQ(n.call.user.protocol_key, 'Z');
    EXPECT_EQ(std::string(slot_text(n.call.user.protocol_name)), "Zmodem");
}

TEST_F(UserConfig, TheGraphicsModeIsTheMenusQuestion) {
    t.dir.write("BBS/SCREENS/ANSITYPE.ASC", "types");
    // The 2 picks ANSI without color, and the 1 after it does not turn that into "ANSI with
    // Color".
    typing({"g\r", "2\r", "1\r", "q\r"});
    const std::string got = run();
    EXPECT_NE(got.find("Graphics Modes\r\n---------------\r\n1: ANSI with Color\r\n"), std::string::npos)
        << visible(got);
    // Only the two graphics flags are compared, so other flags do not matter here. The mode of the
    // current call has to change along with the record.
    EXPECT_EQ(flags() & (uf_ansi_color | uf_ansi_mono), uf_ansi_mono);
    EXPECT_EQ(n.call.graphics, gfx_ansi_mono);
    // The menu comes back in ANSI.
    EXPECT_NE(got.find("\x1b[2J\x1b[H \r\n  Configuration Menu"), std::string::npos) << visible(got);
    EXPECT_NE(got.find("  (G)raphics Mode     ANSI no Color\r\n"), std::string::npos);
}

TEST_F(UserConfig, StatisticsAndHelpAreTheirScreens) {
    t.dir.write("BBS/SCREENS/USERSTAT.ASC", "Your calls: 12");
    t.dir.write("BBS/HELP/UCFGH.ASC", "How to configure");
    // The menu clears the screen after each: the caller reads them first.
    typing({"v\r", " ", "?\r", " ", "q\r"});
    const std::string got = run();
    const std::string pause = "\r\nAny key to continue....";
    // One search for the whole stretch also fixes the order: screen, pause, menu, and the same
    // again for the help.
    EXPECT_NE(got.find("V\r\fYour calls: 12" + pause + default_menu() + "?\r\fHow to configure" + pause +
                       default_menu() + "Q\r"),
              std::string::npos)
        << visible(got);
}

TEST_F(UserConfig, AnyOtherKeyShowsTheMenuAgain) {
    typing({"z\r", "7\r", "q\r"});
    // An unknown key is echoed like a valid one and brings the menu back without a message.
    EXPECT_EQ(visible(run()), visible(default_menu() + "Z\r" + default_menu() + "7\r" + default_menu() + "Q\r"));
}

TEST_F(UserConfig, ALostCallerLeavesTheMenu) {
    // Nothing is typed, so the line drops while the menu waits for its first key.
    t.line.hang_up_at(t.clock.now_ms() + 5000);
    user_config(n);
    EXPECT_EQ(n.call.connected, 0);
    // The clock stands at about 5000 ms when the caller goes, so the menu has less than 5 seconds
    // more to notice it and return.
    EXPECT_LT(t.clock.now_ms() - kTestStartMs, 10000);
}

// Lost inside an item: each question gives up at once and the menu ends.
TEST(UserConfigLost, ACallerLostInAnItemLeavesTheMenu) {
    for (const char* item : {"s\r", "c\r"}) {
        SCOPED_TRACE(item);
        // A lost call stays lost, so each item gets a session of its own. The item is chosen after
        // one second and the line drops at three, while its question waits for an answer.
        TestSession fresh;
        fresh.type_at(fresh.clock.now_ms() + 1000, item);
        fresh.line.hang_up_at(fresh.clock.now_ms() + 3000);
        user_config(fresh.n);
        EXPECT_EQ(fresh.n.call.connected, 0);
        EXPECT_LT(fresh.clock.now_ms() - kTestStartMs, 10000);
    }
}

}  // namespace
}  // namespace qv::test
