// The editors' key reader, console output and input, and the DOS shell.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "forms/forms.h"
#include "node/comm/keys.h"
#include "tests/console/screen_helpers.h"
#include "tests/forms/form_helpers.h"
#include "tests/support/support.h"

namespace qv::test {
namespace {

class FormConsoleTest : public FormFixture {};

TEST_F(FormConsoleTest, ReadKeyGivesCharactersAndExtendedKeysAs128PlusTheirScanCode) {
    struct Case {
        int bios;
        int code;
    };
    // Home has scan code 71, so 128 + 71 = 199. F11 gives 128 + 133 = 261, which does not fit in a
    // byte, so these codes must be kept in a wider type.
    const Case cases[] = {
        {'a', 'a'},         {'\r', fk_enter},     {8, fk_backspace},  {27, fk_esc},
        {'\t', fk_tab},     {kKeyShiftTab, 143},  {kKeyF1, 187},      {key_f(5), 191},
        {kKeyHome, 199},    {kKeyUp, 200},        {kKeyPgUp, 201},    {kKeyLeft, 203},
        {kKeyRight, 205},   {kKeyEnd, 207},       {kKeyDown, 208},    {kKeyPgDn, 209},
        {kKeyIns, 210},     {kKeyDel, 211},       {kKeyF11, 128 + 0x85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bios);
        keys({c.bios});
        EXPECT_EQ(read_key(f), c.code);
    }
}

TEST_F(FormConsoleTest, CharactersAbove127AreSkippedSoThatNoneActsAsAnExtendedKey) {
    // 0xC9 is 201 and 0xD1 is 209, the same numbers read_key returns for the two paging keys, so a
    // caller could not tell them apart.
    keys({0xC9, 0xD1, 'x'});  // the codes of PgUp and PgDn as CP437 characters
    EXPECT_EQ(read_key(f), 'x');
}

TEST_F(FormConsoleTest, NoKeyLeftCallsKeysGone) {
    keys({});
    EXPECT_THROW(read_key(f), KeysGone);
}

TEST_F(FormConsoleTest, ConsoleOutputRunsLikeTheDosConsole) {
    // The line feed moves to row 2 before the text starts. The prompt is 41 characters with its
    // last blank, which leaves the cursor at column 42.
    con_print(f, "\r\nAre you running Quorvane on a LAN (y/n)? ");
    EXPECT_EQ(row_text(f.screen, 1), "");
    EXPECT_EQ(row_text(f.screen, 2), "Are you running Quorvane on a LAN (y/n)?");
    EXPECT_EQ(f.screen.cur_col, 42);
    // The backspace only steps back, and c then replaces the b at column 43. The tab goes from
    // column 44 to the next stop at 49, leaving five blanks before the x.
    con_print(f, "ab\bc\tx");
    EXPECT_EQ(row_text(f.screen, 2), "Are you running Quorvane on a LAN (y/n)? ac     x");
    // Column 80 wraps to the next row; row 25 scrolls the screen.
    set_cursor(f, 79, 25);
    // X and Y fill columns 79 and 80 of the last row. Z needs a new row, so everything moves up
    // one: "XY" to row 24 and the prompt from row 2 to row 1.
    con_print(f, "XYZ");
    EXPECT_EQ(row_text(f.screen, 24), std::string(78, ' ') + "XY");
    EXPECT_EQ(row_text(f.screen, 25), "Z");
    EXPECT_EQ(row_text(f.screen, 1), "Are you running Quorvane on a LAN (y/n)? ac     x");
    const uint32_t bells = f.screen.bells;
    con_putc(f, '\a');
    EXPECT_EQ(f.screen.bells, bells + 1);
}

TEST_F(FormConsoleTest, ConsoleOutputUsesTheTextAttribute) {
    // Foreground 14 on background 1 is stored as 1 * 16 + 14 = 0x1E.
    set_attr(f, 14, 1);
    con_print(f, "hi");
    EXPECT_EQ(f.screen.cell(1, 1).attr, 0x1E);
    put_text(f, 5, 5, "x");
    EXPECT_EQ(f.screen.cell(5, 5).attr, 0x1E);
    EXPECT_EQ(f.screen.cur_col, 6);
    clear_screen(f);
    EXPECT_EQ(f.screen.cell(80, 25), (Cell{' ', 0x1E}));
}

TEST_F(FormConsoleTest, PutTextWrapsTheCursorToTheNextRow) {
    // The text fills columns 78 to 80, and the cursor does not rest at 81 but moves to column 1 of
    // row 4.
    put_text(f, 78, 3, "abc");
    EXPECT_EQ(f.screen.cur_col, 1);
    EXPECT_EQ(f.screen.cur_row, 4);
    put_text(f, 79, 5, "abcd");  // text runs on into the next row too
    EXPECT_EQ(cells_text(f.screen, 1, 6, 2), "cd");
    EXPECT_EQ(f.screen.cur_col, 3);
    EXPECT_EQ(f.screen.cur_row, 6);
}

TEST_F(FormConsoleTest, SetCursorIgnoresPositionsOffTheScreen) {
    set_cursor(f, 10, 10);
    // Each pair is one step outside columns 1 to 80 or rows 1 to 25. The call is ignored as a
    // whole: a good row beside a bad column is not taken.
    for (auto [col, row] : {std::pair{0, 5}, {81, 5}, {5, 0}, {5, 26}}) {
        set_cursor(f, col, row);
        EXPECT_EQ(f.screen.cur_col, 10);
        EXPECT_EQ(f.screen.cur_row, 10);
    }
    set_cursor(f, 80, 25);
    EXPECT_EQ(f.screen.cur_col, 80);
}

TEST_F(FormConsoleTest, GetCharEchoesOrNot) {
    keys({'y', 'N', kKeyF1});
    EXPECT_EQ(get_char(f, true), 'y');
    EXPECT_EQ(get_char(f, false), 'N');
    EXPECT_EQ(get_char(f, true), 0);  // an extended key types nothing
    EXPECT_EQ(row_text(f.screen, 1), "y");
}

TEST_F(FormConsoleTest, GetLineEchoesAndEditsWithBackspace) {
    con_print(f, "Node # to delete ? ");
    // Backspace removes the x, while F1 and Ctrl-A add nothing, so "12" remains. Enter is not part
    // of the result but moves the cursor to the next row.
    keys({'1', 'x', 8, '2', kKeyF1, 1, '\r'});
    EXPECT_EQ(get_line(f, 10), "12");
    EXPECT_EQ(row_text(f.screen, 1), "Node # to delete ? 12");
    EXPECT_EQ(f.screen.cur_row, 2);
    // The limit is 3, so d is dropped; the line still waits for Enter.
    keys({'a', 'b', 'c', 'd', '\r'});
    EXPECT_EQ(get_line(f, 3), "abc");
    keys({'\r'});
    EXPECT_EQ(get_line(f, 3), "");
}

TEST_F(FormConsoleTest, PausesPassOnTheClock) {
    TestClock clock(kTestStartMs);
    plat::set_clock(&clock);
    // The test clock must move by exactly the 3000 ms asked for, so the pause has to go through
    // the platform clock.
    pause_ms(f, 3000);
    // The clock is a local object, so it must be uninstalled before the test returns.
    plat::set_clock(nullptr);
    EXPECT_EQ(clock.now_ms(), kTestStartMs + 3000);
}

// Alt-D runs the shell of HOST.CFG in the editor's directory with the
// editor's prompt; afterwards the screen, the cursor and its shape are back.
class ShellOut : public FormFixture {
protected:
    ShellOut() {
        dir.write("shell.sh", "#!/bin/sh\nprintf '%s\\n' \"$PROMPT\" > \"" + dir.path("seen") +
                                  "\"\npwd >> \"" + dir.path("seen") + "\"\n");
        ::chmod(dir.path("shell.sh").c_str(), 0755);
        dir.make_dir("work");
        f.shell = dir.path("shell.sh");
        f.current_dir = dir.path("work");
    }
    TempDir dir;
};

TEST_F(ShellOut, AltDRunsTheShellAndBringsTheScreenBack) {
    draw_frame(f, 2);
    put_text(f, 3, 5, "Modem port");
    set_cursor(f, 20, 5);
    cursor_block(f);
    set_attr(f, 7, 0);
    // Copied after all drawing is done, so that any cell the shell trip leaves different shows up
    // in the comparison, attributes included.
    const auto before = f.screen.cells;
    keys({key_alt('D'), 'q'});
    // Alt-D is used up by the shell run and comes back as 0; the q waits for the next call.
    EXPECT_EQ(read_key(f), 0);
    EXPECT_EQ(read_key(f), 'q');
    EXPECT_EQ(dir.read("seen"), "Type EXIT to return to QUORCON$_$p$g\n" + dir.path("work") + "\n");
    EXPECT_TRUE(f.screen.cells == before);
    EXPECT_EQ(f.screen.cur_col, 20);
    EXPECT_EQ(f.screen.cur_row, 5);
    EXPECT_EQ(f.cursor, CursorShape::block);
}

TEST_F(ShellOut, AltDInAFieldGoesBackToTheSameField) {
    std::string text = "abc";
    put_text(f, 10, 7, text);
    // The d is typed after the shell returns and lands behind the c, so the edit kept both its
    // text and its cursor position.
    keys({kKeyEnd, key_alt('D'), 'd', '\r'});
    EXPECT_EQ(edit_field(f, text, 6, 10, 7), field_next);
    EXPECT_EQ(text, "abcd");
    EXPECT_TRUE(dir.exists("seen"));
    EXPECT_EQ(cells_text(f.screen, 10, 7, 6), "abcd  ");
}

TEST_F(ShellOut, AShellThatCannotStartReturnsToTheScreen) {
    // No such file is created. Alt-D must still return 0, as after a shell that ran, and leave
    // later keys readable.
    f.shell = dir.path("missing");
    put_text(f, 1, 1, "still here");
    keys({key_alt('D'), 'z'});
    EXPECT_EQ(read_key(f), 0);
    EXPECT_EQ(read_key(f), 'z');
    EXPECT_EQ(row_text(f.screen, 1), "still here");
}

}  // namespace
}  // namespace qv::test
