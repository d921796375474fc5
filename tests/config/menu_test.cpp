// The editor's main menu and the board menu: their screens cell by cell, the
// keys that open screens, redraw or end the program, and the DOS shell.
#include <sys/stat.h>

#include "tests/config/config_helpers.h"

namespace qv::test {
namespace {

// The tests queue keys, run the editor on them and compare the character cells, attributes and
// cursor it leaves behind. Columns and rows count from 1, and row text is compared without
// trailing blanks. A run is expected to return true only where ESC reaches the main menu and ends
// the program; it returns false when the keys run out while a screen is still open. Menu rows are
// kept in shared tables, so a screen opened and left again is checked against the same text as a
// fresh one.
constexpr const char* kMainTitle =
    "                      Quorvane Configuration Utility v2.00                     ";

// Compared from row 2 down, so the empty first entry is the blank row under the title and
// "Selection:", the thirteenth entry, falls on row 14, where the cursor is expected.
const std::vector<std::string> kMainMenu = {
    "",
    "(1)...System Parameters",
    "(2)...System Paths",
    "(3)...Communications Configuration",
    "(4)...Transfer Protocols",
    "(5)...Security Definitions",
    "(6)...Maintenance Scheduler",
    "(7)...Main Board Configuration",
    "(8)...Sub Boards Configuration",
    "",
    "ESC...Exit Configuration Editor",
    "",
    "Selection:",
};

// Compared from row 3 down, which puts the ESC line, the ninth entry, on row 11.
const std::vector<std::string> kBoardMenu = {
    "(1)...Misc. Board Parameters",
    "(2)...Board Paths",
    "(3)...Menu Definitions",
    "(4)...Message Bases",
    "(5)...File Areas",
    "(6)...Doors",
    "(7)...Colors",
    "",
    "ESC...Return to Config Menu",
    "",
    "Selection:",
};

// The high half of an attribute is the background and the low half the foreground: 0x70 is colour
// 0 on colour 7.
constexpr uint8_t kBar = 0x70;     // black on white
constexpr uint8_t kNormal = 0x07;  // white on black

class MainMenu : public ConfigFixture {};

TEST_F(MainMenu, TheMenuCellByCell) {
    EXPECT_FALSE(run());
    EXPECT_EQ(cells(1, 1, 79), kMainTitle);
    for (int col = 1; col <= 79; ++col) EXPECT_EQ(attr(col, 1), kBar) << col;
    // The main menu's bar stops one cell short of the edge, unlike the board menu's, which fills
    // all 80 columns.
    EXPECT_EQ(attr(80, 1), kNormal);
    expect_rows(2, kMainMenu);
    for (int r = 15; r <= 25; ++r) EXPECT_EQ(row(r), "");
    EXPECT_EQ(attr(1, 3), kNormal);
    // The cursor waits after "Selection: ".
    EXPECT_EQ(f.screen.cur_col, 12);
    EXPECT_EQ(f.screen.cur_row, 14);
}

TEST_F(MainMenu, EscClearsTheScreenAndEnds) {
    press(kEsc);
    EXPECT_TRUE(run());
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), "") << r;
    EXPECT_EQ(attr(1, 1), kNormal);
}

TEST_F(MainMenu, OtherKeysOnlyRedraw) {
    // No SYSTEM.CFG here: the menu shows all the same.
    for (int key : {int{'9'}, int{'a'}, int{'0'}, kKeyF1, kKeyPgDn}) {
        SCOPED_TRACE(key);
        press(key);
        EXPECT_FALSE(run());
        EXPECT_EQ(cells(1, 1, 79), kMainTitle);
        expect_rows(2, kMainMenu);
    }
    EXPECT_FALSE(dir.exists("BBS/SYSTEM.CFG"));
}

