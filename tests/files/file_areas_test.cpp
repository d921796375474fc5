// The file areas' storage: FILECTRL.DAT, name lookups across the areas, the
// work directory and CDROM.DAT, the wildcard match and the listing entries
// of uploads (also written by several processes at once).
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "node/files/cdrom.h"
#include "node/files/file_areas.h"
#include "node/files/listing_file.h"
#include "platform/file.h"
#include "tests/files/files_fixtures.h"

namespace qv {
namespace {

using test::install_areas;
using test::TestFiles;
using test::TestNode;

// The leftovers and the caller's name go in before install_areas, because the load that runs
// inside it is what empties the work directory and derives work_name. Leading blanks do not count
// as a first word: "  john smith" gives JOHN.
TEST(LoadFileAreas, ReadsTheTableAndEmptiesTheWorkDirectory) {
    TestNode t;
    t.dir.write("BBS/TEMP/LEFTOVER.ZIP", "x");
    t.dir.write("BBS/TEMP/w.tmp", "y");
    set_slot(t.n.call.user.name, "  john smith");
    install_areas(t);
    EXPECT_EQ(area_count(t.n), 3);
    EXPECT_EQ(t.n.files.work_name, "JOHN");
    EXPECT_EQ(t.n.files.page_len, 23);
    EXPECT_TRUE(t.n.files.marking);
    EXPECT_TRUE(t.n.files.marked.empty());
    EXPECT_FALSE(t.dir.exists("BBS/TEMP/LEFTOVER.ZIP"));
    EXPECT_FALSE(t.dir.exists("BBS/TEMP/w.tmp"));
    EXPECT_EQ(t.n.term.cur_file_area_name, "Uploads");
    // A load with 0 as its second argument does not keep the three areas of the load before it:
    // the table ends up empty and marking is switched off.
    load_file_areas(t.n, 0);
    EXPECT_EQ(area_count(t.n), 0);
    EXPECT_FALSE(t.n.files.marking);
}

// The stem of the caller's archive is a file name: only name characters of
// the first word, at most eight.
TEST(LoadFileAreas, WorkNameKeepsOnlyNameCharacters) {
    struct Case {
        const char* name;
        const char* work;
    };
    // Dropped characters do not end the word, only the blank does: "../etc/x y" has the first word
    // "../etc/x", which loses its dots and slashes and becomes ETCX. BARTHOLOMEW is cut after
    // eight letters.
    const Case cases[] = {
        {"TEST CALLER", "TEST"}, {"Bartholomew Q", "BARTHOLO"}, {"../etc/x y", "ETCX"}, {"a.b*c? d", "ABC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestNode t;
        set_slot(t.n.call.user.name, c.name);
        install_areas(t);
        EXPECT_EQ(t.n.files.work_name, c.work);
    }
}

// An empty FILECTRL.DAT is a valid table of no areas, so the load returns 1. Only a file that
// cannot be opened returns 0 and leaves a line in ERROR.LOG.
TEST(LoadFileAreas, EmptyFileGivesNoAreasAndMissingFileIsLogged) {
    TestNode t;
    t.dir.write("BBS/FILECTRL.DAT", "");
    EXPECT_EQ(load_file_areas(t.n, 1), 1);
    EXPECT_EQ(area_count(t.n), 0);
    // With no areas even index 0 is out of range. Both accessors must answer for it, with an empty
    // path and with not visible, instead of reaching into the table.
    EXPECT_TRUE(area_path(t.n, 0).empty());
    EXPECT_FALSE(area_visible(t.n, 0));

    TestNode u;
    EXPECT_EQ(load_file_areas(u.n, 1), 0);
    EXPECT_NE(u.dir.read("COMMON/ERROR.LOG").find("opening file - C:\\BBS\\FILECTRL.DAT"), std::string::npos);
}

// On a sub-board the node reads its own copy below the board's startup path.
TEST(LoadFileAreas, SubBoardReadsTheNodesCopy) {
    TestNode t;
    t.n.call.on_main_board = 0;
    t.n.call.node_num = 3;
    t.dir.write("BBS/NODE3/FILECTRL.DAT", test::records_bytes({test::file_area("Sub files", "C:\\SUBF\\")}));
    ASSERT_EQ(load_file_areas(t.n, 1), 1);
    EXPECT_EQ(area_path(t.n, 0), "C:\\SUBF\\");
}

TEST(PlainDosName, OnlyPlainNamesReachAPath) {
    struct Case {
        const char* name;
        bool plain;
        bool with_wildcards;
    };
    // The two flags differ only for names holding * or ?. Allowing wildcards lifts no other rule,
    // so paths, drives, blanks and control bytes stay refused. A stem of eight characters passes
    // and one of nine fails; an empty stem (.profile) and a second dot (A.B.C) fail too.
    const Case cases[] = {
        {"FOO.ZIP", true, true},     {"foo.zip", true, true},    {"README", true, true},
        {"A-B_C.TXT", true, true},   {"ABCDEFGH.TXT", true, true}, {"ABCDEFGHI.TXT", false, false},
        {"..\\NODES.DAT", false, false}, {"C:AUTOEXEC.BAT", false, false}, {"../etc/passwd", false, false},
        {"/etc", false, false},      {"..", false, false},       {".profile", false, false},
        {"A.B.C", false, false},     {"FOO;RM", false, false},   {"$(X)", false, false},
        {"A B", false, false},       {"FOO\x01", false, false},  {"*.ZIP", false, true},
        {"FOO?.*", false, true},     {"", false, false},         {".", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(test::visible(c.name));
        EXPECT_EQ(plain_dos_name(c.name), c.plain);
        EXPECT_EQ(plain_dos_name(c.name, true), c.with_wildcards);
    }
}

// Three areas with one file in each of the last two, and a caller's archive in the work directory.
// Area 3 is the restricted one, so TOOL.ZIP can be reached only by raising the caller's level.
class FindFile : public ::testing::Test {
protected:
    void SetUp() override {
        install_areas(t, test::three_areas(true));
        t.dir.write("FILES/A2/GAME.ZIP", "game");
        t.dir.write("FILES/A3/TOOL.ZIP", "tool");
        // Written after install_areas, since loading the areas empties the work directory and
        // would delete it.
        t.dir.write("BBS/TEMP/JOHN.ZIP", "extracted");
    }
    TestNode t;
};

TEST_F(FindFile, AnnouncesAndFindsInAnyVisibleArea) {
    // The last argument picks the announcement: 0 prints the "Searching for" line with the name in
    // upper case, 1 prints only "Checking". The two dots here stand for areas 1 and 2. JOHN.ZIP
    // below gets no dot because the work directory is looked in before the areas are walked.
    EXPECT_EQ(find_file(t.n, "game.zip", 0), 1);
    EXPECT_EQ(t.n.files.found_path, "C:\\FILES\\A2\\GAME.ZIP");
    EXPECT_EQ(t.n.files.found_size, 4);
    // The current area (1) is tried first, then the work directory, then one
    // dot for every visible area (area 3 needs level 50).
    t.expect_output("\r\nSearching for GAME.ZIP..");
    EXPECT_EQ(find_file(t.n, "JOHN.ZIP", 1), 1);
    EXPECT_EQ(t.n.files.found_path, "C:\\BBS\\TEMP\\JOHN.ZIP");
    t.expect_output("Checking");
}

TEST_F(FindFile, AreaAboveTheCallersLevelIsNotSearched) {
    EXPECT_EQ(find_file(t.n, "TOOL.ZIP", 1), 0);
    t.n.call.user.security_level = 50;
    EXPECT_EQ(find_file(t.n, "TOOL.ZIP", 1), 1);
    // Nor is the current area when the caller may not see it.
    t.n.files.current = 2;
    t.n.call.user.security_level = 10;
    EXPECT_EQ(find_file(t.n, "TOOL.ZIP", 1), 0);
}

TEST_F(FindFile, PathsDrivesAndThePrivateListingAreNeverFound) {
    t.dir.write("BBS/NODES.DAT", "secret");
    t.dir.write("FILES/A1/PRIVATE.BBS", "private uploads");
    // The host's directory can hold both spellings side by side, so the private listing has to be
    // refused whatever its case on disk or as typed.
    t.dir.write("FILES/A1/private.bbs", "private uploads");
    for (const char* name : {"..\\NODES.DAT", "C:AUTOEXEC.BAT", "..\\..\\BBS\\NODES.DAT", "../../BBS/NODES.DAT",
                             "private.bbs", "PRIVATE.BBS", "Private.Bbs", "*.ZIP", "GAME?.ZIP"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(find_file(t.n, name, 1), 0);
    }
}

// A size beyond 32 bits is held to the largest one, never wrapped into a
// small or negative one that would pass the download limits.
TEST_F(FindFile, HugeFileKeepsAHugeSize) {
    t.dir.write("FILES/A2/DISC.ISO", "");
    // The low 32 bits of this size are 5, so a plain cut to 32 bits would report a five byte file.
    // The file is created empty first because resize_file needs an existing one.
    std::filesystem::resize_file(t.dir.path("FILES/A2/DISC.ISO"), (int64_t{1} << 32) + 5);
    EXPECT_EQ(find_file(t.n, "DISC.ISO", 1), 1);
    EXPECT_EQ(int32_t{t.n.files.found_size}, INT32_MAX);
}

TEST_F(FindFile, EmptyFileIsDeletedAndTheSearchGoesOn) {
    // The listing line is what lets the search consider the empty file at all. In area 1 an
    // unlisted empty file is passed over and kept, as ARRIVING.ZIP is in the UploadArea test.
    t.dir.write("FILES/A1/files.bbs", "GAME.ZIP 0 01-01-94 an upload that never came\r\n");
    t.dir.write("FILES/A1/GAME.ZIP", "");
    EXPECT_EQ(find_file(t.n, "GAME.ZIP", 1), 1);
    EXPECT_EQ(t.n.files.found_path, "C:\\FILES\\A2\\GAME.ZIP");
    EXPECT_FALSE(t.dir.exists("FILES/A1/GAME.ZIP"));
}

// Area 1 receives every upload: a file there that its listing does not name
// (the part a cut-off transfer left, an upload still arriving or under test)
// is found neither by name nor by wildcard, also through another area of
// the same directory, and a lookup never deletes one that has only begun to
// arrive.  Other areas offer what the SysOp put in them.
TEST(UploadArea, OnlyWhatItsListingNamesIsOffered) {
    TestFiles t;
    std::vector<FileArea> areas = test::three_areas();
    // The same directory as area 1, in lower case. The rule for uploads must follow the directory
    // and not the area's number, or this area would give away the unlisted files.
    areas.push_back(test::file_area("Uploads again", "c:\\files\\a1\\"));
    install_areas(t, areas);
    t.dir.write("FILES/A1/files.bbs", "-New uploads\r\nLISTED.ZIP 6 01-01-94 Tested and listed\r\n");
    t.dir.write("FILES/A1/LISTED.ZIP", "listed");
    t.dir.write("FILES/A1/PART.ZIP", "the first half");
    t.dir.write("FILES/A1/ARRIVING.ZIP", "");
    t.dir.write("FILES/A2/PLACED.ZIP", "put here by the sysop, unlisted");
    for (const char* name : {"PART.ZIP", "part.zip", "ARRIVING.ZIP", "FILES.BBS"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(find_file(t.n, name, 1), 0);
    }
    EXPECT_TRUE(t.dir.exists("FILES/A1/ARRIVING.ZIP"));
    EXPECT_EQ(find_file(t.n, "listed.zip", 1), 1);
    EXPECT_EQ(t.n.files.found_path, "C:\\FILES\\A1\\LISTED.ZIP");
    EXPECT_EQ(find_file(t.n, "PLACED.ZIP", 1), 1);
    // The fourth area is the same directory under another spelling.
    t.n.files.current = 3;
    EXPECT_EQ(find_file(t.n, "PART.ZIP", 1), 0);
    // Three lines for two files: LISTED.ZIP comes once through area 1 and once through area 4,
    // each with that area's own spelling of the path, and PLACED.ZIP comes from area 2. Neither
    // PART.ZIP nor the listing itself appears.
    EXPECT_EQ(list_matching_files(t.n, "*.*"), 3);
    EXPECT_EQ(t.dir.read("BBS/TEMP/w.tmp"),
              "C:\\FILES\\A1\\LISTED.ZIP LISTED.ZIP 6\r\nC:\\FILES\\A2\\PLACED.ZIP PLACED.ZIP 31\r\n"
              "c:\\files\\a1\\LISTED.ZIP LISTED.ZIP 6\r\n");
}

// ---- CDROM.DAT --------------------------------------------------------------------

constexpr const char* kCdrom =
    "; the disc of the month\r\n"
    "ALPHA\r\n"
    "; comments anywhere\r\n"
    "MAGAZINE\r\n"
    "C:\\CD\\NEW\\ 10\r\n"
    "C:\\CD\\SYSOP\\   200\r\n"
    "ROM\r\n"
    "C:\\CD\\BINS\\DDDD\\ 0\r\n"
    "C:\\CD\\BINS\\MMMM\\ 0\r\n"
    "C:\\CD\\BINS\\ZZZA\\ 0\r\n";

// A node whose lookups are driven by CDROM.DAT. NEW and SYSOP are directories with a security
// level, 10 and 200. The three BINS directories split the alphabet, each named for the last name
// it takes: DDDD, MMMM and ZZZA.
class CdromLookup : public ::testing::Test {
protected:
    void SetUp() override {
        install_areas(t);
        t.dir.write("BBS/CDROM.DAT", kCdrom);
        t.dir.write("CD/NEW/FRESH.ZIP", "fresh");
        t.dir.write("CD/SYSOP/HIDDEN.ZIP", "hidden");
        t.dir.write("CD/BINS/DDDD/APPLE.ZIP", "apple");
        t.dir.write("CD/BINS/MMMM/DOOM.ZIP", "doom");
        t.dir.write("CD/BINS/ZZZA/ZYX.ZIP", "zyx");
        // In an ordinary area the file would be found; here it shows that the areas are not
        // searched while CDROM.DAT is in use.
        t.dir.write("FILES/A2/GAME.ZIP", "game");
        t.dir.write("BBS/ZZZZZZ.CFG", "the node's own file");
    }
    TestNode t;
};

TEST_F(CdromLookup, DirectoriesThenTheAlphabeticalBin) {
    EXPECT_EQ(find_file(t.n, "FRESH.ZIP", 1), 1);
    EXPECT_EQ(t.n.files.found_path, "C:\\CD\\NEW\\FRESH.ZIP");
    // One dot, for NEW, where the file is. SYSOP is above the caller's level and adds none.
    t.expect_output("Checking.");
    EXPECT_EQ(find_file(t.n, "APPLE.ZIP", 1), 1);
    EXPECT_EQ(t.n.files.found_path, "C:\\CD\\BINS\\DDDD\\APPLE.ZIP");
    EXPECT_EQ(find_file(t.n, "doom.zip", 1), 1);  // DOOM is above DDDD: the MMMM bin
    EXPECT_EQ(t.n.files.found_path, "C:\\CD\\BINS\\MMMM\\DOOM.ZIP");
    EXPECT_EQ(find_file(t.n, "ZYX.ZIP", 1), 1);
    EXPECT_EQ(t.n.files.found_path, "C:\\CD\\BINS\\ZZZA\\ZYX.ZIP");
    // Each lookup prints two dots, one for NEW and one for a bin, although the three files lie in
    // different bins. Only the one bin that the name sorts into is tried, not those before it.
    t.expect_output("Checking..Checking..Checking..");
}

TEST_F(CdromLookup, FileOnlyInAnAreaOrTheSysopDirectoryIsNotFound) {
    EXPECT_EQ(find_file(t.n, "GAME.ZIP", 1), 0);
    EXPECT_EQ(find_file(t.n, "HIDDEN.ZIP", 1), 0);
    t.n.call.user.security_level = 200;
    EXPECT_EQ(find_file(t.n, "HIDDEN.ZIP", 1), 1);
}

// A name beyond every bin has no directory; the node's own directory is not
// looked in instead.
TEST_F(CdromLookup, NameBeyondEveryBinIsNotFound) {
    CdromDirs cd;
    ASSERT_TRUE(parse_cdrom(kCdrom, cd));
    // ZZZZZZ sorts after the last limit, ZZZA, so no bin takes it. ZZZA.TXT still belongs to that
    // bin: the limit itself is included and the extension does not push the name past it.
    EXPECT_EQ(cdrom_bin_for(cd, "ZZZZZZ.CFG"), "");
    EXPECT_EQ(cdrom_bin_for(cd, "ZZZA.TXT"), "C:\\CD\\BINS\\ZZZA\\");
    EXPECT_EQ(cdrom_bin_for(cd, "a"), "C:\\CD\\BINS\\DDDD\\");
    // The file exists in C:\BBS\, so this fails if the empty bin name is ever joined with the file
    // name and resolved in the node's own directory.
    EXPECT_EQ(find_file(t.n, "ZZZZZZ.CFG", 1), 0);
}

TEST_F(CdromLookup, WithoutTheMagLineTheFileIsIncorrect) {
    // FRESH.ZIP does exist in the directory named here and the level is 0, so the miss comes from
    // the absent MAGAZINE line alone. The message follows "Checking" without a dot: no directory
    // was tried.
    t.dir.write("BBS/CDROM.DAT", "TOPIC\r\nC:\\CD\\NEW\\ 0\r\n");
    EXPECT_EQ(find_file(t.n, "FRESH.ZIP", 1), 0);
    t.expect_output("Checking\r\nCDROM.DAT file incorrect.");
}

TEST_F(CdromLookup, WildcardsMatchEveryDirectoryTheCallerMaySee) {
    // A pattern has no single place in the alphabet, so all three bins are read, unlike the lookup
    // of one name. HIDDEN.ZIP is left out by its level and GAME.ZIP because it lies in an area.
    EXPECT_EQ(list_matching_files(t.n, "*.ZIP"), 4);
    EXPECT_EQ(t.dir.read("BBS/TEMP/w.tmp"),
              "C:\\CD\\NEW\\FRESH.ZIP FRESH.ZIP 5\r\n"
              "C:\\CD\\BINS\\DDDD\\APPLE.ZIP APPLE.ZIP 5\r\n"
              "C:\\CD\\BINS\\MMMM\\DOOM.ZIP DOOM.ZIP 4\r\n"
              "C:\\CD\\BINS\\ZZZA\\ZYX.ZIP ZYX.ZIP 3\r\n");
}

TEST(ListMatchingFiles, AreasInOrderWithoutPrivateListingsOrBadNames) {
    TestNode t;
    install_areas(t, test::three_areas(true));
    t.dir.write("FILES/A1/PRIVATE.BBS", "p");
    t.dir.write("FILES/A1/files.bbs", "UP.TXT 5 01-01-94 listed\r\n");
    t.dir.write("FILES/A1/UP.TXT", "12345");
    t.dir.write("FILES/A2/GAME.TXT", "12");
    // The lines of w.tmp separate path, name and size by blanks, so a name with a blank in it
    // could not be read back. It is skipped as not being a plain name.
    t.dir.write("FILES/A2/two words.txt", "12");
    t.dir.write("FILES/A3/LOCKED.TXT", "1");
    EXPECT_EQ(list_matching_files(t.n, "*.*"), 2);
    EXPECT_EQ(t.dir.read("BBS/TEMP/w.tmp"),
              "C:\\FILES\\A1\\UP.TXT UP.TXT 5\r\nC:\\FILES\\A2\\GAME.TXT GAME.TXT 2\r\n");
    EXPECT_EQ(list_matching_files(t.n, "..\\*.*"), 0);
    EXPECT_EQ(list_matching_files(t.n, "*.NONE"), 0);
}

// ---- listing entries --------------------------------------------------------------------

TEST(ListingEntryLine, SizeEndsInColumn21) {
    // In std::tm months count from 0 and years from 1900, so 5 and 94 mean June 1994. Noon keeps
    // the date clear of a shift by an hour, and -1 lets the library work out daylight saving time.
    const time32 jun_1994 = plat::make_time(std::tm{0, 0, 12, 5, 5, 94, 0, 0, -1});
    const time32 jan_2000 = plat::make_time(std::tm{0, 0, 12, 2, 0, 100, 0, 0, -1});
    struct Case {
        const char* name;
        int64_t size;
        time32 date;
        const char* desc;
        const char* line;
    };
    // The name takes 12 columns and the size is set right in the next 9, which makes 21. Nine
    // digits fill the field and touch a full name. The year is printed as years since 1900, so
    // 2000 appears as 100. The last description has 49 characters and is cut to 45.
    const Case cases[] = {
        {"foo.zip", 1234, jun_1994, "A tool", "FOO.ZIP          1234  06-05-94  A tool\r\n"},
        {"ABCDEFGH.TXT", 123456789, jan_2000, "Touching", "ABCDEFGH.TXT123456789  01-02-100  Touching\r\n"},
        {"ABCDEFGH.TXT", 12345678, jan_2000, "", "ABCDEFGH.TXT 12345678  01-02-100  \r\n"},
        {"A", 1, jun_1994, "0123456789012345678901234567890123456789012345678",
         "A                   1  06-05-94  012345678901234567890123456789012345678901234\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(listing_entry_line(c.name, c.size, c.date, c.desc), c.line);
    }
}

TEST(ListingFile, LinesEntriesAndTheirFields) {
    const std::string long_line(100, 'x');
    // The 100 character line is broken at the limit of 82 into pieces of 82 and 18, which makes
    // five lines out of four.
    const std::vector<std::string> lines = split_text_lines("-Heading\r\n\r\nFOO.ZIP 12 06-05-94 Desc here\r\n" + long_line, 82);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(heading_line(lines[0]));
    EXPECT_TRUE(empty_line(lines[1]));
    EXPECT_TRUE(entry_line(lines[2]));
    EXPECT_EQ(lines[3].size(), 82u);
    EXPECT_EQ(lines[4].size(), 18u);
    const ListingEntry e = parse_entry_line(lines[2]);
    EXPECT_EQ(e.name, "FOO.ZIP");
    EXPECT_EQ(e.size, 12);
    EXPECT_TRUE(e.has_date);
    // All three fields in one number: 6 * 10000 + 5 * 100 + 94 is 60594. The year stays as the
    // listing has it, without the century.
    EXPECT_EQ(e.month * 10000 + e.day * 100 + e.year, 60594);
    EXPECT_EQ(e.description, "Desc here");
}

// What a description keeps: printable characters (CP437 above 7Fh too), no
// control bytes, no ANSI sequence.
TEST(ListingFile, DescriptionTextDropsControlCodes) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    // A complete sequence goes as a whole, including one with a blank before its final letter (ESC
    // [1 q), and an unfinished one goes up to the end of the text. An ESC that starts no sequence
    // is dropped alone, so the blanks on both sides of it remain. A tab is removed, not turned
    // into a blank.
    const Case cases[] = {
        {"Plain text", "Plain text"},
        {"\x1b[2J\x1b[5mBlink\x1b[0m", "Blink"},
        {"Bell\x07\x07 and tab\there", "Bell and tabhere"},
        {"Caf\x82 \xb0\xb1\xb2", "Caf\x82 \xb0\xb1\xb2"},
        {"Del\x7f and \xff", "Del and "},
        {"\x1b[?25l\x1b[1;31;40mRed", "Red"},
        {"Lone \x1b escape", "Lone  escape"},
        {"Cut off \x1b[12", "Cut off "},
        {"\x1b[1 qCursor", "Cursor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(test::visible(c.typed));
        EXPECT_EQ(description_text(c.typed), c.kept);
    }
}

TEST(AddListingEntry, AppendsToFilesOrPrivateListingOfArea1) {
    TestNode t;
    install_areas(t);
    t.dir.write("FILES/A1/new.zip", std::string(2048, 'z'));
    t.dir.write("FILES/A1/files.bbs", "OLD.ZIP 1 01-01-94 no line end");
    add_listing_entry(t.n, "NEW.ZIP", "Brand new", false);
    add_listing_entry(t.n, "NEW.ZIP", "Kept aside", true);
    // The entry carries the file's own modification time, so the expected date is read from the
    // file and not taken from the clock.
    const std::tm tm = plat::local_tm(plat::file_mtime(t.dir.path("FILES/A1/new.zip")));
    char date[48];
    std::snprintf(date, sizeof date, "%.2d-%.2d-%d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year);
    // The name as the directory holds it, upper case; a line left without its
    // end is ended first.
    EXPECT_EQ(t.dir.read("FILES/A1/files.bbs"),
              "OLD.ZIP 1 01-01-94 no line end\r\nNEW.ZIP          2048  " + std::string(date) + "  Brand new\r\n");
    EXPECT_EQ(t.dir.read("FILES/A1/private.bbs"), "NEW.ZIP          2048  " + std::string(date) + "  Kept aside\r\n");
    add_listing_entry(t.n, "GONE.ZIP", "not there", false);  // no file, no line
    // Still the single line from before: 21 columns for name and size, 2 blanks, 9 for a date with
    // a three digit year, 2 blanks, 10 for the text and 2 for the line end make 46.
    EXPECT_EQ(t.dir.read("FILES/A1/private.bbs").size(), 46u);
}

// While another node writes the listing back whole (the SysOp's move, with
// the file held deny-write), an upload's entry waits for it instead of being
// lost.
TEST(AddListingEntry, WaitsForANodeThatRewritesTheListing) {
    TestNode t;
    install_areas(t);
    t.dir.write("FILES/A1/NEW.ZIP", "new");
    t.dir.write("FILES/A1/files.bbs", "OLD.ZIP 1 01-01-94 old\r\n");
    // The child reports through the pipe once it has tried to open the listing. Without that the
    // parent could append before the file is held, and the test would pass without any waiting.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        plat::File f;
        const bool held = plat::open_file(f, t.dir.path("FILES/A1/files.bbs"), plat::Access::read_write,
                                          plat::Share::deny_write) == plat::IoErr::ok;
        (void)!write(ready[1], held ? "1" : "0", 1);
        usleep(600 * 1000);
        // Leaving the process ends the hold on the file. _exit skips destructors and the test
        // framework's own shutdown, which belong to the parent.
        _exit(0);
    }
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, '1');
    plat::set_clock(nullptr);  // real retries while the other process holds it
    add_listing_entry(t.n, "NEW.ZIP", "Arrived meanwhile", false);
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_NE(t.dir.read("FILES/A1/files.bbs").find("  Arrived meanwhile\r\n"), std::string::npos);
    close(ready[0]);
    close(ready[1]);
}

// Several nodes list uploads in one files.bbs at once: every line stands
// whole, none is lost.
TEST(AddListingEntry, SeveralProcessesAppendWholeLines) {
    // Each process number is written as one digit and read back from one character of the name, so
    // kProcs must not go above 10.
    constexpr int kProcs = 6, kEach = 40;
    TestNode t;
    install_areas(t);
    // Sizes from 100 to 105 tie every line to its process, so a line mixed from two writers shows
    // up as a size that does not fit its name.
    for (int p = 0; p < kProcs; ++p) t.dir.write("FILES/A1/P" + std::to_string(p) + ".ZIP", std::string(100 + p, 'x'));
    std::vector<pid_t> kids;
    for (int p = 0; p < kProcs; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            plat::set_clock(nullptr);  // real retries between processes
            for (int i = 0; i < kEach; ++i)
                add_listing_entry(t.n, "P" + std::to_string(p) + ".ZIP", "upload " + std::to_string(i), false);
            _exit(0);
        }
        kids.push_back(pid);
    }
    for (pid_t k : kids) {
        int st = 0;
        waitpid(k, &st, 0);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }
    // The width of 200 is well above the length of an entry, so no line is broken for its length
    // and the count of 240 is that of the lines written.
    const std::vector<std::string> lines = split_text_lines(t.dir.read("FILES/A1/files.bbs"), 200);
    ASSERT_EQ(lines.size(), static_cast<size_t>(kProcs * kEach));
    std::vector<int> seen(kProcs, 0);
    for (const std::string& l : lines) {
        const ListingEntry e = parse_entry_line(l);
        ASSERT_EQ(e.name.size(), 6u) << l;
        const int p = e.name[1] - '0';
        ASSERT_TRUE(p >= 0 && p < kProcs) << l;
        EXPECT_EQ(e.size, 100 + p);
        // Each process appends its entries one after the other, so its numbers must appear in
        // rising order from 0 even when the processes interleave. A lost or doubled entry breaks
        // the sequence at that point.
        EXPECT_EQ(e.description, "upload " + std::to_string(seen[static_cast<size_t>(p)]++)) << l;
        EXPECT_EQ(l.substr(l.size() - 2), "\r\n");
    }
}

}  // namespace
}  // namespace qv
