// The board screens: the sub-board list and its SUBSYS.CFG files, Misc.
// Board Parameters, Board Paths, Colors, Menu Definitions (MENUS.DAT) and
// Message Bases (MSGCTRL.DAT with the areas' index files).
#include "formats/menu.h"
#include "formats/message.h"
#include "platform/file.h"
#include "tests/config/config_helpers.h"

namespace qv::test {
namespace {

// Bytes not set here stay zero, which lets tests compare a whole record byte by byte with the one
// stored in SUBS.DAT. Called with a path alone it gives level 0 and an empty password.
SubBoardRecord sub(const char* path, uint16_t security = 0, const char* password = "") {
    SubBoardRecord r{};
    set_slot(r.startup_path, path);
    r.min_security = security;
    set_slot(r.password, password);
    return r;
}

BoardConfig sub_config(const char* title, const char* path) {
    BoardConfig c{};
    set_slot(c.title, title);
    c.calls = 77;
    set_slot(c.last_user, "LAST ONE");
    set_slot(c.settings.sysop_name, "Sub SysOp");
    set_slot(c.settings.startup_path, path);
    set_slot(c.settings.messages_path, (std::string(path) + "MSGS\\").c_str());
    c.settings.max_msg_lines = 50;
    return c;
}

// A sub-board's data is split over two files: path, level and password are in SUBS.DAT, title and
// settings in the SUBSYS.CFG of its own directory. One form can change both, so the tests look at
// both. Board 1 has level 20 and password "pw", board 2 has neither.
class SubBoards : public ConfigFixture {
protected:
    void SetUp() override {
        put_file("SYSTEM.CFG", bytes_of(sample_config()));
        dir.make_dir("SUB1");
        dir.make_dir("SUB2");
        dir.write("SUB1/SUBSYS.CFG", bytes_of(sub_config("Games Conference", "C:\\SUB1\\")));
        dir.write("SUB2/SUBSYS.CFG", bytes_of(sub_config("Chat", "C:\\SUB2\\")));
        put_file("SUBS.DAT", bytes_of(std::vector{sub("C:\\SUB1\\", 20, "pw"), sub("C:\\SUB2\\")}));
    }
    // Both readers go to the disk at each call, so they show what a run has saved and not what a
    // screen still held when its keys ran out.
    std::vector<SubBoardRecord> subs() const { return records_of<SubBoardRecord>(file("SUBS.DAT")); }
    // `d` is relative to the test directory, so "SUB1/NODE1" reaches a node's own copy the same
    // way.
    BoardConfig subsys(const char* d) const { return record_of<BoardConfig>(dir.read(std::string(d) + "/SUBSYS.CFG")); }
};

TEST_F(SubBoards, MiscParametersOfASubBoard) {
    show({'8', '1'});
    // `cells` takes column, row and width. Columns count from 1 and string offsets from 0, so
    // offset 16 is column 17, the place where other tests look for the board's number.
    EXPECT_EQ(cells(1, 1, 80), [] {
        std::string t = title_line("Misc. Board Parameters", " Current Board:");
        t.replace(16, 16, "Games Conference");  // 16 characters of the title, over the words
        return t;
    }());
    // The field being edited is padded with fill characters to its full width: 16 characters of
    // title and 34 fills make 50. The other fields show just their text.
    expect_rows(2, {
        "",
        "Subboard Title.........: Games Conference" + std::string(34, kFill[0]),
        "Minimum security level.: 20",
        "Subboard Password......: pw",
        "SysOp's Name...........: Sub SysOp",
        "Paging Hours...........: 00:00-23:59",
        "Download Hours.........: 00:00-23:59",
        "Door Hours.............: 00:00-23:59",
        "SysOp Page bell length.: 0",
        "Maximum SysOp pages....: 0",
        "Maximum message lines..: 50",
    });
    expect_frame("Name of this subboard as you want it displayed.");
}

// A typed character replaces the one under the cursor. Two Dels take "20" away before "50" goes
// in, while 'x' lands on the 'p' and turns "pw" into "xw". The first Esc leaves the form, the
// second the list.
TEST_F(SubBoards, MiscStoresEveryValueAsShown) {
    show({'8', '1', kKeyDown, kKeyDel, kKeyDel, '5', '0', kKeyDown, 'x', kEsc, kEsc});
    const BoardConfig c = subsys("SUB1");
    EXPECT_EQ(slot_text(c.settings.page_hours), "00:00-23:59");  // the default shown is stored
    EXPECT_EQ(slot_text(c.settings.sysop_name), "Sub SysOp");
    EXPECT_EQ(slot_text(c.title), "Games Conference");
    EXPECT_EQ(uint32_t{c.calls}, 77u);  // the counters stay
    EXPECT_EQ(slot_text(c.last_user), "LAST ONE");
    // Level and password belong to SUBS.DAT, so those two edits show up here, and the other
    // board's record must come through byte for byte.
    EXPECT_EQ(bytes_of(subs()[0]), bytes_of(sub("C:\\SUB1\\", 50, "xw")));
    EXPECT_EQ(bytes_of(subs()[1]), bytes_of(sub("C:\\SUB2\\")));
}

// The list is a ring: with two boards, PgDn from 2 comes to 1 and PgUp from 1 comes to 2. Each run
// starts again at board 1.
TEST_F(SubBoards, TheListKeysMoveBetweenSubBoardsSavingEach) {
    show({'8', kKeyPgDn});
    EXPECT_EQ(cells(17, 1, 2), "2 ");
    show({'8', kKeyPgDn, kKeyPgDn});
    EXPECT_EQ(cells(17, 1, 2), "1 ");
    show({'8', kKeyPgUp});
    EXPECT_EQ(cells(17, 1, 2), "2 ");
    // Sub-board 1's SysOp changed, then sub-board 2's; each SUBSYS.CFG gets its own.
    show({'8', '1', kKeyDown, kKeyDown, kKeyDown, 'A', kEsc, kKeyPgDn, '1', kKeyDown, kKeyDown, kKeyDown, 'B', kEsc,
          kEsc});
    // Three Downs pass level and password and reach the SysOp's name, where the letter typed
    // replaces the S of "Sub SysOp".
    EXPECT_EQ(slot_text(subsys("SUB1").settings.sysop_name), "Aub SysOp");
    EXPECT_EQ(slot_text(subsys("SUB2").settings.sysop_name), "Bub SysOp");
    EXPECT_EQ(slot_text(subsys("SUB2").title), "Chat");
}

// Saving a sub-board also refreshes the SUBSYS.CFG files in its node directories. Title and
// settings are taken over; calls, users and last caller remain the node's own. The call counts
// differ (77 for the board, 5 and 9 for the nodes), so copying the whole file over would be
// noticed.
TEST_F(SubBoards, TheNodesCopiesGetTheSettingsAndKeepTheirCounters) {
    BoardConfig node1 = sub_config("Old Title", "C:\\SUB1\\");
    node1.calls = 5;
    node1.users = 3;
    set_slot(node1.last_user, "NODE ONE CALLER");
    BoardConfig node2 = node1;
    node2.calls = 9;
    dir.write("SUB1/NODE1/SUBSYS.CFG", bytes_of(node1));
    dir.write("SUB1/node2/SUBSYS.CFG", bytes_of(node2));  // any case, as DOS
    show({'8', '1', kKeyDown, kKeyDown, kKeyDown, 'Z', kEsc, kEsc});
    const BoardConfig saved = subsys("SUB1");
    EXPECT_EQ(slot_text(saved.settings.sysop_name), "Zub SysOp");
    for (auto [d, calls] : {std::pair{"SUB1/NODE1", 5u}, {"SUB1/node2", 9u}}) {
        SCOPED_TRACE(d);
        const BoardConfig copy = subsys(d);
        EXPECT_EQ(slot_text(copy.title), "Games Conference");
        // The whole settings block is compared, so a field added to it later is covered as well.
        EXPECT_EQ(bytes_of(copy.settings), bytes_of(saved.settings));
        EXPECT_EQ(uint32_t{copy.calls}, calls);
        EXPECT_EQ(int{copy.users}, 3);
        EXPECT_EQ(slot_text(copy.last_user), "NODE ONE CALLER");
    }
    EXPECT_FALSE(dir.exists("SUB1/NODE3/SUBSYS.CFG"));  // none is made
}

// A title is kept in SUBSYS.CFG, and without a path there is no place for that file. The first
// PgUp is held back by the message and stays on board 3; the second gives the title up and moves
// to board 2.
TEST_F(SubBoards, ANewSubBoardWithoutAPathCannotBeSaved) {
    show({'8', key_f(1)});
    EXPECT_EQ(cells(17, 1, 2), "3 ");
    // A title typed, then PgUp: the settings cannot be written anywhere.
    f.keys.clear();
    press({'8', key_f(1), '1'});
    type("New one");
    press({kEsc, kKeyPgUp});
    // `rows_in_pauses` gives row 1 as it stood at the pauses of the run; a list of one text means
    // that the message came up once.
    EXPECT_EQ(rows_in_pauses(1), std::vector<std::string>{"No path defined for this subboard, cannot write data file."});
    EXPECT_EQ(cells(17, 1, 2), "3 ");  // still there
    show({'8', key_f(1), '1', 'N', 'e', 'w', kEsc, kKeyPgUp, kKeyPgUp});  // the second try moves on
    EXPECT_EQ(cells(17, 1, 2), "2 ");
    show({'8', key_f(1), '1', 'N', 'e', 'w', kEsc, kKeyPgUp, kKeyPgUp, kEsc});
    // Three records and no more: the earlier runs ended without a last Esc and left SUBS.DAT with
    // its two. The new record is all zero because the title typed is not part of it.
    ASSERT_EQ(subs().size(), 3u);
    EXPECT_EQ(bytes_of(subs()[2]), bytes_of(SubBoardRecord{}));
}

// SUB3 is made beforehand, since a missing directory is reported and not created. The startup path
// is stored twice, in SUBS.DAT and in SUBSYS.CFG, and both must get the corrected form. A path
// left empty has to stay empty and not turn into a lone backslash.
TEST_F(SubBoards, APathTypedInLowerCaseIsStoredInCapitalsWithItsBackslash) {
    dir.make_dir("SUB3");
    show({'8', key_f(1), '2', 'c', ':', '\\', 's', 'u', 'b', '3', kKeyDown, 'c', ':', '\\', 'm', 'e', 'n', 'u', 's',
          kEsc, kEsc});
    ASSERT_EQ(subs().size(), 3u);
    EXPECT_EQ(slot_text(subs()[2].startup_path), "C:\\SUB3\\");
    const BoardConfig c = subsys("SUB3");
    EXPECT_EQ(slot_text(c.settings.startup_path), "C:\\SUB3\\");
    EXPECT_EQ(slot_text(c.settings.menus_path), "C:\\MENUS\\");
    EXPECT_EQ(slot_text(c.settings.screens_path), "");
}

TEST_F(SubBoards, TheBoardPathsScreen) {
    show({'8', '2'});
    EXPECT_EQ(cells(1, 1, 80), [] {
        std::string t = title_line("Board Paths", " Current Board:");
        t.replace(16, 16, "Games Conference");
        return t;
    }());
    // A path takes a row for its label and one for its text, with a blank row between paths. The
    // startup path is the current field, 8 characters and 55 fills, so 63 wide.
    expect_rows(2, {
        "Startup path:", "C:\\SUB1\\" + std::string(55, kFill[0]), "",
        "Menus path:", "", "",
        "Screens path:", "", "",
        "Helps path:", "", "",
        "Bulletins path:", "", "",
        "Messages path:", "C:\\SUB1\\MSGS\\", "",
        "Scripts path:", "",
    });
    expect_frame("Full path to where this board's data files will be kept.");
    // Nothing typed: nothing stored, not even a missing backslash.
    BoardConfig c = sub_config("Games Conference", "C:\\SUB1");
    dir.write("SUB1/SUBSYS.CFG", bytes_of(c));
    // The two Downs pass through fields without typing. This differs from the Misc. form, which
    // stores the defaults it shows even when it is left untouched.
    show({'8', '2', kKeyDown, kKeyDown, kEsc, kEsc});
    EXPECT_EQ(dir.read("SUB1/SUBSYS.CFG"), bytes_of(c));
}

// F2 removes a record, F3 empties it in its place, and F4 inserts an empty one after the current
// board. SUBS.DAT is written when Esc leaves the list, so the test puts the file back before a
// step that needs both boards again.
TEST_F(SubBoards, DeleteClearAndInsert) {
    show({'8', key_f(2)});
    EXPECT_EQ(message(), "Are you sure you want to delete this sub-board? (Y/N)");
    show({'8', key_f(2), 'Y', kEsc});
    EXPECT_EQ(bytes_of(subs()), bytes_of(std::vector{sub("C:\\SUB2\\")}));
    EXPECT_TRUE(dir.exists("SUB1/SUBSYS.CFG"));  // its files stay
    // The last one deleted: the one before becomes current.
    put_file("SUBS.DAT", bytes_of(std::vector{sub("C:\\SUB1\\"), sub("C:\\SUB2\\")}));
    show({'8', kKeyPgDn, key_f(2), 'y'});
    EXPECT_EQ(cells(17, 1, 2), "1 ");
    show({'8', key_f(3), 'y', kEsc});
    EXPECT_EQ(bytes_of(subs()), bytes_of(std::vector{SubBoardRecord{}, sub("C:\\SUB2\\")}));
    put_file("SUBS.DAT", bytes_of(std::vector{sub("C:\\SUB1\\"), sub("C:\\SUB2\\")}));
    show({'8', key_f(4)});
    EXPECT_EQ(cells(17, 1, 2), "2 ");
    show({'8', key_f(4), kEsc});
    // The new board is number 2 and the old second one becomes 3. There is one empty record and
    // not two, because the run before this one inserted its record but stopped before Esc.
    EXPECT_EQ(bytes_of(subs()), bytes_of(std::vector{sub("C:\\SUB1\\"), SubBoardRecord{}, sub("C:\\SUB2\\")}));
}

// Adding with F1 and inserting with F4 are both refused at 250, so the file must still hold 250
// records after the two keys and Esc.
TEST_F(SubBoards, TwoHundredFiftyAreTheLimit) {
    put_file("SUBS.DAT", bytes_of(std::vector<SubBoardRecord>(kMaxSubBoards, sub("C:\\SUB1\\"))));
    f.keys.clear();
    press({'8', key_f(1)});
    EXPECT_EQ(rows_in_pauses(23).front().find("There is a limit of 250 subs") != std::string::npos, true);
    // Three cells are read because a 251st board would show a number of three digits.
    EXPECT_EQ(cells(17, 1, 3), "1  ");
    show({'8', key_f(1), key_f(4), kEsc});
    EXPECT_EQ(subs().size(), static_cast<size_t>(kMaxSubBoards));
}

// SUBS.DAT names a directory that does not exist. The error screen takes the place of the form and
// repeats the path, so that the SysOp can tell which one to correct.
TEST_F(SubBoards, ASubBoardWhoseDirectoryIsMissing) {
    put_file("SUBS.DAT", bytes_of(std::vector{sub("C:\\GONE\\")}));
    show({'8', '1'});
    expect_rows(1, {"Error opening file SUBSYS.CFG", "Path specified is C:\\GONE\\",
                    "Check that sub startup path is correct or redefine in config.", "Any key to continue......"});
}

// Here the directory exists and just the file is missing. Opening the form creates the file, and
// leaving it without typing stores the defaults that were on the screen: the name "SysOp" and
// three ranges of hours. The comparison of the whole file shows that the other fields stay zero.
TEST_F(SubBoards, AMissingSubsysCfgIsMadeEmpty) {
    dir.make_dir("SUB9");
    put_file("SUBS.DAT", bytes_of(std::vector{sub("C:\\SUB9\\")}));
    show({'8', '1'});
    EXPECT_TRUE(dir.exists("SUB9/SUBSYS.CFG"));
    EXPECT_EQ(cells(17, 1, 2), "1 ");  // no title: the number
    EXPECT_EQ(row(6), "SysOp's Name...........: SysOp");
    show({'8', '1', kEsc, kEsc});
    BoardConfig want{};
    set_slot(want.settings.sysop_name, "SysOp");
    for (auto* h : {&want.settings.page_hours, &want.settings.download_hours, &want.settings.door_hours})
        set_slot(*h, "00:00-23:59");
    EXPECT_EQ(dir.read("SUB9/SUBSYS.CFG"), bytes_of(want));
}

// --- the Main board ---

class MainBoard : public ConfigFixture {
protected:
    // The Main board has its settings as a block inside SYSTEM.CFG, so no SUBS.DAT or SUBSYS.CFG
    // is needed.
    void SetUp() override { put_file("SYSTEM.CFG", bytes_of(sample_config())); }
};

TEST_F(MainBoard, MiscHasNoTitleLevelOrPassword) {
    show({'7', '1'});
    EXPECT_EQ(cells(1, 1, 80), [] {
        std::string t = title_line("Misc. Board Parameters", " Current Board:");
        t.replace(16, 4, "Main");
        return t;
    }());
    // Rows 2 to 5 are blank because the title, level and password fields are left out without
    // moving the rest up. The SysOp's name is on row 6, as on a sub-board's form.
    expect_rows(2, {"", "", "", "", "SysOp's Name...........: The SysOp" + std::string(26, kFill[0]),
                    "Paging Hours...........: 00:00-23:59"});
    expect_frame("Name of this boards' SysOp");
    show({'7', '1', kKeyUp});  // the last field wraps to the first of the Main board's
    EXPECT_EQ(message(), "Maximum number of lines allowed in messages.");
    show({'7', '1', kKeyUp, kKeyDown});
    EXPECT_EQ(message(), "Name of this boards' SysOp");
}

// One visit edits three forms. In Misc. "18" is typed over the first two digits of the paging
// hours; in Board Paths four Downs lead from the startup path to the bulletins path; in Colors one
// Down leads to the output color.
TEST_F(MainBoard, LeavingWritesTheBlockIntoSystemCfg) {
    show({'7', '1', kKeyDown, '1', '8', kEsc, '2', kKeyDown, kKeyDown, kKeyDown, kKeyDown, 'c', ':', '\\', 'b', 'u',
          'l', kEsc, '7', kKeyDown, kKeyDel, '9', kEsc, kEsc});
    SystemConfig want = sample_config();
    // The download and door hours were not touched by a key, yet they are expected as the form
    // shows them, since leaving Misc. stores what is on the screen. The comparison with the whole
    // file also proves that nothing outside the Main board's block was disturbed.
    set_slot(want.main_board.page_hours, "18:00-23:59");
    set_slot(want.main_board.download_hours, "00:00-23:59");
    set_slot(want.main_board.door_hours, "00:00-23:59");
    set_slot(want.main_board.bulletins_path, "C:\\BUL\\");
    want.main_board.colors[color_output] = 9;
    EXPECT_EQ(file("SYSTEM.CFG"), bytes_of(want));
}

TEST_F(MainBoard, TheColorsScreen) {
    show({'7', '7'});
    EXPECT_EQ(cells(1, 1, 80), [] {
        std::string t = title_line("Color Configuration", " Current Board:");
        t.replace(16, 4, "Main");
        return t;
    }());
    expect_rows(3, {"Input color......: 1" + kFill, "Output color.....: 2", "Message color 1..: 3",
                    "Message color 2..: 4", "Message color 3..: 5", "Message color 4..: 6", "Message color 5..: 7",
                    "Message color 6..: 8", "Message color 7..: 9", "Message color 8..: 10", "File color 1.....: 11",
                    "File color 2.....: 12", "File color 3.....: 13", "File color 4.....: 14",
                    "File color 5.....: 15"});
    EXPECT_EQ(row(21), "    Available colors: 0  1  2  3  4  5  6  7  8  9  10  11  12  13  14  15");
    // Each number is drawn in the color it names. "0" is at column 23 and a number of one digit
    // takes three columns, so "1" is at 26 and "10" at 23 + 10 * 3 = 53. From there it is four
    // columns each, which puts "12" at 61 and 62.
    EXPECT_EQ(attr(23, 21), 0x00);  // "0" in black
    EXPECT_EQ(attr(26, 21), 0x01);
    EXPECT_EQ(attr(53, 21), 0x0A);  // "10"
    EXPECT_EQ(attr(61, 21), 0x0C);  // "12"
    EXPECT_EQ(attr(62, 21), 0x0C);
    EXPECT_EQ(attr(1, 21), 0x07);
    expect_frame("Color of user input");
    show({'7', '7', kKeyUp});
    EXPECT_EQ(message(), "Color of file listing prompt");
    // A monochrome display shows no palette.
    f.color_screen = 0;
    show({'7', '7'});
    EXPECT_EQ(row(21), "");
}

// --- menus ---

MenuRecord menu_record(const char* keys, uint16_t security, int count) {
    // `keys` needs at least `count` characters, one per command in the order of the screen's rows.
    // All commands get the same level, so a test that changes one level can tell it from its
    // neighbours.
    MenuRecord m{};
    for (int i = 0; i < count; ++i) {
        m.keys[i] = keys[i];
        m.key_security[i] = security;
    }
    set_slot(m.prompt, "!14Command?");
    m.prompt_column[0] = 2;
    m.prompt_column[1] = 3;
    m.prompt_column[2] = 4;
    m.menu_input_color = 15;
    m.menu_output_color = 10;
    m.key_count = static_cast<int16_t>(count);
    return m;
}

// The order of the records matters: Main, Message and Files menu are records 0, 1 and 2, and PgDn
// goes through them in that order. The Files menu has 16 commands, the other two have 15.
class Menus : public MainBoard {
protected:
    void SetUp() override {
        MainBoard::SetUp();
        put_file("MENUS.DAT", bytes_of(std::vector{menu_record("HBCSUFGJMRDPXOQ", 10, 15),
                                                   menu_record("HACDEGNPQRXOSTF", 20, 15),
                                                   menu_record("HCDGLMNPQRFTUVXO", 30, 16)}));
    }
    std::vector<MenuRecord> menus() const { return records_of<MenuRecord>(file("MENUS.DAT")); }
};

TEST_F(Menus, TheMainMenuCellByCell) {
    show({'7', '3'});
    std::string title = title_line("Current Menu:", " Current Board:");
    title.replace(16, 4, "Main");
    // Menu names are padded to 13 characters, so a shorter name covers what a longer one left
    // behind at column 55.
    title.replace(54, 13, "Main Menu    ");
    EXPECT_EQ(cells(1, 1, 80), title);
    EXPECT_EQ(attr(55, 1), 0x70);
    expect_rows(3, {
        "Main Menu help.............: H 10" + std::string(3, kFill[0]),
        "Bulletins..................: B 10",
        "Comment to SysOp...........: C 10",
        "Script Menu................: S 10",
        "User List..................: U 10",
        "Files Menu.................: F 10",
        "Goodbye....................: G 10",
        "Join a Conference..........: J 10",
        "Message Menu...............: M 10",
        "Remote applications........: R 10",
        "Door Menu..................: D 10",
        "Page the SysOp.............: P 10",
        "Expert modes...............: X 10",
        "User configuration menu....: O 10",
        "Return to Main Board.......: Q 10",
        "Prompt...........: !14Command?",
        "Prompt positions.: 2 3 4",
        "Menu i/o colors..: 15 10",
        "                                                     PgUp PgDn to select menu.",
    });
    expect_frame("Key of execution and min. security level for help screen.");
    // Up from the first field wraps to the last, the colors. Two Ups therefore reach the prompt
    // positions, three the prompt, and nine go on past Q, O, X, P and D to Remote applications.
    show({'7', '3', kKeyUp, kKeyUp});
    EXPECT_EQ(message(), "Enter positions in format 'ss cc ii' where ss = ANS, cc = ANC, ii = ASC");
    show({'7', '3', kKeyUp, kKeyUp, kKeyUp});
    EXPECT_EQ(message(), "!xx = color, \" = time left, # = msg area, $ = file area, * = keys  & = <CR>");
    show({'7', '3', kKeyUp, kKeyUp, kKeyUp, kKeyUp, kKeyUp, kKeyUp, kKeyUp, kKeyUp, kKeyUp});
    EXPECT_EQ(message(), "Not Used");  // Remote applications
}

TEST_F(Menus, PgUpAndPgDnChooseTheMenu) {
    show({'7', '3', kKeyPgDn});
    EXPECT_EQ(cells(55, 1, 13), "Message Menu ");
    EXPECT_EQ(row(4), "Change active message area.: A 20");
    EXPECT_EQ(row(18), "Prompt...........: !14Command?");
    show({'7', '3', kKeyPgDn, kKeyUp, kKeyUp});
    EXPECT_EQ(message(), "Enter in format ss cc ii, where ss = ANS, cc = ANC, ii = ASC");
    show({'7', '3', kKeyPgUp});
    EXPECT_EQ(cells(55, 1, 13), "Files Menu   ");
    EXPECT_EQ(row(18), "User Configuration menu....: O 30");
    // With 16 commands on rows 3 to 18, prompt, positions and colors move down one row, and the
    // colors share row 21 with the PgUp/PgDn hint. The 24 characters of the field and 29 blanks
    // put the hint at column 54, where the Main menu shows it on a row of its own.
    EXPECT_EQ(row(21), "Menu i/o colors..: 15 10" + std::string(29, ' ') + "PgUp PgDn to select menu.");
    show({'7', '3', kKeyPgUp, kKeyDown, kKeyDown});
    EXPECT_EQ(message(), "Key of execution and min. security level to download files.");
    show({'7', '3', kKeyPgUp, kKeyPgDn});
    EXPECT_EQ(cells(55, 1, 13), "Main Menu    ");
}

TEST_F(Menus, WhatTheFormStores) {
    // Main menu: help moved to "?" at level 5; Bulletins emptied; the prompt,
    // positions and colors emptied.  Files menu: Upload at 100.
    f.keys.clear();
    // The keys depend on wrapping. From Bulletins four Ups pass help, colors and positions to the
    // prompt. The loop then empties prompt, positions and colors, and its last Down comes round to
    // help. PgUp wraps from the Main menu to the Files menu, where twelve Downs reach the
    // thirteenth command, Upload.
    press({'7', '3'});
    wipe(7);
    type("? 5");
    press(kKeyDown);
    wipe(7);
    press({kKeyUp, kKeyUp, kKeyUp, kKeyUp});
    for (int i = 0; i < 3; ++i) {
        wipe(60);
        press(kKeyDown);
    }
    press(kKeyPgUp);
    for (int i = 0; i < 12; ++i) press(kKeyDown);
    press({kKeyEnd, kKeyBackspace, kKeyBackspace, '1', '0', '0', kEsc, kEsc});
    EXPECT_FALSE(run());
    const std::vector<MenuRecord> got = menus();
    ASSERT_EQ(got.size(), 3u);
    // An emptied command is stored as unusable and not as a zero key. The other emptied fields
    // fall back to defaults: the prompt "!15Command?", position 1 three times, and colors 15 and
    // 11.
    MenuRecord main = menu_record("?BCSUFGJMRDPXOQ", 10, 15);
    main.key_security[0] = 5;
    main.keys[1] = kUnusedKey;
    main.key_security[1] = kUnusedSecurity;
    set_slot(main.prompt, "!15Command?");
    main.prompt_column[0] = main.prompt_column[1] = main.prompt_column[2] = 1;
    main.menu_input_color = 15;
    main.menu_output_color = 11;
    EXPECT_EQ(bytes_of(got[0]), bytes_of(main));
    // PgUp went straight from the Main menu to the Files menu, so the Message menu was not shown
    // and must be unchanged.
    EXPECT_EQ(bytes_of(got[1]), bytes_of(menu_record("HACDEGNPQRXOSTF", 20, 15)));
    MenuRecord files = menu_record("HCDGLMNPQRFTUVXO", 30, 16);
    files.key_security[12] = 100;
    EXPECT_EQ(bytes_of(got[2]), bytes_of(files));
}

TEST_F(Menus, AMissingFileGivesThreeEmptyMenusAndIsWrittenOnLeaving) {
    ASSERT_TRUE(plat::remove_file(dir.path("BBS/MENUS.DAT")) == plat::IoErr::ok);
    show({'7', '3'});
    EXPECT_EQ(row(3), "Main Menu help.............: " + std::string(7, kFill[0]));
    EXPECT_EQ(row(18), "Prompt...........:");
    EXPECT_EQ(row(19), "Prompt positions.: 0 0 0");
    show({'7', '3', kEsc, kEsc});
    // Left without a change, the menu shown is stored with every command
    // unusable and the defaults; the menus never shown stay empty.
    const std::vector<MenuRecord> got = menus();
    ASSERT_EQ(got.size(), 3u);
    // The defaults replace empty text, not zeros. The prompt was shown empty and becomes
    // "!15Command?", but the positions were shown as "0 0 0", which is text, and so they are
    // stored as 0 and not as 1. The colors stay 0 in the same way.
    MenuRecord want{};
    for (int i = 0; i < kMainMenuKeys; ++i) {
        want.keys[i] = kUnusedKey;
        want.key_security[i] = kUnusedSecurity;
    }
    set_slot(want.prompt, "!15Command?");
    want.prompt_column[0] = 0;  // "0 0 0" was shown
    want.menu_input_color = 0;
    want.menu_output_color = 0;
    want.key_count = kMainMenuKeys;
    EXPECT_EQ(bytes_of(got[0]), bytes_of(want));
    EXPECT_EQ(bytes_of(got[1]), bytes_of(MenuRecord{}));
}

// The record exists but its path is empty, so the Menu Definitions screen ends in a message
// instead of a form.
TEST_F(Menus, ASubBoardWithoutAStartupPath) {
    put_file("SUBS.DAT", bytes_of(std::vector{SubBoardRecord{}}));
    show({'8', '3'});
    expect_rows(1, {"Startup path for this subboard not defined.", "Any key to continue...", ""});
}

// --- message areas ---

MessageArea msg_area(const char* title, uint8_t flags, uint16_t security = 10) {
    // The two levels differ, 100 for the SysOp and 10 for callers, so that a screen which mixed
    // them up would fail the test.
    MessageArea a{};
    set_slot(a.title, title);
    a.min_security = security;
    a.sysop_security = 100;
    a.area_flags = flags;
    return a;
}

class Areas : public MainBoard {
protected:
    // The directory is needed for MSGCTRL.DAT and the MSGn.IDX files. MSGCTRL.DAT itself is not
    // made here, because one test starts without it.
    void SetUp() override {
        MainBoard::SetUp();
        dir.make_dir("BBS/MSGS");
    }
    std::string msgctrl() const { return file("MSGS/MSGCTRL.DAT"); }
};

TEST_F(Areas, TheScreenCellByCell) {
    put_file("MSGS/MSGCTRL.DAT",
             bytes_of(std::vector{msg_area("General", area_standard | area_unrestricted),
                                  msg_area("Net", area_net | area_private_only), msg_area("Echo", area_echo | area_read_only)}));
    show({'7', '4'});
    std::string title = title_line("Message Area:", " Current Board:");
    title.replace(16, 4, "Main");
    // Offset 54 is column 55, where the number of the area stands.
    title[54] = '1';
    EXPECT_EQ(cells(1, 1, 80), title);
    // The type is shown as one letter taken from the flags, S, N or E. The restriction is P or R
    // in these areas, and an unrestricted one shows nothing.
    expect_rows(2, {
        "",
        "Message Area Title..: General" + std::string(28, kFill[0]),
        "Min SysOp Security..: 100",
        "Min Security Level..: 10",
        "Area Type...........: S",
        "Restrictions........:",
    });
    EXPECT_EQ(row(21), " PgUp/Dn scroll records.   [F1] Add a message area  [F2] Delete Message Area");
    expect_frame("Name of this message area as you want it displayed");
    show({'7', '4', kKeyPgDn});
    EXPECT_EQ(row(6), "Area Type...........: N");
    EXPECT_EQ(row(7), "Restrictions........: P");
    // PgUp from the first area wraps to the last, number 3.
    show({'7', '4', kKeyPgUp});
    EXPECT_EQ(cells(55, 1, 1), "3");
    EXPECT_EQ(row(6), "Area Type...........: E");
    EXPECT_EQ(row(7), "Restrictions........: R");
}

TEST_F(Areas, TypeAndRestrictionsRebuildTheFlags) {
    struct Case {
        const char* type;
        const char* restriction;
        uint8_t flags;
    };
    // The flags are built from the two letters alone. The area starts with 0xFF, so an old bit
    // that was kept would show in the result. Small letters count like capitals. An unknown type
    // such as X sets no type bit, while an unknown restriction such as Z counts as unrestricted.
    for (const Case& k : {Case{"S", "", area_standard | area_unrestricted}, Case{"N", "P", area_net | area_private_only},
                          Case{"e", "r", area_echo | area_read_only}, Case{"X", "N", area_public_only},
                          Case{"S", "Z", area_standard | area_unrestricted}}) {
        SCOPED_TRACE(k.type);
        put_file("MSGS/MSGCTRL.DAT", bytes_of(std::vector{msg_area("A", 0xFF)}));
        f.keys.clear();
        press({'7', '4', kKeyDown, kKeyDown, kKeyDown, kKeyDel});
        type(k.type);
        press({kKeyDown, kKeyDel});
        type(k.restriction);
        press({kEsc, kEsc});
        (void)run();
        EXPECT_EQ(int{record_of<MessageArea>(msgctrl()).area_flags}, int{k.flags});
    }
}

// There is no MSGCTRL.DAT, so the screen begins with one empty area, and F1 twice brings it to
// three. The name given to an untitled area uses its number counted from 1, so record 0 becomes
// "Area 1".
TEST_F(Areas, EmptyTitlesAreNamedOnSaving) {
    show({'7', '4', key_f(1), key_f(1), 'T', 'h', 'i', 'r', 'd', kEsc, kEsc});
    const std::vector<MessageArea> got = records_of<MessageArea>(msgctrl());
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(slot_text(got[0].title), "Area 1");
    EXPECT_EQ(slot_text(got[1].title), "Area 2");
    EXPECT_EQ(slot_text(got[2].title), "Third");
    EXPECT_EQ(int{got[2].area_flags}, area_standard | area_unrestricted);
}

// The record has an empty title and no flags, both of which a save would fill in. Identical bytes
// afterwards therefore mean that moving through the fields did not cause a save.
TEST_F(Areas, NothingChangedNothingWritten) {
    const std::string before = bytes_of(std::vector{msg_area("", 0)});
    put_file("MSGS/MSGCTRL.DAT", before);
    show({'7', '4', kKeyDown, kKeyDown, kEsc, kEsc});
    EXPECT_EQ(msgctrl(), before);
}

// Index files count from 0 and areas from 1, so area 2 owns MSG1.IDX. When it goes, the later
// files must move down one: MSG2 becomes MSG1 and MSG3 becomes MSG2. Otherwise areas would be
// paired with the index of a neighbour. Each file holds its old number so that the move can be
// followed.
TEST_F(Areas, DeletingAreaTwoOfFourRenumbersTheIndexFiles) {
    std::vector<MessageArea> four;
    for (const char* t : {"One", "Two", "Three", "Four"}) four.push_back(msg_area(t, area_standard | area_unrestricted));
    put_file("MSGS/MSGCTRL.DAT", bytes_of(four));
    for (int i = 0; i < 4; ++i) put_file("MSGS/MSG" + std::to_string(i) + ".IDX", "index " + std::to_string(i));
    put_file("MSGS/MSGTEXT.DAT", "texts");
    show({'7', '4', kKeyPgDn, key_f(2)});
    EXPECT_EQ(message(), "Are you sure you want to delete this message area? (Y/N)");
    EXPECT_EQ(file("MSGS/MSG1.IDX"), "index 1");  // not yet
    show({'7', '4', kKeyPgDn, key_f(2), 'y', kEsc, kEsc});
    EXPECT_EQ(file("MSGS/MSG0.IDX"), "index 0");
    EXPECT_EQ(file("MSGS/MSG1.IDX"), "index 2");
    EXPECT_EQ(file("MSGS/MSG2.IDX"), "index 3");
    EXPECT_FALSE(dir.exists("BBS/MSGS/MSG3.IDX"));
    // The message texts are in one file for all the areas, and deleting an area leaves that file
    // as it is.
    EXPECT_EQ(file("MSGS/MSGTEXT.DAT"), "texts");
    EXPECT_EQ(msgctrl(), bytes_of(std::vector{four[0], four[2], four[3]}));
}

TEST_F(Areas, TheLastAreaCannotBeDeleted) {
    put_file("MSGS/MSGCTRL.DAT", bytes_of(std::vector{msg_area("Only", area_standard | area_unrestricted)}));
    put_file("MSGS/MSG0.IDX", "index 0");
    f.keys.clear();
    press({'7', '4', key_f(2)});
    const std::vector<std::string> seen = rows_in_pauses(23);
    // One pause means that the refusal comes at once, with no question asked first. It stays up
    // for two seconds, the only time slept in this test.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].find("This is the last message area. You must have at least 1 defined"), std::string::npos);
    EXPECT_EQ(clock.slept_ms(), 2000);
    EXPECT_EQ(file("MSGS/MSG0.IDX"), "index 0");
}

// The refusal leaves the current area at 1; a new one would have shown 501 in the three cells.
TEST_F(Areas, FiveHundredAreTheLimit) {
    put_file("MSGS/MSGCTRL.DAT", bytes_of(std::vector<MessageArea>(500, msg_area("A", 1))));
    show({'7', '4', key_f(1)});
    EXPECT_EQ(message(), "There is a limit of 500 message areas per board");
    EXPECT_EQ(cells(55, 1, 3), "1  ");
}

// Without this path there is no place to look for MSGCTRL.DAT, so the message comes up instead of
// the form. The empty third row checks that nothing of the form was drawn below it.
TEST_F(Areas, WithoutAMessagesPath) {
    SystemConfig c = sample_config();
    set_slot(c.main_board.messages_path, "");
    put_file("SYSTEM.CFG", bytes_of(c));
    show({'7', '4'});
    expect_rows(1, {"Message path for Main Board not defined.", "Any key to continue...", ""});
}

}  // namespace
}  // namespace qv::test
