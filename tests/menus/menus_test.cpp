// MENUS.DAT and the prompt: loading the three records (missing, empty,
// truncated and malformed files), the prompt codes in the three prompt
// levels, and how menu_prompt takes a key with and without hot keys.  What
// the caller receives is compared byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "node/boards/menu_internal.h"
#include "node/boards/menus.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "tests/menus/menu_fixtures.h"

namespace qv {
namespace {

using test::default_menus;
using test::install_menus;
using test::kMainKeys;
using test::kTestStartMs;
using test::menu_record;
using test::MenuSet;
using test::set_flags;
using test::TestBoard;
using test::type_each;

// The prompt level sits in two bits of the user flags: neither bit set is Regular, the low bit
// alone is Expert, and both together are Semi Expert. A test for uf_level_lo alone would therefore
// match two levels, so the two bits have to be compared as a pair.
constexpr uint16_t kRegular = 0;
constexpr uint16_t kExpert = uf_level_lo;
constexpr uint16_t kSemiExpert = uf_level_lo | uf_level_hi;
// A command number is the index of its key in MenuRecord::keys, and the same index picks its
// key_security. menu_prompt returns this index, so moving a key in kMainKeys changes the numbers
// expected here.
constexpr int kGoodbye = 6;     // main menu command
constexpr int kLevels = 12;     // main menu command "E"
constexpr int kRemoteApps = 9;  // main menu command, unused on the test board

// ANSI with color: what draw_prompt sends around the prompt.
constexpr const char* kReset = "\033[0m\033[0;37;40m";

// ---- load_menus -------------------------------------------------------------

TEST(LoadMenus, ReadsTheThreeRecordsAndPublishesTheBulletinSecurity) {
    TestBoard t;
    MenuSet m = default_menus();
    m[menu_main].key_security[1] = 33;
    t.dir.write("BBS/MENUS.DAT", test::menus_bytes(m));
    ASSERT_TRUE(load_menus(t.n));
    EXPECT_EQ(std::memcmp(t.n.menus.records, m.data(), sizeof t.n.menus.records), 0);
    EXPECT_EQ(t.n.menus.bulletin_security, 33);
    EXPECT_FALSE(t.dir.exists("COMMON/ERROR.LOG"));
}

TEST(LoadMenus, MissingOrEmptyFileIsLoggedWithItsPath) {
    struct Case {
        const char* name;
        bool write;
    };
    for (const Case& c : {Case{"missing", false}, Case{"empty", true}}) {
        SCOPED_TRACE(c.name);
        TestBoard t;
        if (c.write) t.dir.write("BBS/MENUS.DAT", "");
        EXPECT_FALSE(load_menus(t.n));
        EXPECT_FALSE(t.n.menus.loaded);
        const std::string log = t.dir.read("COMMON/ERROR.LOG");
        EXPECT_NE(log.find("opening file - C:\\BBS\\MENUS.DAT\r\n"), std::string::npos) << log;
    }
}

TEST(LoadMenus, AFailedLoadKeepsTheMenusOfBefore) {
    TestBoard t;
    install_menus(t);
    t.dir.write("BBS/MENUS.DAT", "");
    EXPECT_FALSE(load_menus(t.n));
    EXPECT_EQ(t.n.menus.records[menu_main].keys[6], 'G');
}

// A file shorter than its three records is not loaded: what it lacks would
// be menus without keys.  The error names the file and how much of it there
// is, and the menus of before stay.
TEST(LoadMenus, ACutFileIsNotLoaded) {
    for (size_t cut : {sizeof(MenuRecord) + 60, 2 * sizeof(MenuRecord), 3 * sizeof(MenuRecord) - 1}) {
        SCOPED_TRACE(cut);
        TestBoard t;
        install_menus(t);
        MenuSet m = default_menus();
        m[menu_main].keys[6] = 'Q';
        t.dir.write("BBS/MENUS.DAT", test::menus_bytes(m).substr(0, cut));
        EXPECT_FALSE(load_menus(t.n));
        EXPECT_EQ(t.n.menus.records[menu_main].keys[6], 'G');
        const std::string log = t.dir.read("COMMON/ERROR.LOG");
        EXPECT_NE(log.find("opening file - C:\\BBS\\MENUS.DAT (" + std::to_string(cut) + " of its 717 bytes)\r\n"),
                  std::string::npos)
            << log;
    }
}

// A menu in which no key selects a command (no keys, a key count of 0, only
// unused commands) is logged when the file is loaded; the file still loads.
TEST(LoadMenus, AMenuWithoutCommandsIsLogged) {
    struct Case {
        const char* what;
        MenuIndex menu;
        const char* logged;
    };
    const Case cases[] = {
        {"no keys", menu_message, "MENUS.DAT: the message menu has no commands\r\n"},
        {"key count 0", menu_files, "MENUS.DAT: the files menu has no commands\r\n"},
        {"only unused commands", menu_main, "MENUS.DAT: the main menu has no commands\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestBoard t;
        MenuSet m = default_menus();
        MenuRecord& r = m[c.menu];
        if (c.menu == menu_message) std::memset(r.keys, 0, sizeof r.keys);
        if (c.menu == menu_files) r.key_count = 0;
        if (c.menu == menu_main) std::memset(r.keys, kUnusedKey, static_cast<size_t>(r.key_count));
        t.dir.write("BBS/MENUS.DAT", test::menus_bytes(m));
        EXPECT_TRUE(load_menus(t.n));
        const std::string log = t.dir.read("COMMON/ERROR.LOG");
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(log.find("Error"), log.rfind("Error")) << "one line: " << log;
    }
}

// Keys and a prompt that fill their slots without a NUL, and key counts
// outside 0-50, are read within their slots.
TEST(LoadMenus, SlotsWithoutTheirNulStayInsideTheRecord) {
    struct Case {
        int16_t key_count;
        int active_count;
    };
    for (const Case& c : {Case{999, kMenuSlots}, Case{-5, 0}, Case{50, 50}}) {
        SCOPED_TRACE(c.key_count);
        TestBoard t;
        set_flags(t, kSemiExpert);
        MenuSet m = default_menus();
        MenuRecord& r = m[menu_main];
        for (int i = 0; i < kMenuSlots; ++i) {
            r.keys[i] = static_cast<char>('A' + i % 26);
            r.key_security[i] = 0;
        }
        std::memset(r.prompt, 'p', sizeof r.prompt);
        std::memcpy(r.prompt, "*[", 2);
        r.prompt_column[2] = 200;
        r.key_count = c.key_count;
        install_menus(t, m);
        enter_menu(t.n, t.n.menus.records[menu_main]);
        EXPECT_EQ(t.n.menus.active.key_count, c.active_count);
        draw_prompt(t.n, t.n.menus.active.prompt);
        // The 50 keys sorted: A to X twice, Y and Z once.
        std::string keys;
        for (int i = 0; i < kMenuSlots; ++i) keys += static_cast<char>('A' + i % 26);
        std::sort(keys.begin(), keys.end());
        t.expect_output("[" + keys + "]" + std::string(sizeof r.prompt - 2, 'p'));
    }
}

// ---- draw_prompt ----------------------------------------------------------------

struct PromptCase {
    const char* name;
    const char* prompt;
    uint16_t flags;
    uint8_t column;  // of the caller's graphics mode
    const char* sent;
};

void check_prompts(std::initializer_list<PromptCase> cases, Graphics g = gfx_ascii) {
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestBoard t;
        t.n.call.graphics = g;
        set_flags(t, c.flags);
        t.n.term.cur_bright = 0;
        // The caller (level 10) may use M, G, B and A; X and Z are above him.
        MenuRecord r = menu_record("MGXBAZ", test::kCallerLevel, c.prompt);
        r.key_security[2] = r.key_security[5] = 50;
        r.prompt_column[g - 1] = c.column;
        enter_menu(t.n, r);
        set_slot(t.n.call.time.time_left_str, "42");
        draw_prompt(t.n, t.n.menus.active.prompt);
        t.expect_output(c.sent);
    }
}

TEST(DrawPrompt, IndentByLevelAndColumn) {
    // Columns count from 1, so column 5 means four blanks, while 1 and 0 both mean none. The &
    // becomes CR LF, and in Regular the indent is sent again after it: column 3 gives two blanks
    // before Main and two before Menu.
    check_prompts({
        {"column 1", "Command?", kRegular, 1, "Command?"},
        {"column 0", "Command?", kRegular, 0, "Command?"},
        {"column 5", "Command?", kRegular, 5, "    Command?"},
        {"expert never indents", "Command?", kExpert, 5, "Command?"},
        {"semi expert never indents", "Command?", kSemiExpert, 5, "Command?"},
        {"& in Regular indents again", "Main&Menu", kRegular, 3, "  Main\r\n  Menu"},
        {"& in Regular at column 1", "Main&Menu", kRegular, 1, "Main\r\nMenu"},
        {"& in Expert", "Main&Menu", kExpert, 3, "Main\r\nMenu"},
        {"& in Semi Expert", "Main&Menu", kSemiExpert, 3, "Main\r\nMenu"},
    });
}

TEST(DrawPrompt, KeyListOnlyInSemiExpert) {
    // The * takes the character after it along in each level, so Regular and Expert turn "Keys
    // *[?" into "Keys ?" with no stray bracket. In Semi Expert that character chooses the pair of
    // brackets, and one that is neither [ nor ( yields no list.
    check_prompts({
        {"semi expert brackets", "Keys *[?", kSemiExpert, 1, "Keys [ABGM]?"},
        {"semi expert parentheses", "Keys *(?", kSemiExpert, 1, "Keys (ABGM)?"},
        {"regular: nothing", "Keys *[?", kRegular, 1, "Keys ?"},
        {"expert: nothing", "Keys *(?", kExpert, 1, "Keys ?"},
        {"another character after * is consumed", "A*xB", kSemiExpert, 1, "AB"},
        {"* at the end", "A*", kSemiExpert, 1, "A"},
    });
}

TEST(DrawPrompt, TimeLeftAndAreaNames) {
    check_prompts({
        {"time left", "(\" mins)", kRegular, 1, "(42 mins)"},
        {"no message area while the base is closed", "[#]", kRegular, 1, "[]"},
        {"no sub-board word on the Main board", "[%]", kRegular, 1, "[]"},
    });
    TestBoard t;
    enter_menu(t.n, menu_record(kMainKeys));
    t.n.msgs.open = true;
    t.n.term.cur_msg_area_name = "General";
    t.n.term.cur_file_area_name = "Uploads";
    t.n.term.cur_board_title = "Games";
    t.n.call.on_main_board = 0;
    draw_prompt(t.n, "#|$|%|");
    t.expect_output("General|Uploads|Games Conference |");
}

TEST(DrawPrompt, ColorCodes) {
    const std::string r = kReset;
    const std::string cases[][2] = {
        {"!15A", r + "\033[1;37;40mA" + r},
        {"!09A", r + "\033[1;34;40mA" + r},
        {"!04A", r + "\033[31;40mA" + r},
        {"!00A", r + "\033[37;40mA" + r},   // outside 1-15: 7
        {"!16A", r + "\033[37;40mA" + r},
        {"!xyA", r + "\033[37;40mA" + r},   // not a number: 0, so 7
        {"!4", r + "\033[31;40m" + r},      // the code at the end takes what is there
        {"A!", r + "A\033[37;40m" + r},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        TestBoard t;
        t.n.call.graphics = gfx_ansi_color;
        set_flags(t, uf_ansi_color);
        enter_menu(t.n, menu_record(kMainKeys));
        draw_prompt(t.n, c[0]);
        t.expect_output(c[1]);
    }
}

TEST(DrawPrompt, NoColorsWithoutAnsiColor) {
    for (uint16_t flags : {uint16_t{uf_ansi_mono}, uint16_t{0}}) {
        TestBoard t;
        set_flags(t, flags);
        enter_menu(t.n, menu_record(kMainKeys));
        draw_prompt(t.n, "!15Command!01?");
        t.expect_output("Command?");
    }
}

TEST(DrawPrompt, NothingInRemoteMouseMode) {
    TestBoard t;
    set_flags(t, uf_ansi_color | uf_hotkeys);
    t.n.call.mouse_mode = 1;
    enter_menu(t.n, menu_record(kMainKeys));
    draw_prompt(t.n, "!15Command?");
    t.expect_output("");
}

// ---- menu_prompt ----------------------------------------------------------------

// The main menu of the test board with command 9 unused (key 0x01) and
// command 12 above the caller.
MenuRecord main_with_gaps() {
    // The two entries are changed in place instead of being removed, so the other commands keep
    // their indexes. They give the two ways in which a key can match a slot and still select
    // nothing.
    MenuRecord r = menu_record(kMainKeys);
    r.keys[kRemoteApps] = kUnusedKey;
    r.key_security[kRemoteApps] = kUnusedSecurity;
    r.key_security[kLevels] = 50;
    return r;
}

TEST(MenuPrompt, HotKeysIgnoreKeysThatSelectNothing) {
    TestBoard t;
    set_flags(t, uf_hotkeys);
    type_each(t, {"\x01", "e", "q", "?"});
    EXPECT_EQ(menu_prompt(t.n, main_with_gaps(), "MAINM"), 0);
    // No screen for an ASCII caller without MAINM.ASC; the ignored keys are
    // not echoed, the chosen one is.
    t.expect_output("\f\r\nCommand??");
    EXPECT_EQ(t.line.input_left(), 0u);
}

TEST(MenuPrompt, LineModeGivesNoChoiceForKeysThatSelectNothing) {
    struct Case {
        const char* typed;
        int result;
        const char* echo;
    };
    const Case cases[] = {
        {"\x01\r", -1, "\r"},  // a control character is not typed
        {"e\r", -1, "E\r"},
        {"\r", -1, "\r"},
        {"g\r", kGoodbye, "G\r"},
        {"gx\r", kGoodbye, "GX\r"},   // the first character counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(test::visible(c.typed));
        TestBoard t;
        t.type_at(kTestStartMs + 1000, c.typed);
        EXPECT_EQ(menu_prompt(t.n, main_with_gaps(), "MAINM"), c.result);
        t.expect_output(std::string("\f\r\nCommand?") + c.echo);
    }
}

// An unused command (key 0x01, security 64000) is no command, also for a
// caller whose level is above 64000: Ctrl-A selects nothing, at the prompt
// and during the menu screen, and the Semi Expert key list leaves it out.
TEST(MenuPrompt, AnUnusedCommandIsNoneEvenForTheHighestLevel) {
    constexpr uint16_t kTopLevel = 65535;
    struct Case {
        const char* name;
        uint16_t flags;
        std::vector<std::string_view> typed;
        const char* screen;  // MAINM.ASC, or nullptr for none
        int result;
        const char* sent;
    };
    const Case cases[] = {
        {"hot keys", uf_hotkeys, {"\x01", "?"}, nullptr, 0, "\f\r\nCommand??"},
        {"line mode", 0, {"\x01\r"}, nullptr, -1, "\f\r\nCommand?\r"},  // control characters are not echoed
        {"during the screen", uf_hotkeys, {"\x01", "?"}, "main", 0, "\fmain\r\nCommand??"},
        {"semi expert key list", uf_hotkeys | kSemiExpert, {"?"}, nullptr, 0,
         "\r\n\f[?BCDEFGJMPSUWX]??"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestBoard t;
        t.n.call.user.security_level = kTopLevel;
        set_flags(t, c.flags);
        if (c.screen) t.dir.write("BBS/MENUS/MAINM.ASC", c.screen);
        int64_t at = t.clock.now_ms();
        for (std::string_view e : c.typed) t.type_at(at += 1000, e);
        MenuRecord r = main_with_gaps();
        set_slot(r.prompt, "*[?");
        if (!(c.flags & kSemiExpert)) set_slot(r.prompt, "Command?");
        EXPECT_EQ(menu_prompt(t.n, r, "MAINM"), c.result);
        t.expect_output(c.sent);
    }
}

TEST(MenuPrompt, ScreenInRegularLevelOnly) {
    struct Case {
        uint16_t level;
        const char* sent;
    };
    const Case cases[] = {
        {kRegular, "\fmain\r\nCommand?g"},
        {kExpert, "\r\n\fCommand?g"},
        {kSemiExpert, "\r\n\fCommand?g"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        TestBoard t;
        set_flags(t, c.level | uf_hotkeys);
        t.dir.write("BBS/MENUS/MAINM.ASC", "main");
        type_each(t, {"g"});
        EXPECT_EQ(menu_prompt(t.n, menu_record(kMainKeys), "MAINM"), kGoodbye);
        t.expect_output(c.sent);
    }
}

TEST(MenuPrompt, EnteringAMenuTakesItsColorsAndIndent) {
    TestBoard t;
    t.n.call.graphics = gfx_ansi_mono;
    MenuRecord r = menu_record(kMainKeys);
    r.menu_output_color = 13;
    r.menu_input_color = 9;
    r.prompt_column[0] = 2;
    r.prompt_column[1] = 6;
    type_each(t, {"g\r"});
    EXPECT_EQ(menu_prompt(t.n, r, "MAINM"), kGoodbye);
    EXPECT_EQ(t.n.call.prompt_color, 13);
    EXPECT_EQ(t.n.call.input_color, 9);
    EXPECT_EQ(t.n.menus.active.indent, 5);
    t.expect_output("\f\r\n     Command?G\r");
}

// A slow line: the screen takes a while, so a key can come in the middle.
void slow_line(TestBoard& t, size_t bytes_per_10ms) { t.line.set_write_limit(bytes_per_10ms, 10); }

TEST(MenuPrompt, HotKeyCutsTheScreenShort) {
    TestBoard t;
    slow_line(t, 100);
    set_flags(t, uf_hotkeys);
    const std::string body(20000, 'm');
    t.dir.write("BBS/MENUS/MAINM.ASC", body);
    t.type_at(kTestStartMs + 200, "g");
    EXPECT_EQ(menu_prompt(t.n, menu_record(kMainKeys), "MAINM"), kGoodbye);
    const std::string got = t.output();
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got.front(), '\f');
    EXPECT_EQ(got.back(), 'g');  // straight to the line, after what had already left
    EXPECT_EQ(got.find("Command?"), std::string::npos);
    EXPECT_LT(got.size(), body.size());
}

TEST(MenuPrompt, KeysDuringTheScreenThatSelectNothingLetItEnd) {
    TestBoard t;
    slow_line(t, 100);
    set_flags(t, uf_hotkeys);
    const std::string body(3000, 'm');
    t.dir.write("BBS/MENUS/MAINM.ASC", body);
    t.type_at(kTestStartMs + 50, "e");   // above the caller
    t.type_at(kTestStartMs + 100, "\x01");  // unused
    t.type_at(kTestStartMs + 60000, "?");
    EXPECT_EQ(menu_prompt(t.n, main_with_gaps(), "MAINM"), 0);
    t.expect_output("\f" + body + "\r\nCommand??");
}

TEST(MenuPrompt, HotKeyWhileThePromptIsLeaving) {
    TestBoard t;
    slow_line(t, 1);
    set_flags(t, uf_hotkeys | kExpert);
    t.type_at(kTestStartMs + 60, "g");
    EXPECT_EQ(menu_prompt(t.n, menu_record(kMainKeys, test::kCallerLevel, "Your command, please?"),
                          "MAINM"),
              kGoodbye);
    const std::string got = t.output();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), 'g');
    const std::string whole = "\r\n\fYour command, please?";
    EXPECT_LT(got.size(), whole.size());
    EXPECT_EQ(got.substr(0, got.size() - 1), whole.substr(0, got.size() - 1));
}

TEST(MenuPrompt, WithoutHotKeysTheLineWaitsForThePrompt) {
    TestBoard t;
    slow_line(t, 1);
    set_flags(t, kExpert);
    t.type_at(kTestStartMs + 60, "g\r");
    EXPECT_EQ(menu_prompt(t.n, menu_record(kMainKeys, test::kCallerLevel, "Your command, please?"),
                          "MAINM"),
              kGoodbye);
    t.expect_output("\r\n\fYour command, please?G\r");
}

TEST(MenuPrompt, ReloadSelectsTheSubBoardThenTheDoorMenu) {
    struct Case {
        int16_t saved_board;
        std::vector<int> choices;
    };
    const Case cases[] = {
        {-1, {10}},
        {2, {7, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved_board);
        TestBoard t;
        t.n.call.reload = 1;
        t.n.call.cur_subboard = c.saved_board;
        for (int want : c.choices) EXPECT_EQ(menu_prompt(t.n, menu_record(kMainKeys), "MAINM"), want);
        EXPECT_EQ(t.n.call.reload, 0);
        t.expect_output("");
        // Once the reload is over, the prompt is back.
        type_each(t, {"g\r"});
        EXPECT_EQ(menu_prompt(t.n, menu_record(kMainKeys), "MAINM"), kGoodbye);
    }
}

TEST(MenuPrompt, LostCaller) {
    {
        TestBoard t;
        t.line.set_carrier(false);
        EXPECT_EQ(menu_prompt(t.n, menu_record(kMainKeys), "MAINM"), -1);
        t.expect_output("");
    }
    {
        TestBoard t;
        set_flags(t, uf_hotkeys);
        t.line.hang_up_at(kTestStartMs + 5000);
        EXPECT_EQ(menu_prompt(t.n, menu_record(kMainKeys), "MAINM"), kKeyLost);
    }
}

}  // namespace
}  // namespace qv
