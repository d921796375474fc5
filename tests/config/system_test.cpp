// The system screens: System Parameters, System Paths and Communications
// Configuration on SYSTEM.CFG, and Security Definitions on SECURITY.DAT.
// Their layouts cell by cell, what each field stores, and when the files are
// written.
#include "formats/security.h"
#include "platform/file.h"
#include "tests/config/config_helpers.h"

namespace qv::test {
namespace {

// Most tests here queue keys for one visit to a screen, let run() play them, then look at the
// screen or at the bytes of SYSTEM.CFG. A test that ends its keys without ESC leaves the screen up
// for its cells to be read; one that checks what was stored sends ESC first.
class SystemScreens : public ConfigFixture {
protected:
    // Runs before each test, so every test starts from the sample record. Within one test the file
    // carries over from one run() to the next unless the test puts it again.
    void SetUp() override { put_file("SYSTEM.CFG", bytes_of(sample_config())); }
    // Opens screen `key` of the main menu, goes down `field` fields, types
    // `text` over the field and leaves with ESC.
    void edit(int key, int field, std::string_view text) {
        // Only queues the keys. Nothing happens until the test calls run(), so more keys may be
        // added after it.
        press(key);
        down(field);
        // The field comes up holding its stored value, which has to go before the new text is
        // typed. With an empty `text` this leaves the field blank, which is a case of its own for
        // the init speed.
        wipe();
        type(text);
        press(kEsc);
    }
};

TEST_F(SystemScreens, SystemParametersCellByCell) {
    press('1');
    EXPECT_FALSE(run());
    EXPECT_EQ(cells(1, 1, 80), title_line("System Parameters"));
    EXPECT_EQ(attr(1, 1), 0x70);
    // Row 2 is blank and the nineteen fields take rows 3 to 21, so field n stands on row 3 + n.
    // Only the current field shows the fill: the name's 14 characters and 21 fill characters make
    // a field 35 cells wide.
    expect_rows(2, {
        "",
        "BBS Name...................: The Test Board" + std::string(21, kFill[0]),
        "System Password............:",
        "Co-SysOp Security Level....: 100",
        "Screen Blank...............: 60",
        "Max password attempts......: 3",
        "User inactivity timeout....: 300",
        "Callback verifier..........: N",
        "New User security level....: 10",
        "Upload / Download Ratio....: 0",
        "UpK / DownK Ratio..........: 0",
        "Post / Call Ratio..........: 0",
        "Upload time credit.........: 0",
        "Default compression format.:",
        "Upload Testing level.......: 0",
        "Delete bad uploads.........: N",
        "Virus Scanner..............:",
        "Minimum drive space........: 0",
        "Sub Board definition.......: Conference",
        "Message Area Definition....: Area",
    });
    expect_frame("Name of your BBS as you want it displayed.");
    // The label, its dots, the colon and a space take 29 columns, so the field starts at column
    // 30. The cursor waits on its first character, not after the text.
    EXPECT_EQ(f.screen.cur_col, 30);
    EXPECT_EQ(f.screen.cur_row, 3);
}

TEST_F(SystemScreens, EachParameterShowsItsHelpAndTheFieldsWrap) {
    // Pairs of how many times Down is pressed and the help then shown. The fields are numbered
    // from 0 to 18, so 19 presses come round to field 0.
    const std::pair<int, const char*> helps[] = {
        {1, "System password, leave blank if you don't want one. Use for private BBS."},
        {6, "Y if you want to use call back verification, N if not."},
        {14, "Y if you want bad uploads deleted, N if you want them moved to Trashcan."},
        {18, "Name used in reference to message areas, i.e. Area, Base, Forum etc."},
        {19, "Name of your BBS as you want it displayed."},  // down from the last is the first
    };
    for (const auto& [downs, help] : helps) {
        SCOPED_TRACE(help);
        // Each round opens the screen again from the main menu, with no keys left from the round
        // before.
        f.keys.clear();
        press('1');
        down(downs);
        EXPECT_FALSE(run());
        EXPECT_EQ(message(), help);
    }
    f.keys.clear();
    press({'1', kKeyUp});  // up from the first is the last
    EXPECT_FALSE(run());
    EXPECT_EQ(message(), "Name used in reference to message areas, i.e. Area, Base, Forum etc.");
    // The last field is number 18, on row 3 + 18.
    EXPECT_EQ(f.screen.cur_row, 21);
}

TEST_F(SystemScreens, WhatTheParametersStore) {
    press('1');
    // Field number and text, in rising order, because the loop below only moves down. The fields
    // left out are checked afterwards for keeping their values.
    const std::pair<int, std::string> typed[] = {
        {0, "My BBS"}, {1, "door"}, {2, "64000"}, {3, "0"}, {6, "y"}, {12, "zip"},
        {13, "2"},     {14, "Y"},   {15, "SCAN.EXE /A"},     {17, "Forum"},
    };
    // The field the cursor is on. Down moves are relative, so going from field 3 to field 6 takes
    // 6 - 3 = 3 presses.
    int at = 0;
    for (const auto& [field, text] : typed) {
        down(field - at);
        at = field;
        wipe();
        type(text);
    }
    press(kEsc);
    EXPECT_FALSE(run());
    const SystemConfig c = sysconfig();
    EXPECT_EQ(slot_text(c.bbs_name), "My BBS");
    EXPECT_EQ(slot_text(c.system_password), "door");
    EXPECT_EQ(int{c.cosysop_level}, 64000);  // the highest it takes (tests/config/checks_test.cpp)
    EXPECT_EQ(int{c.screen_blank_secs}, 0);
    EXPECT_EQ(int{c.callback_on}, 1);        // typed in lower case, taken as Y
    // The extension is put in capitals and given its dot, while the password above keeps its lower
    // case.
    EXPECT_EQ(slot_text(c.default_archive), ".ZIP");
    // Testing level 2 sets bit 2 and the Y for deleting bad uploads sets bit 4, so two fields
    // share this one number.
    EXPECT_EQ(int{c.upload_flags}, 2 | 4);
    EXPECT_EQ(slot_text(c.main_board.virus_scanner), "SCAN.EXE /A");
    EXPECT_EQ(slot_text(c.subboard_term), "Forum");
    // What the screen does not edit stays.
    EXPECT_EQ(uint32_t{c.total_calls}, 1234u);
    EXPECT_EQ(slot_text(c.last_caller), "SOME CALLER");
    EXPECT_EQ(slot_text(c.msgarea_term), "Area");
}

TEST_F(SystemScreens, TheUploadFlagsAndTheArchiveExtension) {
    struct Case {
        const char* level;
        const char* remove;
        const char* archive;
        uint16_t flags;
        const char* stored_archive;
    };
    // Level 0 sets no bit, level 1 sets bit 1, level 2 sets bit 2, and Y adds bit 4; 0x100 stays
    // throughout. So "2" with "Y" gives 0x100 + 2 + 4 = 0x106. A dot already typed is not doubled,
    // and an empty extension stays empty instead of becoming a lone dot.
    const Case cases[] = {
        {"0", "N", ".PAK", 0x100, ".PAK"}, {"1", "N", "LZH", 0x101, ".LZH"},
        {"2", "Y", "", 0x106, ""},         {"0", "Y", ".ZIP", 0x104, ".ZIP"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.level);
        SystemConfig c = sample_config();
        // Both level bits are set at the start, so each case also shows that the old level is
        // cleared. In the second case 0x103 becomes 0x101, although the 1 typed is what the screen
        // already shows for these flags.
        c.upload_flags = 0x100 | 0x3;  // a bit of another program's stays
        put_file("SYSTEM.CFG", bytes_of(c));
        f.keys.clear();
        press('1');
        down(12);
        wipe();
        type(k.archive);
        down(1);
        wipe();
        type(k.level);
        down(1);
        wipe();
        type(k.remove);
        press(kEsc);
        EXPECT_FALSE(run());
        EXPECT_EQ(int{sysconfig().upload_flags}, k.flags);
        EXPECT_EQ(slot_text(sysconfig().default_archive), k.stored_archive);
    }
}

TEST_F(SystemScreens, TheTestingLevelShown) {
    // Bit 1 wins when both level bits are set, so 3 shows as level 1. Bit 4 alone is level 0 with
    // deleting on.
    for (const auto& [flags, shown] : {std::pair{0, "0"}, {1, "1"}, {2, "2"}, {3, "1"}, {4, "0"}}) {
        SCOPED_TRACE(flags);
        SystemConfig c = sample_config();
        c.upload_flags = static_cast<uint16_t>(flags);
        put_file("SYSTEM.CFG", bytes_of(c));
        f.keys.clear();
        press('1');
        EXPECT_FALSE(run());
        EXPECT_EQ(row(16), std::string("Upload Testing level.......: ") + shown);
        EXPECT_EQ(row(17), std::string("Delete bad uploads.........: ") + (flags & 4 ? "Y" : "N"));
    }
}

TEST_F(SystemScreens, NothingChangedWritesNothing) {
    SystemConfig c = sample_config();
    c.init_baud = 0;  // would be stored as 2400
    set_slot(c.answer_cmd, "ATA");  // would get its "|"
    // Would get its closing backslash. These three values show up any needless save, since storing
    // them by the screens' rules would change the bytes.
    set_slot(c.startup_dir, "C:\\BBS");
    put_file("SYSTEM.CFG", bytes_of(c));
    // Moving through every field of each screen changes nothing.
    press('1');
    // More presses than the screen has fields, so the cursor passes every one and wraps. The same
    // holds for 7 presses over the five paths and 20 over the eighteen communications fields.
    down(25);
    press(kEsc);
    press('2');
    down(7);
    press(kEsc);
    press('3');
    down(20);
    press(kEsc);
    EXPECT_FALSE(run());
    EXPECT_EQ(file("SYSTEM.CFG"), bytes_of(c));
}

TEST_F(SystemScreens, AMissingFileShowsZerosAndIsMadeWhenAFieldChanges) {
    // SetUp has already written the file, so it has to be taken away first.
    ASSERT_TRUE(plat::remove_file(dir.path("BBS/SYSTEM.CFG")) == plat::IoErr::ok);
    press('3');
    EXPECT_FALSE(run());
    // The file holds the port less one, so a record of zeros shows port 1. The speed below shows
    // as a plain 0, because 2400 takes its place only when the field is stored.
    EXPECT_EQ(row(3), "Communications port.......: 1");
    EXPECT_EQ(row(4), "Init baud rate............: 0");
    EXPECT_EQ(row(7), "Answer command............:");
    EXPECT_FALSE(dir.exists("BBS/SYSTEM.CFG"));
    show({'3', kEsc});
    EXPECT_FALSE(dir.exists("BBS/SYSTEM.CFG"));  // nothing changed

    f.keys.clear();
    edit('1', 0, "New BBS");
    EXPECT_FALSE(run());
    // Everything but the name has to be zero: changing one field on one screen brings in no
    // defaults from the others, such as the 2400 for the speed.
    SystemConfig want{};
    set_slot(want.bbs_name, "New BBS");
    want.callback_on = 0;
    EXPECT_EQ(file("SYSTEM.CFG"), bytes_of(want));
}

TEST_F(SystemScreens, SystemPathsCellByCell) {
    press('2');
    EXPECT_FALSE(run());
    EXPECT_EQ(cells(1, 1, 80), title_line("System Paths"));
    // Each path takes three rows: its label, its value and a blank. The current one is 63 cells
    // wide, 7 characters of path and 56 of fill.
    expect_rows(2, {
        "",
        "BBS startup directory:",
        "C:\\BBS\\" + std::string(56, kFill[0]),
        "",
        "File utilities directory:",
        "",
        "",
        "Temporary file work directory:",
        "",
        "",
        "Transfer protocols directory:",
        "C:\\BBS\\PROTOCOL\\",
        "",
        "Trashcan directory:",
        "",
    });
    expect_frame("Path to QVBBS.EXE and the BBS startup directory. Include drive in all paths.");
}

TEST_F(SystemScreens, PathsAreStoredInCapitalsWithTheirBackslash) {
    press('2');
    wipe();
    type("c:\\qv");
    down(1);
    // Typed without a wipe, since the sample has no utilities path. It already ends in a backslash
    // and must not get a second one.
    type("c:\\utils\\");
    // Passes over the temporary directory, which is empty and has to stay so, to the protocols
    // directory.
    down(2);
    wipe();  // emptied: stays empty
    press(kEsc);
    EXPECT_FALSE(run());
    const SystemConfig c = sysconfig();
    EXPECT_EQ(slot_text(c.startup_dir), "C:\\QV\\");
    EXPECT_EQ(slot_text(c.utils_dir), "C:\\UTILS\\");
    EXPECT_EQ(slot_text(c.temp_dir), "");
    EXPECT_EQ(slot_text(c.protocols_dir), "");
    EXPECT_EQ(slot_text(c.trashcan_dir), "");
    EXPECT_EQ(slot_text(c.main_board.startup_path), "C:\\BBS\\");  // the board's own stays
}

TEST_F(SystemScreens, CommunicationsCellByCell) {
    press('3');
    EXPECT_FALSE(run());
    EXPECT_EQ(cells(1, 1, 80), title_line("Communications Configuration"));
    // The port is the current field but shows no fill, as its one digit takes up the whole field.
    expect_rows(2, {
        "",
        "Communications port.......: 2",
        "Init baud rate............: 19200",
        "Max init attempts.........: 3",
        "Carrier wait..............: 30",
        "Answer command............: ATA|",
        "Reset command.............: ATZ|",
        "Off hook command..........: ATH1|",
        "On hook command...........: ATH0|",
        "Modem response delay......: 100",
        "Modem init command........: ATZ|",
        "Modem dialing command.....: ATDT",
        "Result code for OK........: 0",
        "Result code for Error.....: 4",
        "Result code for  300 baud : 0",
        "Result code for 1200 baud : 0",
        "Result code for 2400 baud : 10",
        "Result code for 4800 baud : 0",
        "Result code for 9600 baud : 0",
        "       Modem command strings  ~ = 1/2 second delay,  | = carriage return",
    });
    expect_frame("Communications port number that your modem is connected to. 1-4 supported.");
}

TEST_F(SystemScreens, ThePortIsStoredMinusOne) {
    edit('3', 0, "3");
    EXPECT_FALSE(run());
    EXPECT_EQ(int{sysconfig().comm_port}, 2);
    // The second visit reads the file back, so this checks the way in as well as the way out: 2 in
    // the file is shown as 3.
    press('3');  // shown as typed again
    EXPECT_FALSE(run());
    EXPECT_EQ(row(3), "Communications port.......: 3");
}

TEST_F(SystemScreens, TheInitSpeedStored) {
    // A speed on the list is kept, 0 or an empty field becomes 2400, and anything else becomes
    // 9600. Nothing is rounded to the nearest speed: 19201 gives 9600, not 19200.
    for (const auto& [typed, stored] : {std::pair{"38400", 9600}, {"0", 2400}, {"", 2400}, {"-300", 9600},
                                        {"19200", 19200}, {"19201", 9600}, {"300", 300}}) {
        SCOPED_TRACE(typed);
        // The file is not put back between rounds, so each one starts from the speed the last one
        // stored.
        f.keys.clear();
        edit('3', 1, typed);
        EXPECT_FALSE(run());
        EXPECT_EQ(int{sysconfig().init_baud}, stored);
    }
}

TEST_F(SystemScreens, ModemCommandsEndInACarriageReturn) {
    press('3');
    // Only the last character decides: "ATH0~|~" has a "|" inside but still gets one at the end,
    // and an emptied command becomes "|" alone. The dialing command, field 10, gets none, because
    // the number has to follow it.
    const std::pair<int, std::string> typed[] = {
        {4, "ata"}, {5, "ATZ|"}, {6, ""}, {7, "ATH0~|~"}, {9, "ATZ|~AT&C1"}, {10, "atdp"},
    };
    int at = 0;
    for (const auto& [field, text] : typed) {
        down(field - at);
        at = field;
        wipe();
        type(text);
    }
    press(kEsc);
    EXPECT_FALSE(run());
    const SystemConfig c = sysconfig();
    EXPECT_EQ(slot_text(c.answer_cmd), "ATA|");
    EXPECT_EQ(slot_text(c.reset_cmd), "ATZ|");   // already there: unchanged
    EXPECT_EQ(slot_text(c.offhook_cmd), "|");
    EXPECT_EQ(slot_text(c.onhook_cmd), "ATH0~|~|");
    EXPECT_EQ(slot_text(c.init_cmd), "ATZ|~AT&C1|");
    EXPECT_EQ(slot_text(c.dial_cmd), "ATDP");    // as typed, in capitals
}

TEST_F(SystemScreens, ACommandFillsItsSlotWithTheCarriageReturn) {
    edit('3', 4, "ATS0=1E0V0X");  // nine characters are taken
    EXPECT_FALSE(run());
    const SystemConfig c = sysconfig();
    // Nine characters and the "|" fill the slot and leave no room for a closing zero, so the
    // string is built from the slot's full length.
    EXPECT_EQ(std::string(c.answer_cmd, sizeof c.answer_cmd), "ATS0=1E0V|");  // all ten bytes
    EXPECT_EQ(slot_text(c.reset_cmd), "ATZ|");  // the next slot is untouched
}

TEST_F(SystemScreens, TheResultCodesGoToTheirSlots) {
    press('3');
    // Field 11 is the code for OK, the first of the seven.
    down(11);
    for (const char* code : {"10", "40", "13", "15", "19", "21", "23"}) {
        wipe();
        type(code);
        // After the seventh code this wraps from the last field to the port, where nothing is
        // typed, so the port stays as it was.
        down(1);
    }
    press(kEsc);
    EXPECT_FALSE(run());
    const SystemConfig c = sysconfig();
    const std::pair<int, int> slots[] = {{rc_ok, 10},   {rc_error, 40}, {rc_300, 13}, {rc_1200, 15},
                                         {rc_2400, 19}, {rc_4800, 21},  {rc_9600, 23}};
    for (const auto& [slot, code] : slots) EXPECT_EQ(int{c.result_codes[slot]}, code) << slot;
    // The screen has no field for these slots, so they must still hold zero.
    for (int unused : {2, 3, 6, 7, 8}) EXPECT_EQ(int{c.result_codes[unused]}, 0);
}

// --- Security Definitions ---

std::vector<SecurityLevel> levels(std::initializer_list<std::array<int, 3>> l) {
    // Each triple is level, seconds and Kbytes as the file holds them. The screen shows the time
    // in minutes, so the seconds here are sixty times what is typed or shown.
    std::vector<SecurityLevel> out;
    for (const auto& [level, secs, k] : l)
        out.push_back({static_cast<uint16_t>(level), static_cast<uint16_t>(secs), static_cast<uint16_t>(k)});
    return out;
}

// Puts no file of its own: each test writes the SECURITY.DAT it needs, or starts without one.
class SecurityScreen : public ConfigFixture {};

TEST_F(SecurityScreen, TheScreenCellByCell) {
    put_file("SECURITY.DAT", bytes_of(levels({{10, 3600, 500}, {100, 7200, 2000}})));
    press('5');
    EXPECT_FALSE(run());
    std::string title = title_line("Security Definitions");
    // Index 1 of the string is column 2 of the screen, which is why the checks below read the
    // record number from column 2.
    title.replace(1, 10, "Record# 01");
    EXPECT_EQ(cells(1, 1, 80), title);
    EXPECT_EQ(attr(2, 1), 0x70);
    expect_rows(2, {
        "",
        "Security level..........: 10" + std::string(3, kFill[0]),
        "Time allowed per day....: 60",
        "Download Kbytes per day.: 500",
    });
    for (int r = 6; r <= 20; ++r) EXPECT_EQ(row(r), "") << r;
    EXPECT_EQ(row(21), "PgUp/Dn scroll records. [F1] Add record  [F2] Delete record  [F3] Clear record");
    expect_frame("Security access level. (1-64000)");

    // Each show() opens the screen afresh at record 1, so the moves below do not add up.
    show({'5', kKeyPgDn});
    EXPECT_EQ(cells(2, 1, 10), "Record# 02");
    EXPECT_EQ(row(4), "Time allowed per day....: 120");
    show({'5', kKeyPgDn, kKeyPgDn});  // after the last, the first
    EXPECT_EQ(cells(2, 1, 10), "Record# 01");
    show({'5', kKeyPgUp});  // before the first, the last
    EXPECT_EQ(cells(2, 1, 10), "Record# 02");
}

TEST_F(SecurityScreen, SavedSortedWithoutClearedLevels) {
    put_file("SECURITY.DAT", bytes_of(levels({{50, 600, 10}, {10, 60, 1}, {200, 6000, 100}})));
    press('5');
    press(kKeyPgDn);
    press(key_f(3));  // clear level 10
    type("y");
    press(key_f(1));  // a new one at the end
    // Tab goes to the next field. The 45 minutes are stored as 2700 seconds.
    type("30\t45\t300");
    press(key_f(1));  // another, left empty
    press(kEsc);
    EXPECT_FALSE(run());
    // The cleared record and the one left empty both have level 0 and are dropped. The rest, 50,
    // 200 and 30 in the order of the screen, are written by rising level.
    EXPECT_EQ(file("SECURITY.DAT"), bytes_of(levels({{30, 2700, 300}, {50, 600, 10}, {200, 6000, 100}})));
}

TEST_F(SecurityScreen, AMissingFileStartsWithOneEmptyRecord) {
    press('5');
    EXPECT_FALSE(run());
    EXPECT_EQ(row(3), "Security level..........: 0" + std::string(4, kFill[0]));
    show({'5', kEsc});
    EXPECT_FALSE(dir.exists("BBS/SECURITY.DAT"));  // nothing changed, nothing written
    f.keys.clear();
    press('5');
    wipe();
    type("5");
    down(1);
    wipe();
    // 1092 * 60 = 65520 fits in 16 bits, while 1093 * 60 = 65580 is over 65535.
    type("1092");  // the most minutes the file's seconds hold (more are refused)
    press(kEsc);
    EXPECT_FALSE(run());
    EXPECT_EQ(file("SECURITY.DAT"), bytes_of(levels({{5, 65520, 0}})));
}

TEST_F(SecurityScreen, DeleteAsksAndTheFollowingRecordsMoveUp) {
    put_file("SECURITY.DAT", bytes_of(levels({{10, 60, 1}, {20, 120, 2}, {30, 180, 3}})));
    show({'5', kKeyPgDn, key_f(2)});
    EXPECT_EQ(message(), "Are you sure you want to delete this record? (Y/N)");
    show({'5', kKeyPgDn, key_f(2), 'n', key_f(2), 'Y'});  // anything but Y keeps it
    EXPECT_EQ(cells(2, 1, 10), "Record# 02");
    EXPECT_EQ(row(3), "Security level..........: 30" + std::string(3, kFill[0]));
    // The record is gone from the screen but not from the file, which is written on leaving with
    // ESC. The next show() therefore finds all three records again.
    EXPECT_EQ(file("SECURITY.DAT"), bytes_of(levels({{10, 60, 1}, {20, 120, 2}, {30, 180, 3}})));
    show({'5', kKeyPgDn, key_f(2), 'Y', kEsc});
    EXPECT_EQ(file("SECURITY.DAT"), bytes_of(levels({{10, 60, 1}, {30, 180, 3}})));
}

TEST_F(SecurityScreen, DeletingTheLastRecordMakesTheOneBeforeCurrent) {
    put_file("SECURITY.DAT", bytes_of(levels({{10, 60, 1}, {20, 120, 2}})));
    // PgUp from the first record wraps to the last, so record 2 is the one deleted.
    show({'5', kKeyPgUp, key_f(2), 'y'});
    EXPECT_EQ(cells(2, 1, 10), "Record# 01");
    EXPECT_EQ(row(3), "Security level..........: 10" + std::string(3, kFill[0]));
    // The only record deleted leaves one empty record, which is not written.
    show({'5', key_f(2), 'y', key_f(2), 'y'});
    EXPECT_EQ(row(3), "Security level..........: 0" + std::string(4, kFill[0]));
    // The first delete takes level 10 and the second level 20. The empty record left has level 0
    // and is dropped on saving like a cleared one, so nothing remains in the file.
    show({'5', key_f(2), 'y', key_f(2), 'y', kEsc});
    EXPECT_EQ(file("SECURITY.DAT"), "");
}

TEST_F(SecurityScreen, OneHundredLevelsAreTheLimit) {
    std::vector<SecurityLevel> full;
    // Levels 1 to 100 already rise, so sorting on a save could not change the bytes compared at
    // the end.
    for (int i = 1; i <= kMaxSecurityLevels; ++i)
        full.push_back({static_cast<uint16_t>(i), 60, 1});
    put_file("SECURITY.DAT", bytes_of(full));
    press('5');
    press(key_f(1));
    EXPECT_FALSE(run());
    EXPECT_EQ(message(), "There is a limit of 100 security levels, cannot add another");
    // The refused key neither adds a record nor moves to another one.
    EXPECT_EQ(cells(2, 1, 10), "Record# 01");
    show({'5', key_f(1), kKeyDown});  // the help comes back with the next field
    EXPECT_EQ(message(), "Maximum time in minutes allowed for this security level per day.");
    show({'5', key_f(1), kEsc});
    EXPECT_EQ(file("SECURITY.DAT"), bytes_of(full));
}

}  // namespace
}  // namespace qv::test
