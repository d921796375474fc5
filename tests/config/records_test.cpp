// The record editors: transfer protocols (XFERS.DAT), maintenance events
// (MAINT.DAT), and the Main board's file areas (FILECTRL.DAT) and doors
// (DOORCTRL.DAT).  Layouts cell by cell, each field's stored form, the record
// keys with their limits, and what a save writes.
#include "formats/door.h"
#include "formats/file_area.h"
#include "formats/maint.h"
#include "formats/protocol.h"
#include "platform/file.h"
#include "tests/config/config_helpers.h"

namespace qv::test {
namespace {

// Builds a record from a zeroed struct, so that the fields not set here compare equal byte for
// byte with what the editor writes. The name matters most to the tests, since a record without one
// is dropped on saving, and the key decides its place in the file.
ProtocolRecord protocol(const char* name, char key) {
    ProtocolRecord p{};
    set_slot(p.name, name);
    p.key = key;
    set_slot(p.program, "DSZ.COM");
    p.efficiency = 95;
    p.max_files = 1;
    return p;
}

// The time is kept as text, and the on/off switch shares one flags byte with the weekdays, so a
// test can ask for an event that runs on Monday and yet is disabled.
MaintEvent event(const char* time, uint8_t flags, const char* command = "") {
    MaintEvent e{};
    set_slot(e.event_time, time);
    e.event_flags = flags;
    set_slot(e.command, command);
    return e;
}

class Protocols : public ConfigFixture {
protected:
    // sample_config() gives the protocols path as C:\BBS\PROTOCOL\, and drive C: is the temporary
    // directory, so BBS/PROTOCOL has to exist before the editor can save XFERS.DAT there.
    void SetUp() override {
        put_file("SYSTEM.CFG", bytes_of(sample_config()));
        dir.make_dir("BBS/PROTOCOL");
    }
    std::string xfers() const { return file("PROTOCOL/XFERS.DAT"); }
};

TEST_F(Protocols, TheScreenCellByCell) {
    ProtocolRecord z = protocol("Zmodem", 'Z');
    z.exits_errorlevel = 1;
    set_slot(z.upload_cmd, "port $1 rz");
    set_slot(z.upload_list, "UP.LST");
    z.max_files = 99;
    set_slot(z.download_cmd, "port $1 sz @$3");
    set_slot(z.download_list, "DOWN.LST");
    set_slot(z.log_name, "DSZ.LOG");
    put_file("PROTOCOL/XFERS.DAT", bytes_of(std::vector{z, protocol("Xmodem", 'X')}));
    // Key 4 of the main menu opens the editor. No Esc follows, so the run stops with record 1
    // still on the screen.
    show({'4'});
    EXPECT_EQ(cells(1, 1, 80), title_line("Transfer Protocols Configuration", " Record# 01"));
    EXPECT_EQ(attr(2, 1), 0x70);
    // Only the field being edited shows its full width, the free cells holding the fill character:
    // 6 letters of Zmodem and 33 fills make 39 cells. The other fields end at their text.
    expect_rows(2, {
        "",
        "Protocol Name.........: Zmodem" + std::string(33, kFill[0]),
        "Executable file name..: DSZ.COM",
        "Key of execution......: Z",
        "Exits with ERRORLEVEL.: Y",
        "Efficiency............: 95",
        "Upload command line...: port $1 rz",
        "Upload file list......: UP.LST",
        "Max files in batch....: 99",
        "Download command line.: port $1 sz @$3",
        "Download file list....: DOWN.LST",
        "Transfer log..........: DSZ.LOG",
        "", "", "", "", "", "",
        "Command line parameters: $1=port,  $2=baud,  $3=filelist,  $4=single filename.",
        "PgUp/Dn scroll records. [F1] Add record  [F2] Delete record  [F3] Clear record",
    });
    expect_frame("Name of protocol as you want it displayed.");
    // show() starts the editor afresh, so 4 has to be pressed again before PgDn. The fill has
    // moved to the second record's name, which is again the current field.
    show({'4', kKeyPgDn});
    EXPECT_EQ(cells(2, 1, 10), "Record# 02");
    EXPECT_EQ(row(3), "Protocol Name.........: Xmodem" + std::string(33, kFill[0]));
    EXPECT_EQ(row(6), "Exits with ERRORLEVEL.: N");
}

// Two refusals that behave differently: the missing SYSTEM.CFG is reported for a timed pause and
// needs no key, while the missing protocols path waits for one.
TEST_F(Protocols, WithoutSystemCfgOrPathTheEditorIsNotEntered) {
    ASSERT_TRUE(plat::remove_file(dir.path("BBS/SYSTEM.CFG")) == plat::IoErr::ok);
    f.keys.clear();
    press('4');
    // The message is gone again by the time the keys run out, so it can only be read from inside
    // the pause. That is why the row is captured by the clock's hook and not after the run.
    EXPECT_EQ(rows_in_pauses(1), std::vector<std::string>{"SYSTEM.CFG file not found. System paths need to be configured."});
    EXPECT_EQ(clock.slept_ms(), 3000);
    EXPECT_EQ(row(3), "(1)...System Parameters");  // back at the menu

    SystemConfig c = sample_config();
    set_slot(c.protocols_dir, "");
    put_file("SYSTEM.CFG", bytes_of(c));
    show({'4'});
    expect_rows(1, {"Transfer protocols path not set in System Paths.", "Any key to continue...", ""});
    // Any key, here x, dismisses the message and leads back to the main menu. The refused visit
    // must not leave an XFERS.DAT behind.
    show({'4', 'x'});
    EXPECT_EQ(row(3), "(1)...System Parameters");
    EXPECT_FALSE(dir.exists("BBS/PROTOCOL/XFERS.DAT"));
}

TEST_F(Protocols, WhatTheFieldsStore) {
    f.keys.clear();
    press('4');  // a missing XFERS.DAT starts with one empty record
    // The eleven texts follow the order of the fields on the screen, with one Down after each. A
    // text added or left out here would shift all later ones into the wrong fields.
    for (const char* text : {"Ymodem-G", "DSZ.COM", "g", "y", "97", "port $1 rb -g", "UP.LST", "1",
                             "port $1 sb -g $4", "DN.LST", "DSZLOG.TXT"}) {
        type(text);
        press(kKeyDown);
    }
    press(kEsc);
    // Esc leaves only the record editor, so the keys run out at the menu and run() gives false.
    // The file is already written by then.
    EXPECT_FALSE(run());
    ProtocolRecord want{};
    set_slot(want.name, "Ymodem-G");
    set_slot(want.program, "DSZ.COM");
    // The g typed in lower case is stored as a capital, and the y for ERRORLEVEL as 1. The command
    // lines keep their case.
    want.key = 'G';
    want.exits_errorlevel = 1;
    want.efficiency = 97;
    set_slot(want.upload_cmd, "port $1 rb -g");
    set_slot(want.upload_list, "UP.LST");
    want.max_files = 1;
    set_slot(want.download_cmd, "port $1 sb -g $4");
    set_slot(want.download_list, "DN.LST");
    set_slot(want.log_name, "DSZLOG.TXT");
    EXPECT_EQ(xfers(), bytes_of(want));
}

TEST_F(Protocols, SavedInTheOrderOfTheirKeysWithoutNamelessRecords) {
    put_file("PROTOCOL/XFERS.DAT", bytes_of(std::vector{protocol("Zmodem", 'Z'), protocol("Batch", 'B')}));
    // Add D, an empty record, and A without a name.
    show({'4', key_f(1), 'D', 'm', 'o', 'd', 'e', 'm', kKeyDown, kKeyDown, 'd', key_f(1), key_f(1), kKeyDown,
          kKeyDown, 'a', kEsc});
    // The added record has no program, and its efficiency and batch size stay 0, yet it is saved:
    // a name is enough. The expected record therefore starts from zeroes and not from protocol(),
    // which would fill those fields in.
    ProtocolRecord d{};
    set_slot(d.name, "Dmodem");
    d.key = 'D';
    // The file held Z, B; with the additions the list is Z, B, D, an empty record and a nameless
    // A. Sorting by key and dropping the last two leaves B, D, Z.
    EXPECT_EQ(xfers(), bytes_of(std::vector{protocol("Batch", 'B'), d, protocol("Zmodem", 'Z')}));
}

TEST_F(Protocols, WrittenWhenAFieldChangedOrAFunctionKeyCameBack) {
    // The records are deliberately out of key order, so a save shows itself by sorting them even
    // when no field was changed.
    const std::string before = bytes_of(std::vector{protocol("Zmodem", 'Z'), protocol("Batch", 'B')});
    put_file("PROTOCOL/XFERS.DAT", before);
    show({'4', kKeyDown, kKeyDown, kKeyUp, kEsc});
    EXPECT_EQ(xfers(), before);  // not sorted either: not written
    // Paging away and back changes no data, but it counts as a reason to write, so the order turns
    // from Z, B to B, Z. Moving with Down and Up, as above, does not.
    show({'4', kKeyPgDn, kKeyPgUp, kEsc});
    EXPECT_EQ(xfers(), bytes_of(std::vector{protocol("Batch", 'B'), protocol("Zmodem", 'Z')}));
}

TEST_F(Protocols, TheRecordKeys) {
    put_file("PROTOCOL/XFERS.DAT", bytes_of(std::vector{protocol("A", 'A'), protocol("B", 'B'), protocol("C", 'C')}));
    // The question is only put here: the keys end before an answer, so nothing is deleted and the
    // next show() finds all three records again.
    show({'4', kKeyPgDn, key_f(2)});
    EXPECT_EQ(message(), "Are you sure you want to delete this protocol? (Y/N)");
    show({'4', kKeyPgDn, key_f(3)});
    // Centred with its closing blank.
    EXPECT_EQ(cells(15, 23, 52), " Are you sure you want to clear this record? (Y/N)  ");
    // Delete B, clear C (now record 2): C's name goes, so it is not written.
    show({'4', kKeyPgDn, key_f(2), 'y', key_f(3), 'Y', key_f(4), kEsc});
    // Deleting B moves C up into record 2 and leaves it current, so the F3 that follows clears C
    // and not A. Both y and Y are taken as yes, and F4 adds nothing to the file.
    EXPECT_EQ(xfers(), bytes_of(std::vector{protocol("A", 'A')}));
}

TEST_F(Protocols, TwentyFiveAreTheLimit) {
    std::vector<ProtocolRecord> full;
    for (int i = 0; i < kMaxProtocols; ++i) full.push_back(protocol("P", static_cast<char>('A' + i)));
    put_file("PROTOCOL/XFERS.DAT", bytes_of(full));
    // PgUp on record 1 goes round to the last one. The refused F1 then leaves the editor on that
    // record, so the number still reads 25.
    show({'4', kKeyPgUp, key_f(1)});
    EXPECT_EQ(message(), "There is a limit of 25 protocols, cannot add another");
    EXPECT_EQ(cells(2, 1, 10), "Record# 25");
}

// --- events ---

class Events : public ConfigFixture {};

TEST_F(Events, TheScreenCellByCell) {
    // The flags byte carries the switch and two days, so the screen must show ON, Y for Monday and
    // Friday, and N for the other five. ON and 2 fills show that the field is 4 cells wide.
    put_file("MAINT.DAT", bytes_of(std::vector{event("02:30", ev_enabled | ev_monday | ev_friday, "C:\\PACK.BAT")}));
    show({'6'});
    EXPECT_EQ(cells(1, 1, 80), title_line("Maintenance Events Scheduler", " Record# 01"));
    expect_rows(2, {
        "",
        "Event status.: ON" + std::string(2, kFill[0]),
        "Event time...: 02:30",
        "Sunday.......: N",
        "Monday.......: Y",
        "Tuesday......: N",
        "Wednesday....: N",
        "Thursday.....: N",
        "Friday.......: Y",
        "Saturday.....: N",
        "Errorlevel...: 0",
        "Execute......: C:\\PACK.BAT",
        "Reboot after.: N",
        "", "", "", "", "", "",
        "PgUp/Dn scroll records. [F1] Add record  [F2] Delete record  [F3] Clear record",
    });
    expect_frame("Enter ON to enable this event, OFF to disable.");
    // Each day names itself.
    show({'6', kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown});
    EXPECT_EQ(message(), "Y if you want this event run on Wednesday, N if not.");
}

TEST_F(Events, AnEmptyRecordShowsMidnightAndIsNotWritten) {
    // There is no MAINT.DAT yet, so the editor opens on one empty record. Midnight is merely what
    // it displays; by itself it does not make the record worth saving.
    show({'6'});
    EXPECT_EQ(row(3), "Event status.: OFF" + kFill);
    EXPECT_EQ(row(4), "Event time...: 00:00");
    // Deleting the only record leaves one empty record.
    show({'6', key_f(2), 'y', kEsc});
    EXPECT_EQ(file("MAINT.DAT"), "");
    // An event given anything else keeps the midnight it was shown.
    show({'6', kKeyDown, kKeyDown, 'y', kEsc});
    // The status field was left at OFF, so the Sunday bit is set without ev_enabled. An event that
    // is disabled is still kept in the file.
    EXPECT_EQ(file("MAINT.DAT"), bytes_of(std::vector{event("00:00", ev_sunday)}));
}

TEST_F(Events, WhatTheFieldsStore) {
    // The new time replaces the 00:00 on display without any deleting. On Tuesday the X is neither
    // Y nor N and the day stays off; four Downs from there reach Saturday, and the next two the
    // errorlevel and the command, which keeps its lower case.
    show({'6', 'o', 'n', kKeyDel, kKeyDown, '2', '3', ':', '1', '5', kKeyDown, 'n', kKeyDown, 'y', kKeyDown, 'X',
          kKeyDown, kKeyDown, kKeyDown, kKeyDown, 'Y', kKeyDown, '7', kKeyDown, 'e', 'x', 'e', 'c', 's', 'c',
          'r', 'i', 'p', 't', ' ', 'p', 'a', 'c', 'k', kKeyDown, 'y', kEsc});
    MaintEvent want = event("23:15", ev_enabled | ev_monday | ev_saturday, "execscript pack");
    want.errorlevel = 7;
    want.reboot_after = 1;
    EXPECT_EQ(file("MAINT.DAT"), bytes_of(want));
}

// ON typed in any case enables, OFF disables; the field is a switch
// (tests/config/checks_test.cpp), so nothing else typed leaves it "ONF".
TEST_F(Events, OnInAnyCaseEnablesAndOffDisables) {
    for (const auto& [typed, on] : {std::pair{"ON", true}, {"On", true}, {"OFF", false}, {"off", false}}) {
        // Each word is tried over both starting states, so that a field which merely kept its old
        // value would fail in one of them.
        for (const uint8_t was : {uint8_t{0}, uint8_t{ev_enabled}}) {
            SCOPED_TRACE(std::string(typed) + (was ? " over ON" : " over OFF"));
            put_file("MAINT.DAT", bytes_of(std::vector{event("12:00", was)}));
            f.keys.clear();
            press('6');
            // The status field is 4 cells wide, so four Dels empty it whether it showed ON or OFF,
            // and no old letter is left behind the typed word.
            wipe(4);
            type(typed);
            press(kEsc);
            (void)run();
            // Only the switch is compared, as the weekdays share the byte.
            EXPECT_EQ(record_of<MaintEvent>(file("MAINT.DAT")).event_flags & ev_enabled, on ? ev_enabled : 0);
        }
    }
}

TEST_F(Events, SavedInTheOrderOfTheirTimesAsText) {
    // The times are compared as characters and not as hours: 9:00 sorts after 14:30 because '9' is
    // greater than '1'. The added 10:00 falls between 02:00 and 14:30. Its flags are 0, since
    // nothing but the time was typed.
    put_file("MAINT.DAT", bytes_of(std::vector{event("14:30", 1), event("9:00", 1), event("02:00", 1)}));
    show({'6', key_f(1), kKeyDown, '1', '0', ':', '0', '0', kEsc});
    EXPECT_EQ(file("MAINT.DAT"),
              bytes_of(std::vector{event("02:00", 1), event("10:00", 0), event("14:30", 1), event("9:00", 1)}));
}

TEST_F(Events, OneHundredAreTheLimit) {
    // The list is full to the last record, so F1 has to be refused. Clearing and deleting are
    // still offered, as neither makes the list longer.
    std::vector<MaintEvent> full(kMaxMaintEvents, event("01:00", 1));
    put_file("MAINT.DAT", bytes_of(full));
    show({'6', key_f(1)});
    EXPECT_EQ(message(), "There is a limit of 100 events, cannot add another");
    show({'6', key_f(3)});
    EXPECT_EQ(message(), "Are you sure you want to clear this record? (Y/N)");
    show({'6', key_f(2)});
    EXPECT_EQ(message(), "Are you sure you want to delete this record? (Y/N)");
}

// --- the Main board's file areas and doors ---

FileArea area(const char* title, const char* path, uint16_t security = 10, uint16_t restrictions = 0) {
    // The restriction defaults to 0, which suits the areas after the first: their screen has no
    // such field, so the editor gives them no value. For area 1 a test passes the bit it expects.
    FileArea a{};
    set_slot(a.title, title);
    set_slot(a.path, path);
    a.min_security = security;
    a.upload_restrictions = restrictions;
    return a;
}

// Name and path are parameters because a door lacking either is left out on saving. The remaining
// answers start at zero, and tests that need them set them on the result.
DoorRecord door(const char* name, const char* path) {
    DoorRecord d{};
    set_slot(d.name, name);
    set_slot(d.door_path, path);
    set_slot(d.program, "DOOR.BAT");
    d.min_security = 20;
    return d;
}

class BoardRecords : public ConfigFixture {
protected:
    // Both editors look for the Main board's startup path, which sample_config() sets to C:\BBS\,
    // and that is where the tests put FILECTRL.DAT and DOORCTRL.DAT.
    void SetUp() override { put_file("SYSTEM.CFG", bytes_of(sample_config())); }
};

TEST_F(BoardRecords, FileAreasCellByCell) {
    put_file("FILECTRL.DAT", bytes_of(std::vector{area("Uploads", "C:\\UP\\", 10, ur_compressed_except),
                                                  area("Games", "C:\\GAMES\\", 20)}));
    // 7 opens the Main board's menu and 5 its file areas. Leaving from here for good takes two
    // Escs, one for the editor and one for that menu.
    show({'7', '5'});
    std::string title = title_line("File Area:", " Current Board: Main");
    // String offsets count from 0 and screen columns from 1, so offset 54 is column 55, where the
    // attribute is checked and later tests read the area number.
    title.replace(54, 2, "01");
    EXPECT_EQ(cells(1, 1, 80), title);
    EXPECT_EQ(attr(17, 1), 0x70);
    EXPECT_EQ(attr(55, 1), 0x70);
    expect_rows(2, {
        "",
        "Area Title.............: Uploads" + std::string(28, kFill[0]),
        "Path to file area......: C:\\UP\\",
        "Minimum security level.: 10",
        "Upload restrictions....: E",
    });
    for (int r = 7; r <= 19; ++r) EXPECT_EQ(row(r), "") << r;
    EXPECT_EQ(row(20), " NOTE: File area 1 is the default upload directory.");
    EXPECT_EQ(row(21), " PgUp/Dn scroll records.   [F1] Add    [F2] Delete    [F3] Clear   [F4] Insert");
    expect_frame("Name of this file area as you want it displayed.");
    // Area 2 has no upload restrictions: three fields, and Down from the
    // third goes back to the first.
    show({'7', '5', kKeyPgDn, kKeyDown, kKeyDown, kKeyDown});
    EXPECT_EQ(cells(55, 1, 2), "02");
    // The label of the restriction field stays on the screen for area 2, but with no value behind
    // it.
    EXPECT_EQ(row(6), "Upload restrictions....:");
    EXPECT_EQ(message(), "Name of this file area as you want it displayed.");
}

TEST_F(BoardRecords, FileAreaFieldsAndTheirStoredForms) {
    put_file("FILECTRL.DAT", bytes_of(std::vector{area("Uploads", "C:\\UP\\", 10, ur_compressed_only)}));
    // Area 1: a lower-case path without its backslash, restriction X.
    show({'7', '5', kKeyDown, kKeyEnd, kKeyBackspace, '2', kKeyDown, kKeyDown, kKeyDel, 'x', key_f(1), 'N', 'e',
          'w', kKeyDown, 'c', ':', '\\', 'n', 'e', 'w', kKeyDown, '5', kEsc, kEsc});
    EXPECT_EQ(file("FILECTRL.DAT"),
              bytes_of(std::vector{area("Uploads", "C:\\UP2\\", 10, ur_none), area("New", "C:\\NEW\\", 5)}));
}

TEST_F(BoardRecords, TheRestrictionOfAreaOne) {
    // C and E each have their own bit. N, the unknown letter X and an emptied field all end as
    // ur_none.
    for (const auto& [typed, bit] : {std::pair{"C", ur_compressed_only}, {"E", ur_compressed_except},
                                     {"N", ur_none}, {"X", ur_none}, {"", ur_none}}) {
        SCOPED_TRACE(typed);
        put_file("FILECTRL.DAT", bytes_of(std::vector{area("Uploads", "C:\\UP\\")}));
        f.keys.clear();
        // Up from the first field goes round to the last, which for area 1 is the restriction. Del
        // removes the letter shown, so that the case with nothing typed leaves the field empty.
        press({'7', '5', kKeyUp, kKeyDel});
        type(typed);
        press({kEsc, kEsc});
        (void)run();
        EXPECT_EQ(int{record_of<FileArea>(file("FILECTRL.DAT")).upload_restrictions}, int{bit});
    }
}

TEST_F(BoardRecords, InsertDeleteAndWhatIsSaved) {
    put_file("FILECTRL.DAT", bytes_of(std::vector{area("One", "C:\\1\\", 1, ur_none), area("Two", "C:\\2\\", 2),
                                                  area("Three", "C:\\3\\", 3)}));
    // F4 on area 1 puts a new area 2 in; then area 3 (Two) is deleted, an
    // area without a path is added and one without a title inserted.
    show({'7', '5', key_f(4), 'M', 'i', 'd', kKeyDown, 'c', ':', '\\', 'm', kKeyDown, '7', kKeyPgDn, key_f(2)});
    EXPECT_EQ(message(), "Are you sure you want to delete this file area? (Y/N)");
    show({'7', '5', key_f(4), 'M', 'i', 'd', kKeyDown, 'c', ':', '\\', 'm', kKeyDown, '7', kKeyPgDn, key_f(2), 'y'});
    // After the insertion the areas are One, Mid, Two, Three. Deleting number 3, Two, pulls Three
    // into its place, so the number stays 03 while the title changes.
    EXPECT_EQ(cells(55, 1, 2), "03");
    EXPECT_EQ(row(3), "Area Title.............: Three" + std::string(30, kFill[0]));
    show({'7', '5', key_f(4), 'M', 'i', 'd', kKeyDown, 'c', ':', '\\', 'm', kKeyDown, '7', kKeyPgDn, key_f(2), 'y',
          key_f(1), 'N', 'o', ' ', 'p', 'a', 't', 'h', key_f(4), kKeyDown, 'c', ':', '\\', 'x', kEsc, kEsc});
    EXPECT_EQ(file("FILECTRL.DAT"), bytes_of(std::vector{area("One", "C:\\1\\", 1, ur_none), area("Mid", "C:\\M\\", 7),
                                                         area("Three", "C:\\3\\", 3)}));
}

TEST_F(BoardRecords, AMissingFileStartsWithTwoEmptyAreas) {
    // PgDn goes from area 1 to 2 and then round to 1, which proves that there are exactly two.
    show({'7', '5', kKeyPgDn, kKeyPgDn});
    EXPECT_EQ(cells(55, 1, 2), "01");
    show({'7', '5', kKeyPgDn});
    EXPECT_EQ(cells(55, 1, 2), "02");
    show({'7', '5', kKeyDown, kEsc, kEsc});
    EXPECT_FALSE(dir.exists("BBS/FILECTRL.DAT"));  // nothing changed
    // A title alone is not an area: an empty path stays empty and the record
    // is left out.
    show({'7', '5', 'T', kEsc, kEsc});
    EXPECT_EQ(file("FILECTRL.DAT"), "");
}

TEST_F(BoardRecords, TheLimitsOfTwoHundred) {
    put_file("FILECTRL.DAT", bytes_of(std::vector<FileArea>(kMaxFileAreas, area("A", "C:\\A\\"))));
    show({'7', '5', key_f(1)});
    EXPECT_EQ(message(), "There is a limit of 200 file areas per board");
    show({'7', '5', key_f(4)});  // inserting is held to the same limit
    EXPECT_EQ(message(), "There is a limit of 200 file areas per board");
    // The refused insertion neither moves to another area nor renumbers the current one.
    EXPECT_EQ(cells(55, 1, 2), "01");
    put_file("DOORCTRL.DAT", bytes_of(std::vector<DoorRecord>(kMaxDoors, door("D", "C:\\D\\"))));
    show({'7', '6', key_f(4)});
    EXPECT_EQ(message(), "There is a limit of 200 doors per board");
}

TEST_F(BoardRecords, WithoutAStartupPathNeitherEditorIsEntered) {
    SystemConfig c = sample_config();
    // This is the board's own path and not the system's startup_dir, which stays set; the editors
    // depend on the former.
    set_slot(c.main_board.startup_path, "");
    put_file("SYSTEM.CFG", bytes_of(c));
    for (int key : {'5', '6'}) {
        show({'7', key});
        expect_rows(1, {"Startup path for Main Board not defined.", "Any key to continue...", ""});
        // The key leads back to the board's menu, one level below the main menu.
        show({'7', key, 'x'});
        EXPECT_EQ(row(3), "(1)...Misc. Board Parameters");
    }
}

TEST_F(BoardRecords, DoorsCellByCell) {
    DoorRecord d = door("Trade Wars", "C:\\DOORS\\TW\\");
    d.dropfile_in_bbs_dir = 1;
    d.watch_carrier = 1;
    // The number is stored one lower than it is shown, so 2 appears as 3. The drop file's place is
    // a flag shown as a letter, here 1 as B.
    d.unused_number = 2;
    set_slot(d.params, "/N1");
    put_file("DOORCTRL.DAT", bytes_of(std::vector{d}));
    show({'7', '6'});
    std::string title = title_line("Door Record:", " Current Board: Main");
    title.replace(54, 2, "01");
    EXPECT_EQ(cells(1, 1, 80), title);
    expect_rows(2, {
        "",
        "Door Name..............: Trade Wars" + std::string(31, kFill[0]),
        "Not Used...............: 3",
        "Write DORINFO1.DEF to..: B",
        "Watch Carrier..........: Y",
        "Minimum security level.: 20",
        "Door path..............: C:\\DOORS\\TW\\",
        "Executable file name...: DOOR.BAT",
        "Command line params....: /N1",
    });
    for (int r = 11; r <= 20; ++r) EXPECT_EQ(row(r), "") << r;
    EXPECT_EQ(row(21), " PgUp/Dn scroll records.   [F1] Add    [F2] Delete    [F3] Clear   [F4] Insert");
    show({'7', '6', kKeyDown});
    EXPECT_EQ(message(), "Not used");
    show({'7', '6', key_f(2)});
    EXPECT_EQ(message(), "Are you sure you want to delete this door record? (Y/N)");
}

TEST_F(BoardRecords, DoorFieldsAndTheirStoredForms) {
    DoorRecord d = door("Old", "C:\\OLD\\");
    d.dropfile_in_bbs_dir = 1;
    d.watch_carrier = 1;
    put_file("DOORCTRL.DAT", bytes_of(std::vector{d, d}));
    // Record 1: Not Used 1, D, N, a path without its backslash.  Record 2:
    // letters that are neither answer leave the answers alone.
    show({'7', '6', kKeyDown, kKeyDel, '1', kKeyDown, 'd', kKeyDown, 'n', kKeyDown, kKeyDown, kKeyEnd,
          kKeyBackspace, kKeyPgDn, kKeyDown, kKeyDel, '9', kKeyDown, 'x', kKeyDown, 'q', kEsc, kEsc});
    const std::vector<DoorRecord> got = records_of<DoorRecord>(file("DOORCTRL.DAT"));
    // The size is asserted before the records are indexed, since a save that dropped one would
    // make got[1] read past the end.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(int{got[0].unused_number}, 0);
    EXPECT_EQ(int{got[0].dropfile_in_bbs_dir}, 0);
    EXPECT_EQ(int{got[0].watch_carrier}, 0);
    EXPECT_EQ(slot_text(got[0].door_path), "C:\\OLD\\");  // its backslash comes back
    EXPECT_EQ(int{got[1].unused_number}, 8);
    EXPECT_EQ(int{got[1].dropfile_in_bbs_dir}, 1);
    EXPECT_EQ(int{got[1].watch_carrier}, 1);
}

TEST_F(BoardRecords, DoorsWithoutNameOrPathAreLeftOut) {
    put_file("DOORCTRL.DAT", bytes_of(std::vector{door("A", "C:\\A\\"), door("B", "C:\\B\\")}));
    // F3 empties door A in place, which leaves it without a name, and F1 adds a door with a name
    // but no path. Only B has both, so it alone is saved.
    show({'7', '6', key_f(3), 'y', key_f(1), 'N', 'o', 'P', 'a', 't', 'h', kEsc, kEsc});
    EXPECT_EQ(file("DOORCTRL.DAT"), bytes_of(std::vector{door("B", "C:\\B\\")}));
}

}  // namespace
}  // namespace qv::test
