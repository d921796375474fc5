// The menus' dialogues: prompt levels, the graphics mode, the log-off
// question, help screens, the marked-files check and the good-bye itself.
// What the caller receives is compared byte for byte.
#include <gtest/gtest.h>

#include "node/users/user_config.h"
#include "node/comm/display.h"
#include "node/users/logoff.h"
#include "node/boards/menu_internal.h"
#include "node/boards/menus.h"
#include "node/comm/console.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "tests/menus/menu_fixtures.h"

namespace qv {
namespace {

using test::kTestStartMs;
using test::menu_record;
using test::set_flags;
using test::TestBoard;
using test::type_each;

// The two level bits together hold one of three prompt levels: neither bit is regular, the low bit
// alone is expert, both are semi-expert. The tests mask with this so that the level and the
// remaining flags can be checked apart.
constexpr uint16_t kLevelBits = uf_level_lo | uf_level_hi;
constexpr uint16_t kExpert = uf_level_lo;
constexpr uint16_t kSemiExpert = uf_level_lo | uf_level_hi;

// Each line ends in \n\r here, while the graphics screen further down uses \r\n; the comparison is
// exact, so the order of the two bytes matters.
const std::string kPromptLevels =
    "Prompt Levels\n\r-------------\n\r1: Regular     (Full Screens displayed)\n\r"
    "2: Semi Expert (Prompt with available keys)\n\r"
    "3: Expert      (Prompt, No key or screen display)\n\n\r";

// ---- choose_prompt_level ------------------------------------------------------------

TEST(ChoosePromptLevel, KeysAndFlags) {
    // `before` and `after` hold level bits only; the loop adds the other flags itself.
    struct Case {
        const char* key;
        uint16_t before;
        uint16_t after;
    };
    const Case cases[] = {
        {"1", kSemiExpert, 0},
        {"1", kExpert, 0},
        {"2", 0, kSemiExpert},
        {"2", kExpert, kSemiExpert},
        {"3", 0, kExpert},
        {"3", kSemiExpert, kExpert},
        {"4", kExpert, kExpert},
        {"\r", kSemiExpert, kSemiExpert},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(test::visible(c.key) + " from " + std::to_string(c.before));
        TestBoard t;
        // Two unrelated flags go in with the level so that the last check can show they survive
        // the change. Hot keys also let one key answer without Enter.
        set_flags(t, c.before | uf_hotkeys | uf_more);
        t.type_at(kTestStartMs + 1000, c.key);
        choose_prompt_level(t.n);
        // The expected bytes stop at the question: the key typed is not echoed, unlike in
        // setgraph.
        t.expect_output("\f" + kPromptLevels + "New level, (Enter)=none? ");
        EXPECT_EQ(t.n.call.user.flags & kLevelBits, c.after);
        EXPECT_EQ(t.n.call.user.flags & ~kLevelBits, uf_hotkeys | uf_more);
    }
}

TEST(ChoosePromptLevel, InTheMenusColors) {
    TestBoard t;
    set_flags(t, uf_ansi_color | uf_hotkeys);
    t.n.call.graphics = gfx_ansi_color;
    enter_menu(t.n, menu_record(test::kMainKeys));  // output 11, input 15
    t.type_at(kTestStartMs + 1000, "2");
    choose_prompt_level(t.n);
    // Color 11 is 8 + 3, bright cyan, sent as 1;36;40, and 15 is 8 + 7, bright white, sent as
    // 1;37;40. The list uses the menu's output color, the question its input color, with a reset
    // to 0;37;40 after each. With ANSI the screen is cleared by escape sequences instead of \f.
    t.expect_output("\033[2J\033[H\033[1;36;40m" + kPromptLevels + "\033[0;37;40m\033[1;37;40m" +
                    "New level, (Enter)=none? \033[0;37;40m");
}

// ---- setgraph -------------------------------------------------------------------------

const std::string kGraphicsAscii =
    "\fGraphics Modes\r\n---------------\r\n1: ANSI with Color\r\n2: ANSI no Color\r\n3: MONO\r\n"
    "\r\nNew graphics mode (Enter)=none? ";

TEST(Setgraph, Choices) {
    struct Case {
        const char* name;
        const char* key;
        uint16_t before;
        uint16_t after;
        uint8_t graphics_before;
        uint8_t graphics_after;
    };
    // Set before and after in each case, so that comparing the whole flag word also catches a
    // choice that drops or adds an unrelated flag.
    const uint16_t kKeep = uf_hotkeys | uf_more;
    const Case cases[] = {
        {"ANSI with color", "1", kKeep, kKeep | uf_ansi_color, gfx_ascii, gfx_ansi_color},
        {"ANSI no color", "2", kKeep | uf_ansi_color, kKeep | uf_ansi_mono, gfx_ansi_color,
         gfx_ansi_mono},
        {"MONO clears ANSI, mouse and the full-screen editor", "3",
         kKeep | uf_ansi_mono | uf_mouse | uf_fse, kKeep, gfx_ansi_mono, gfx_ascii},
        {"MONO from color", "3", kKeep | uf_ansi_color | uf_fse, kKeep, gfx_ansi_color, gfx_ascii},
        {"Enter changes nothing", "\r", kKeep | uf_fse, kKeep | uf_fse, gfx_ascii, gfx_ascii},
        {"another key changes nothing", "9", kKeep, kKeep, gfx_ascii, gfx_ascii},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestBoard t;
        t.n.call.user.flags = c.before;
        t.n.call.graphics = c.graphics_before;
        t.n.term.cur_bright = 0;
        t.type_at(kTestStartMs + 1000, c.key);
        // Typed in every case, even where no second question comes. After Enter or 9 it must stay
        // unread, which the exact comparison at the end of the loop shows.
        t.type_at(kTestStartMs + 2000, "1");  // the ANSI type question that follows 1 and 2
        setgraph(t.n);
        EXPECT_EQ(uint16_t{t.n.call.user.flags}, c.after);
        EXPECT_EQ(t.n.call.graphics, c.graphics_after);
        const std::string got = t.output();
        // The screen is drawn before the choice takes effect, so its look follows the flags from
        // before. The 17 bytes are 4 for the clear, 3 for the cursor home and 10 for the color;
        // without color only the first 7 are compared.
        if (c.before & uf_ansi_color) {
            EXPECT_EQ(got.substr(0, 17), "\033[2J\033[H\033[1;36;40m");
        } else if (c.before & uf_ansi_mono) {
            EXPECT_EQ(got.substr(0, 7), "\033[2J\033[H");
        } else {
            // The key is echoed with hot keys; Enter is not.
            const std::string sent = kGraphicsAscii + (c.key[0] == '\r' ? "" : c.key);
            EXPECT_EQ(got.substr(0, sent.size()), sent);
            // A choice that ends in ASCII asks nothing more, so the output must stop at the echo.
            // After 1 the ANSI type question follows, and only the beginning is compared.
            if (c.graphics_after == gfx_ascii) {
                EXPECT_EQ(got, sent);
            }
        }
    }
}

TEST(Setgraph, MonoTurnsTheRemoteMouseOff) {
    TestBoard t;
    set_flags(t, uf_ansi_color | uf_mouse | uf_hotkeys);
    t.n.call.graphics = gfx_ansi_color;
    t.n.call.mouse_mode = 1;
    set_slot(t.n.call.key_label, "Click");
    // The digit still chooses although the mouse form shows no numbers; its echo is the last byte
    // of the expected output.
    t.type_at(kTestStartMs + 1000, "3");
    setgraph(t.n);
    EXPECT_EQ(t.n.call.mouse_mode, 0);
    EXPECT_EQ(uint16_t{t.n.call.user.flags}, uf_hotkeys);
    EXPECT_STREQ(t.n.call.key_label, "Enter");
    // The mouse form: the choices without their numbers, on rows 3-5.
    t.expect_output("\033[2J\033[H\033[1;36;40mGraphics Modes\r\n---------------\r\nANSI with Color\r\n"
                    "ANSI no Color\r\nMONO\r\n\033[37;40m\r\nMove cursor to selection and click a button"
                    "\033[0;37;40m3");
}

TEST(Setgraph, LineModeReadsAShortLine) {
    TestBoard t;
    // No hot keys are set in this test, so each answer is a line ended by Enter, and that Enter is
    // echoed as \r after the digit.
    t.type_at(kTestStartMs + 1000, "1\r");
    t.type_at(kTestStartMs + 2000, "1\r");  // the ANSI type question
    setgraph(t.n);
    EXPECT_EQ(t.n.call.user.flags & (uf_ansi_color | uf_ansi_mono), uf_ansi_color);
    const std::string sent = kGraphicsAscii + "1\r";
    EXPECT_EQ(t.output().substr(0, sent.size()), sent);
}

// ---- confirm_logoff ------------------------------------------------------------------

TEST(ConfirmLogoff, AsksWithEnterMeaningYes) {
    struct Case {
        const char* typed;
        bool result;
    };
    // In "xn" the x neither ends the question nor counts as yes; the n a second later decides.
    for (const Case& c : {Case{"y", true}, Case{"\r", true}, Case{"n", false}, Case{"xn", false}}) {
        SCOPED_TRACE(test::visible(c.typed));
        TestBoard t;
        set_flags(t, uf_hotkeys);
        t.type("q");  // typed ahead: thrown away
        // Key i arrives i + 1 seconds after the start, once the question is up; sent at once it
        // would be thrown away like the q.
        for (size_t i = 0; c.typed[i]; ++i)
            t.type_at(kTestStartMs + 1000 * static_cast<int64_t>(i + 1), std::string(1, c.typed[i]));
        EXPECT_EQ(confirm_logoff(t.n), c.result);
        t.expect_output("\fLog off system (Enter)=yes? ");
    }
}

TEST(ConfirmLogoff, InTheBoardsOutputColor) {
    TestBoard t;
    set_flags(t, uf_ansi_color | uf_hotkeys);
    // No menu is entered here, so the color comes from the board's own table: 10 is 8 + 2, bright
    // green, sent as 1;32;40.
    t.n.board().colors[color_output] = 10;
    t.type_at(kTestStartMs + 1000, "y");
    EXPECT_TRUE(confirm_logoff(t.n));
    t.expect_output("\033[2J\033[H\033[0;37;40m\033[1;32;40mLog off system\033[32;40m (Enter)=yes? \033[0;37;40m");
}

// ---- show_help ---------------------------------------------------------------------------

TEST(ShowHelp, ScreensByNumberAndTheMousePrefix) {
    // The position in this list is the number passed to show_help, 0 to 10.
    const char* names[] = {"MAINH", "MSGH", "FILEH", "UCFGH", "LEDH", "FSEDH",
                           "READH", "SCANH", "FLISTH", "VIEWH", "READPH"};
    for (int mouse = 0; mouse <= 1; ++mouse) {
        for (int i = 0; i < 11; ++i) {
            SCOPED_TRACE(std::to_string(i) + (mouse ? " mouse" : ""));
            TestBoard t;
            t.n.call.mouse_mode = mouse;
            for (const char* nm : names) {
                // Each file holds its own name and both forms exist, so the output tells which one
                // was picked.
                t.dir.write(std::string("BBS/HELP/") + nm + ".ASC", nm);
                t.dir.write(std::string("BBS/HELP/M_") + nm + ".ASC", std::string("M_") + nm);
            }
            t.type(" ");
            show_help(t.n, i);
            // Numbers 3 to 5 have no mouse form: with the mouse on, 4 still shows LEDH, though the
            // pause line speaks of buttons.
            const bool prefixed = mouse && (i < 3 || i > 5);
            // The caller reads it before what follows clears the screen.
            t.expect_output(std::string("\f") + (prefixed ? "M_" : "") + names[i] +
                            (mouse ? "\r\nClick any button to continue...." : "\r\nAny key to continue...."));
        }
    }
}

TEST(ShowHelp, NumbersOutsideTheTableShowNothing) {
    // The first two are the nearest numbers outside 0 to 10. Not even the screen clear is sent for
    // them.
    for (int i : {-1, 11, 99}) {
        TestBoard t;
        show_help(t.n, i);
        t.expect_output("");
    }
}

TEST(ShowHelp, FromTheBoardsHelpsPath) {
    TestBoard t;
    t.dir.write("SUB/HELP/MAINH.ASC", "sub help");
    // The DOS path leads to SUB/HELP in the test's directory, where the file above was written.
    set_slot(t.n.board().helps_path, "C:\\SUB\\HELP\\");
    t.type(" ");
    show_help(t.n, 0);
    t.expect_output("\fsub help\r\nAny key to continue....");
}

// A help screen that pauses at its end by itself (the display files' pause
// code) gets no second pause, nor one that the caller aborted; a missing
// screen none at all.
TEST(ShowHelp, NoSecondPause) {
    TestBoard t;
    t.dir.write("BBS/HELP/MAINH.ASC", "own pause\x01");
    t.type(" ");
    show_help(t.n, 0);
    t.expect_output("\fown pause\r\nAny key to continue....");
    std::string longer;
    // Long enough that the A typed next stops the screen before its end.
    for (int i = 0; i < 200; ++i) longer += "a long help line\r\n";
    t.dir.write("BBS/HELP/MSGH.ASC", longer);
    t.type("A");
    show_help(t.n, 1);
    // Only the second screen's output is looked at here, as the check above dealt with the first.
    const std::string out = t.output();
    EXPECT_EQ(out.find("continue...."), std::string::npos) << test::visible(out);
    EXPECT_EQ(t.n.call.abort_key, 'A');
    show_help(t.n, 2);  // FILEH is not there
    // A missing screen still clears the display, unlike a number outside the table.
    t.expect_output("\f");
}

// ---- check_marked_files -----------------------------------------------------------

TEST(CheckMarkedFiles, NothingMarkedClosesTheAreasAndLeaves) {
    for (int mode : {0, 1}) {
        TestBoard t;
        t.dir.write("BBS/FILECTRL.DAT", "");
        // The areas must really be open first, or finding them closed afterwards would prove
        // nothing.
        ASSERT_TRUE(open_file_areas(t.n));
        EXPECT_TRUE(check_marked_files(t.n, mode));
        EXPECT_FALSE(t.n.menus.files_open);
        t.expect_output("");
    }
}

// ---- logoff -----------------------------------------------------------------------------

TEST(Logoff, GoodbyeScreenOfTheMainBoardThenHangUp) {
    TestBoard t;
    t.dir.write("BBS/SCREENS/GOODBYE.ASC", "main bye");
    // Both boards have a good-bye screen, so the text sent shows that the main board's is used
    // even while the current screens path points to the sub-board.
    t.dir.write("SUB/SCREENS/GOODBYE.ASC", "sub bye");
    set_slot(t.n.board().screens_path, "C:\\SUB\\SCREENS\\");  // inside a sub-board
    logoff(t.n);
    t.expect_output("\fmain bye");
    EXPECT_EQ(t.n.call.connected, 0);
}

TEST(Logoff, WithoutAGoodbyeScreen) {
    TestBoard t;
    logoff(t.n);
    // The missing file leaves just the screen clear, and the call is still hung up.
    t.expect_output("\f");
    EXPECT_EQ(t.n.call.connected, 0);
}

TEST(Logoff, LocalModeEndsTheCallOnly) {
    TestBoard t({.local_call = true});
    t.n.call.local_mode = 1;
    t.dir.write("BBS/SCREENS/GOODBYE.ASC", "bye");
    out_str(t.n, "on the screen");
    // Makes sure the row held text, so that finding it blank after logoff means it was cleared.
    ASSERT_EQ(t.screen_row(1), "on the screen");
    logoff(t.n);
    EXPECT_EQ(t.screen_row(1), "");
    // A local call's end is recorded in this field, and test_cd then returns 0, as the check below
    // expects.
    EXPECT_EQ(t.n.call.logged_off_locally, 1);
    EXPECT_EQ(test_cd(t.n), 0);
}

}  // namespace
}  // namespace qv