TEST_F(MainMenu, EachDigitOpensItsScreen) {
    // Screen 4 turns back to the menu when SYSTEM.CFG is missing, so the file must be there before
    // the titles are checked.
    put_file("SYSTEM.CFG", bytes_of(sample_config()));
    dir.make_dir("BBS/PROTOCOL");
    const std::pair<int, std::string> screens[] = {
        {'1', "System Parameters"},         {'2', "System Paths"},
        {'3', "Communications Configuration"}, {'4', "Transfer Protocols Configuration"},
        {'5', "Security Definitions"},      {'6', "Maintenance Events Scheduler"},
        {'7', "Board Configuration"},       {'8', "Board Configuration"},
    };
    for (const auto& [key, title] : screens) {
        SCOPED_TRACE(title);
        f.keys.clear();
        press(key);
        EXPECT_FALSE(run());
        // The title is searched for, not compared, because the screens put different text around
        // it; 7 and 8 even share one title.
        EXPECT_NE(row(1).find(title), std::string::npos) << screen();
        // ESC goes back to the menu.
        press({key, kEsc});
        EXPECT_FALSE(run());
        expect_rows(2, kMainMenu);
    }
}

TEST_F(MainMenu, AltDRunsTheShellAndTheMenuIsNotDrawnAgain) {
    // The script writes its working directory to a file, which shows afterwards that the shell was
    // started in the BBS directory.
    dir.write("shell.sh", "#!/bin/sh\npwd > \"" + dir.path("seen") + "\"\n");
    // The script can only be started with its execute bits set.
    ASSERT_EQ(::chmod(dir.path("shell.sh").c_str(), 0755), 0);
    f.shell = dir.path("shell.sh");
    press(key_alt('D'));
    EXPECT_FALSE(run());
    expect_rows(2, kMainMenu);
    EXPECT_EQ(dir.read("seen"), dir.path("BBS") + "\n");
    EXPECT_EQ(f.screen.cur_col, 12);
    EXPECT_EQ(f.screen.cur_row, 14);
}

class BoardMenuScreen : public ConfigFixture {};

TEST_F(BoardMenuScreen, TheMainBoardsMenu) {
    put_file("SYSTEM.CFG", bytes_of(sample_config()));
    press('7');
    EXPECT_FALSE(run());
    EXPECT_EQ(cells(1, 1, 80), " Current Board: Main           Board Configuration                              ");
    for (int col = 1; col <= 80; ++col) EXPECT_EQ(attr(col, 1), kBar) << col;
    EXPECT_EQ(row(2), "");
    expect_rows(3, kBoardMenu);
    EXPECT_EQ(cells(1, 11, 28), "ESC...Return to Config Menu ");
    EXPECT_EQ(row(25), "");  // no record keys for the Main board
    EXPECT_EQ(+f.command_keys, 0);
}

TEST_F(BoardMenuScreen, TheSubBoardsMenu) {
    press('8');
    EXPECT_FALSE(run());
    EXPECT_EQ(cells(1, 1, 80), " Current Board: 1              Board Configuration                              ");
    expect_rows(3, kBoardMenu);
    EXPECT_EQ(cells(1, 25, 80), " PgUp/Dn scroll records.   [F1] Add    [F2] Delete   [F3] Clear   [F4] Insert   ");
    EXPECT_EQ(attr(1, 25), kBar);
    EXPECT_EQ(+f.command_keys, 1);
    // Leaving gives the command keys back.
    f.command_keys = 0;
    press({'8', kEsc});
    EXPECT_FALSE(run());
    EXPECT_EQ(+f.command_keys, 0);
    expect_rows(2, kMainMenu);
}

TEST_F(BoardMenuScreen, TheListKeysDoNothingOnTheMainBoard) {
    const SystemConfig before = sample_config();
    put_file("SYSTEM.CFG", bytes_of(before));
    press('7');
    // The first ESC leaves the board menu and the second ends the program, which is why this run
    // returns true.
    press({key_f(1), key_f(2), key_f(4), kKeyPgDn, kEsc, kEsc});
    EXPECT_TRUE(run());
    EXPECT_FALSE(dir.exists("BBS/SUBS.DAT"));
    EXPECT_EQ(file("SYSTEM.CFG"), bytes_of(before));
}

}  // namespace
}  // namespace qv::test
