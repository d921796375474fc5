// Upload tests and archives, with archivers and a virus scanner that are
// small shell scripts in the utilities directory.
#include <gtest/gtest.h>

#include <cstdio>

#include "node/core/node.h"
#include "node/files/archives.h"
#include "node/files/file_areas.h"
#include "tests/files/files_fixtures.h"
#include "tests/mouse/mouse_fixture.h"

namespace qv {
namespace {

using test::FilesCall;
using test::FilesNode;
using test::install_areas;
using test::install_tool;
using test::TestFiles;
using test::TestNode;

// Base fixture of the upload and archive tests. Googletest builds a new object for each test, and
// SetUp lays out the file areas with install_areas before the test body writes files into FILES/A1
// or FILES/A2. A derived fixture that overrides SetUp has to call this one first.
class UploadTest : public ::testing::Test {
protected:
    void SetUp() override { install_areas(t); }
    FilesNode f;
    // Refers into f, so it has to stay declared after it: members are initialized in the order of
    // their declaration.
    TestNode& t = f.t;
};

// The format number is 1 for .ZIP and 2 for .LZH, whatever the case of the name. It is 0 both for
// an extension without a tool set and for a name without any extension. The switches carry their
// own blanks on either side, so they can be joined directly to the words around them on a command
// line.
TEST(ToolSets, ByExtension) {
    EXPECT_EQ(tool_set_for("FOO.ZIP").format, 1);
    EXPECT_EQ(tool_set_for("foo.lzh").format, 2);
    EXPECT_EQ(std::string(tool_set_for("X.PAK").add_switch), " a ");
    EXPECT_EQ(std::string(tool_set_for("X.ZIP").list_switch), " -v ");
    EXPECT_EQ(tool_set_for("FOO.ARC").format, 0);
    EXPECT_EQ(tool_set_for("FOO").format, 0);
}

// FOO.ARC is no archive of a known format, whatever the testing level.
TEST_F(UploadTest, UnknownFormatIsRejectedAndMovedToTheTrashcan) {
    t.dir.write("FILES/A1/FOO.ARC", "arc");
    // test_upload gives 0 for a bad upload, 1 for one accepted under its own name and 2 for one
    // converted to another format.
    EXPECT_EQ(test_upload(t.n, "FOO.ARC"), 0);
    t.expect_output("\r\nTesting FOO.ARC, please wait.\r\nInvalid compression format: .ARC\r\n"
                    "\r\nUploaded file FOO.ARC is not in a valid compression format."
                    "\r\nFile FOO.ARC has been moved to Sysop area and Sysop has been notified.");
    EXPECT_FALSE(t.dir.exists("FILES/A1/FOO.ARC"));
    EXPECT_EQ(t.dir.read("BBS/TRASH/FOO.ARC"), "arc");
    // The log names the trashcan by its DOS path, while the test finds the same directory as
    // BBS/TRASH below its temporary directory.
    EXPECT_NE(t.dir.read("BBS/NODE.LOG").find("File FOO.ARC moved to C:\\BBS\\TRASH\\"), std::string::npos);
}

TEST_F(UploadTest, BadUploadIsDeletedWhenTheSysopSaysSo) {
    // 4 has a bad upload deleted where it would otherwise go to the trashcan. The other tests set
    // 1 for the integrity check and 2 for the virus scan. Neither is on here, so FOO.TXT is bad
    // for its extension alone.
    t.n.cfg.upload_flags = 4;
    t.dir.write("FILES/A1/FOO.TXT", "text");
    EXPECT_EQ(test_upload(t.n, "FOO.TXT"), 0);
    EXPECT_FALSE(t.dir.exists("FILES/A1/FOO.TXT"));
    EXPECT_FALSE(t.dir.exists("BBS/TRASH/FOO.TXT"));
    EXPECT_NE(t.output().find("\r\n\r\nFile FOO.TXT has been deleted."), std::string::npos);
}

TEST_F(UploadTest, ExceptedExtensionIsAcceptedUntested) {
    t.n.files.table[0].upload_restrictions = ur_compressed_except;
    t.dir.write("BBS/UPEXCEPT.DAT", ".GIF\r\n.JPG\r\n");
    t.dir.write("FILES/A1/FOO.GIF", "gif");
    t.dir.write("FILES/A1/FOO.TXT", "txt");
    t.n.cfg.upload_flags = 1;  // an integrity test would need a tool
    EXPECT_EQ(test_upload(t.n, "foo.gif"), 1);
    EXPECT_TRUE(t.dir.exists("FILES/A1/FOO.GIF"));
    EXPECT_EQ(test_upload(t.n, "FOO.TXT"), 0);
    // Without the E setting the list is not read.
    t.n.files.table[0].upload_restrictions = ur_compressed_only;
    t.dir.write("FILES/A1/BAR.GIF", "gif");
    EXPECT_EQ(test_upload(t.n, "BAR.GIF"), 0);
}

TEST_F(UploadTest, IntegrityCheck) {
    t.n.cfg.upload_flags = 1;
    // A tool script gets the whole command tail as one argument, and "set -- $1" splits it into
    // words at the blanks. A switch other than -t ends in status 5. Otherwise the status is that
    // of grep: 0 for GOOD.ZIP, which holds "good", and 1 for BAD.ZIP, which makes the check fail.
    install_tool(t, "PKUNZIP.EXE", "set -- $1\n[ \"$1\" = -t ] || exit 5\ngrep -q good \"$2\"\n");
    t.dir.write("FILES/A1/GOOD.ZIP", "good");
    t.dir.write("FILES/A1/BAD.ZIP", "bad");
    EXPECT_EQ(test_upload(t.n, "GOOD.ZIP"), 1);
    t.expect_output("\r\nTesting GOOD.ZIP, please wait.\r\nFile GOOD.ZIP passed compression integrity check.");
    EXPECT_EQ(test_upload(t.n, "BAD.ZIP"), 0);
    t.expect_output("\r\nTesting BAD.ZIP, please wait.\r\nFile BAD.ZIP failed compression integrity check."
                    "\r\nFile BAD.ZIP has been moved to Sysop area and Sysop has been notified.");
    EXPECT_TRUE(t.dir.exists("BBS/TRASH/BAD.ZIP"));
}

TEST_F(UploadTest, VirusScanOfTheUnpackedFiles) {
    t.n.cfg.upload_flags = 2;
    install_tool(t, "PKUNZIP.EXE", "set -- $1\ncp \"$1\" \"$2/UNPACKED.TXT\"\n");
    install_tool(t, "SCAN.EXE", "! grep -rq virus .\n");
    t.n.scanner_cmd = "SCAN.EXE /A *.*";
    t.dir.write("FILES/A1/CLEAN.ZIP", "clean");
    t.dir.write("FILES/A1/SICK.ZIP", "virus");
    EXPECT_EQ(test_upload(t.n, "CLEAN.ZIP"), 1);
    t.expect_output("\r\nTesting CLEAN.ZIP, please wait.\r\nPerforming virus scan on CLEAN.ZIP. Please wait. PASSED.\r\n");
    EXPECT_FALSE(t.dir.exists("BBS/TEMP/UNPACKED.TXT"));
    EXPECT_EQ(test_upload(t.n, "SICK.ZIP"), 0);
    EXPECT_NE(t.output().find(" FAILED.\r\n"), std::string::npos);
    EXPECT_NE(t.dir.read("BBS/NODE.LOG").find("File SICK.ZIP failed virus check"), std::string::npos);
}

// ---- what happens to uploads the tests do not pass ------------------------------

// The upload tests as the file layer runs them, with a scanner that looks
// for the word "virus" in what was unpacked into the work directory.
class UploadVerdict : public ::testing::Test {
protected:
    void SetUp() override {
        install_areas(t);
        install_tool(t, "PKUNZIP.EXE", "set -- $1\ncp \"$1\" \"$2/UNPACKED.TXT\"\n");
        install_tool(t, "SCAN.EXE", "! grep -rq virus .\n");
        t.n.scanner_cmd = "SCAN.EXE *.*";
    }
    std::string node_log() const { return t.dir.read("BBS/NODE.LOG"); }
    std::string error_log() const { return t.dir.read("COMMON/ERROR.LOG"); }
    FilesCall f;
    TestFiles& t = f.t;
};

// Only a scanner's verdict lets an upload through.  A setting that names no
// program (empty, a host path, a name too long), a program that cannot be
// started, or one ended by a signal gives none: the upload is not listed,
// it is kept in the SysOp's trashcan even where bad uploads are deleted,
// and ERROR.LOG says why.  A scanner that finds the file not clean is a
// failed scan, deleted as the SysOp asked.
TEST_F(UploadVerdict, ScannerWithoutAVerdictNeverPassesAnUpload) {
    t.n.cfg.upload_flags = 2 | 4;  // virus scan, delete bad uploads
    set_slot(t.n.board().virus_scanner, "");
    install_tool(t, "KILLED.EXE", "kill -9 $$\n");
    install_tool(t, "ERROR.EXE", "exit 2\n");
    t.dir.write("BBS/UTILS/NOTEXEC.EXE", "#!/bin/sh\nexit 0\n");  // not executable
    struct Case {
        const char* setting;
        const char* error;  // nullptr: the scanner gave its verdict
    };
    const Case cases[] = {
        {"", "Virus scanner args. \"\" names no program of the utilities directory."},
        {"/usr/bin/clamscan .", "Virus scanner args. \"/usr/bin/clamscan .\" names no program of the utilities directory."},
        {"VERYLONGNAME1.EXE x", "Virus scanner args. \"VERYLONGNAME1.EXE x\" names no program of the utilities directory."},
        {"MISSING.EXE *.*", "Virus scanner C:\\BBS\\UTILS\\MISSING.EXE could not be run."},
        {"NOTEXEC.EXE *.*", "Virus scanner C:\\BBS\\UTILS\\NOTEXEC.EXE could not be run."},
        {"KILLED.EXE *.*", "Virus scanner C:\\BBS\\UTILS\\KILLED.EXE ended by signal 9."},
        {"ERROR.EXE *.*", nullptr},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        const std::string name = "UP" + std::to_string(++i) + ".ZIP";
        t.n.scanner_cmd = c.setting;
        t.dir.write("FILES/A1/" + name, "clean contents");
        EXPECT_EQ(test_upload(t.n, name), 0);
        const std::string out = t.output();
        EXPECT_NE(out.find("\r\nPerforming virus scan on " + name + ". Please wait. FAILED.\r\n"), std::string::npos)
            << test::visible(out);
        EXPECT_FALSE(t.dir.exists("FILES/A1/" + name));
        EXPECT_FALSE(t.dir.exists("BBS/TEMP/UNPACKED.TXT"));
        if (c.error) {
            EXPECT_NE(error_log().find(c.error), std::string::npos) << error_log();
            EXPECT_NE(node_log().find("File " + name + " not scanned: the virus scanner could not be run"),
                      std::string::npos);
            EXPECT_NE(out.find("\r\nFile " + name + " has been moved to Sysop area and Sysop has been notified."),
                      std::string::npos);
            EXPECT_EQ(t.dir.read("BBS/TRASH/" + name), "clean contents");
        } else {
            EXPECT_NE(node_log().find("File " + name + " failed virus check"), std::string::npos);
            EXPECT_NE(out.find("\r\nFile " + name + " has been deleted."), std::string::npos);
            EXPECT_FALSE(t.dir.exists("BBS/TRASH/" + name));
        }
    }
}

// A rejected upload never lands on a file the trashcan holds: it gets a free
// name there (FOO~1.ARC, the stem cut to make room), and SYSTEM.LOG names
// it.  Where it cannot be moved at all it is deleted, and the caller and the
// log are told so.
TEST_F(UploadVerdict, RejectedUploadTakesAFreeNameInTheTrashcan) {
    t.dir.write("BBS/TRASH/FOO.ARC", "older");
    t.dir.write("BBS/TRASH/foo~1.arc", "older still");
    t.dir.write("FILES/A1/FOO.ARC", "newer");
    EXPECT_EQ(test_upload(t.n, "FOO.ARC"), 0);
    EXPECT_NE(t.output().find("\r\nFile FOO.ARC has been moved to Sysop area and Sysop has been notified."),
              std::string::npos);
    EXPECT_EQ(t.dir.read("BBS/TRASH/FOO.ARC"), "older");
    EXPECT_EQ(t.dir.read("BBS/TRASH/foo~1.arc"), "older still");
    EXPECT_EQ(t.dir.read("BBS/TRASH/FOO~2.ARC"), "newer");
    EXPECT_FALSE(t.dir.exists("FILES/A1/FOO.ARC"));
    EXPECT_NE(node_log().find("File FOO.ARC moved to C:\\BBS\\TRASH\\ as FOO~2.ARC\r\n"), std::string::npos)
        << node_log();

    t.dir.write("BBS/TRASH/LONGNAME.ARC", "older");
    t.dir.write("FILES/A1/LONGNAME.ARC", "newer");
    EXPECT_EQ(test_upload(t.n, "LONGNAME.ARC"), 0);
    EXPECT_EQ(t.dir.read("BBS/TRASH/LONGNA~1.ARC"), "newer");

    // A free name needs no other.
    t.dir.write("FILES/A1/NEW.ARC", "new");
    EXPECT_EQ(test_upload(t.n, "NEW.ARC"), 0);
    EXPECT_NE(node_log().find("File NEW.ARC moved to C:\\BBS\\TRASH\\\r\n"), std::string::npos);

    // A trashcan on a drive that is not there takes nothing.
    set_slot(t.n.cfg.trashcan_dir, "Q:\\TRASH\\");
    t.dir.write("FILES/A1/GONE.ARC", "gone");
    t.output();
    EXPECT_EQ(test_upload(t.n, "GONE.ARC"), 0);
    const std::string out = t.output();
    EXPECT_NE(out.find("\r\n\r\nFile GONE.ARC has been deleted."), std::string::npos) << test::visible(out);
    EXPECT_EQ(out.find("moved to Sysop area"), std::string::npos);
    EXPECT_FALSE(t.dir.exists("FILES/A1/GONE.ARC"));
    EXPECT_NE(node_log().find("File GONE.ARC has been deleted."), std::string::npos);
    EXPECT_EQ(node_log().find("File GONE.ARC moved"), std::string::npos);
}

// Area 1 set to N (no restrictions) takes files of any kind: a plain file
// needs no archiver, and with virus scanning it is scanned itself in the
// work directory.  Archives are tested as ever; C and E refuse plain files.
TEST_F(UploadVerdict, NoRestrictionsTakesAPlainFile) {
    install_tool(t, "PKUNZIP.EXE", "set -- $1\n[ \"$1\" = -t ] && exit 1\ncp \"$1\" \"$2/UNPACKED.TXT\"\n");
    struct Case {
        uint16_t restrictions;
        uint16_t level;
        const char* name;
        const char* contents;
        int result;
    };
    const Case cases[] = {
        {ur_none, 0, "PLAIN.BIN", "plain", 1},
        {ur_none, 1, "PLAIN.BIN", "plain", 1},
        {ur_none, 2, "PLAIN.BIN", "plain", 1},
        {ur_none, 2, "PLAIN.BIN", "a virus", 0},
        {ur_none, 2, "README", "plain", 1},
        {ur_none, 1, "BAD.ZIP", "damaged", 0},     // the integrity test fails
        {ur_compressed_only, 0, "PLAIN.BIN", "plain", 0},
        {ur_compressed_except, 0, "PLAIN.BIN", "plain", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.contents + " level " + std::to_string(c.level) + " restrictions " +
                     std::to_string(c.restrictions));
        t.n.files.table[0].upload_restrictions = c.restrictions;
        t.n.cfg.upload_flags = c.level;
        t.dir.write(std::string("FILES/A1/") + c.name, c.contents);
        EXPECT_EQ(test_upload(t.n, c.name), c.result);
        const std::string out = t.output();
        EXPECT_EQ(t.dir.exists(std::string("FILES/A1/") + c.name), c.result == 1);
        EXPECT_EQ(out.find(" is not in a valid compression format.") != std::string::npos,
                  c.restrictions != ur_none)
            << test::visible(out);
        if (c.restrictions == ur_none && c.level == 2) {
            EXPECT_NE(out.find("Performing virus scan on " + std::string(c.name)), std::string::npos);
        }
        EXPECT_FALSE(t.dir.exists(std::string("BBS/TEMP/") + c.name));
        (void)std::remove(t.dir.path(std::string("FILES/A1/") + c.name).c_str());
        (void)std::remove(t.dir.path(std::string("BBS/TRASH/") + c.name).c_str());
    }
}

// With .ZIP the default, FOO.LZH is unpacked, packed again as FOO.ZIP in
// area 1, and FOO.LZH is deleted.
TEST_F(UploadTest, ConvertedToTheDefaultFormat) {
    set_slot(t.n.cfg.default_archive, ".ZIP");
    // INSIDE.TXT has no directory here or in the PKZIP script, so both tools must run in the same
    // current directory for the contents to pass from one archive to the other. Each script ends
    // in status 5 on a wrong switch, which would make the conversion fail.
    install_tool(t, "LHARC.EXE", "set -- $1\n[ \"$1\" = e ] || exit 5\ncp \"$2\" INSIDE.TXT\n");
    install_tool(t, "PKZIP.EXE", "set -- $1\n[ \"$1\" = -a ] || exit 5\ncat INSIDE.TXT > \"$2\"\n");
    t.dir.write("FILES/A1/FOO.LZH", "lzh contents");
    EXPECT_EQ(test_upload(t.n, "FOO.LZH"), 2);
    // With a result of 2 the name the caller typed no longer exists; converted_name tells which
    // file took its place.
    EXPECT_EQ(t.n.files.converted_name, "FOO.ZIP");
    EXPECT_FALSE(t.dir.exists("FILES/A1/FOO.LZH"));
    EXPECT_EQ(t.dir.read("FILES/A1/FOO.ZIP"), "lzh contents");
    EXPECT_FALSE(t.dir.exists("BBS/TEMP/INSIDE.TXT"));
    t.expect_output("\r\nTesting FOO.LZH, please wait.\r\nThis BBS uses .ZIP as a default compression format."
                    "\r\nConverting FOO.LZH to default format.\r\nDecompressing FOO.LZH.  Please wait."
                    "\r\nCompressing FOO.ZIP. Please wait.");
    EXPECT_NE(t.dir.read("BBS/NODE.LOG").find("Converted  FOO.LZH to FOO.ZIP"), std::string::npos);
    // A conversion that fails makes a bad upload.
    install_tool(t, "LHARC.EXE", "exit 1\n");
    // LHARC now fails at once. The original is removed only after a conversion that worked, so
    // BAR.LZH is still there to be moved to the trashcan.
    t.dir.write("FILES/A1/BAR.LZH", "lzh");
    EXPECT_EQ(test_upload(t.n, "BAR.LZH"), 0);
    EXPECT_TRUE(t.dir.exists("BBS/TRASH/BAR.LZH"));
}

// The default format's archive of the same name already in area 1 is not
// packed into: the conversion fails and the upload is bad.
TEST_F(UploadTest, ConversionNeverPacksIntoAnExistingArchive) {
    set_slot(t.n.cfg.default_archive, ".ZIP");
    install_tool(t, "LHARC.EXE", "set -- $1\ncp \"$2\" INSIDE.TXT\n");
    // Appends, unlike the script of the test above, so that running it on the existing FOO.ZIP
    // would leave that file's text followed by "lzh contents".
    install_tool(t, "PKZIP.EXE", "set -- $1\ncat INSIDE.TXT >> \"$2\"\n");
    t.dir.write("FILES/A1/FOO.ZIP", "someone else's");
    t.dir.write("FILES/A1/FOO.LZH", "lzh contents");
    EXPECT_EQ(test_upload(t.n, "FOO.LZH"), 0);
    EXPECT_EQ(t.dir.read("FILES/A1/FOO.ZIP"), "someone else's");
    EXPECT_TRUE(t.dir.exists("BBS/TRASH/FOO.LZH"));
    // The unpacked files are cleared from the work directory on this failing path too.
    EXPECT_FALSE(t.dir.exists("BBS/TEMP/INSIDE.TXT"));
    EXPECT_NE(t.dir.read("COMMON/ERROR.LOG").find("compressing FOO.LZH"), std::string::npos);
    // The caller has already been told of the packing when it is refused, so this text in the
    // output does not mean that the tool ran.
    EXPECT_NE(t.output().find("\r\nCompressing FOO.ZIP. Please wait."), std::string::npos);
}

// The work directory keeps its trailing separator where the command line
// gives it whole (unpacking a .PAK upload), and loses it only where the
// ZIP tool's line says so.
TEST_F(UploadTest, WorkDirectoryOnTheToolsCommandLines) {
    t.n.cfg.upload_flags = 2;
    const std::string args = t.dir.path("args.txt");
    // Records $1 unsplit, so that leading and trailing blanks and the separator can be compared
    // exactly. Both tools append to the same file, one line each, in the order of the uploads.
    // They unpack nothing, and the scanner's status 0 lets both files pass.
    install_tool(t, "PAK.EXE", "printf '%s\\n' \"$1\" >> " + args + "\n");
    install_tool(t, "PKUNZIP.EXE", "printf '%s\\n' \"$1\" >> " + args + "\n");
    install_tool(t, "SCAN.EXE", "exit 0\n");
    t.n.scanner_cmd = "SCAN.EXE *.*";
    t.dir.write("FILES/A1/FOO.PAK", "pak");
    t.dir.write("FILES/A1/FOO.ZIP", "zip");
    EXPECT_EQ(test_upload(t.n, "FOO.PAK"), 1);
    EXPECT_EQ(test_upload(t.n, "FOO.ZIP"), 1);
    const std::string work = t.n.paths.resolve("C:\\BBS\\TEMP\\");
    // The expected ZIP line below cuts the last character off this path, which is right only if
    // that character is the separator. With /t/TEMP/ the PAK line ends in /t/TEMP/ and the ZIP
    // line in /t/TEMP.
    ASSERT_EQ(work.back(), '/');
    EXPECT_EQ(t.dir.read("args.txt"),
              " e FOO.PAK " + work + "\n" + "FOO.ZIP " + work.substr(0, work.size() - 1) + "\n");
}

// ---- the caller's archive of extracted files --------------------------------------

TEST_F(UploadTest, ExtractedArchiveHasOneMarkedEntryUpdatedInPlace) {
    // The archive takes the first word of the caller's name: JOHN DOE gets JOHN.ZIP.
    set_slot(t.n.call.user.name, "JOHN DOE");
    load_file_areas(t.n, 1);
    add_extracted_entry(t.n);  // no archive yet
    EXPECT_TRUE(t.n.files.marked.empty());
    t.dir.write("BBS/TEMP/JOHN.ZIP", std::string(1234, 'j'));
    add_extracted_entry(t.n);
    ASSERT_EQ(t.n.files.marked.size(), 1u);
    const std::string line(slot_text(t.n.files.marked[0].line));
    // The name is padded to 12 columns, the length of a full 8.3 name: 8 characters and 4 blanks
    // here.
    EXPECT_EQ(line.substr(0, 12), "JOHN.ZIP    ");
    EXPECT_EQ(line.find("  Extracted files"), 31u);  // size and date end in column 31
    EXPECT_NE(line.find(" 1234  "), std::string::npos);
    // The description with its two blanks is 17 characters and the line end 2, so these 19 close a
    // line of 50 that has the description at offset 31.
    EXPECT_EQ(line.substr(line.size() - 19), "  Extracted files\r\n");
    EXPECT_EQ(t.n.files.marked[0].area, kExtractArea);
    // The archive grows between two calls. The second call must rewrite the size in the entry
    // already marked, since another entry would list the same file twice.
    t.dir.write("BBS/TEMP/JOHN.ZIP", std::string(99999, 'j'));
    add_extracted_entry(t.n);
    ASSERT_EQ(t.n.files.marked.size(), 1u);
    EXPECT_NE(std::string(slot_text(t.n.files.marked[0].line)).find("99999"), std::string::npos);
    drop_work_archive(t.n);
    EXPECT_FALSE(t.dir.exists("BBS/TEMP/JOHN.ZIP"));
}

// View, extract into the caller's archive, and read a member.
TEST_F(UploadTest, ViewExtractAndRead) {
    set_slot(t.n.call.user.name, "JOHN DOE");
    load_file_areas(t.n, 1);
    // With hot keys one letter answers the menu, so "r" and "e" are typed without Enter below,
    // while file names still end in one.
    t.n.call.user.flags = uf_hotkeys;
    t.dir.write("FILES/A2/PACK.ZIP", "pack");
    // One script serves both uses of PKZIP. With -v it prints a listing whose first line is a
    // banner; otherwise it appends the file $3 to the archive $2, whose name comes without its
    // extension. The doubled percent sign is for the shell's printf and prints one.
    install_tool(t, "PKZIP.EXE",
                 "set -- $1\n"
                 "if [ \"$1\" = -v ]; then\n"
                 "  printf 'PKZIP listing\\r\\n Length  Method   Size  Ratio   Date    Time   CRC-32  Attr  Name\\r\\n'\n"
                 "  printf ' ------  ------   ----  -----   ----    ----   ------  ----  ----\\r\\n'\n"
                 "  printf '    120  Stored    120   0%%  01-05-94  12:00  1234abcd  --w-  README.TXT\\r\\n'\n"
                 "  exit 0\nfi\n"
                 "cat \"$3\" >> \"$2.ZIP\"\n");
    install_tool(t, "PKUNZIP.EXE", "set -- $1\nprintf 'read me' > \"$2/$3\"\n");
    int64_t at = t.clock.now_ms();
    // One key or line per second of the test clock: the archive's name, reading a member, a key to
    // go on after its text, extracting the same member, and Enter to quit.
    for (const char* k : {"pack.zip\r", "r", "readme.txt\r", "x", "e", "readme.txt\r", "\r"}) t.type_at(at += 1000, k);
    view_archive(t.n, {});
    const std::string out = t.output();
    EXPECT_NE(out.find("Compressed file to View: (Enter)=none? PACK.ZIP\r\r\n\r\nSearching for PACK.ZIP..\r"
                       "\033[KProcessing File - PACK.ZIP\r"),
              std::string::npos)
        << test::visible(out);
    // The contents begin at the column header; the tool's banner "PKZIP listing" is left out.
    EXPECT_NE(out.find("\rContents of PACK.ZIP\r\n Length  Method   Size  Ratio   Date    Time   CRC-32  Attr  Name"
                       "\r\n ------  ------   ----  -----   ----    ----   ------  ----  ----"
                       "\r\n    120  Stored    120   0%  01-05-94  12:00  1234abcd  --w-  README.TXT"
                       "\r\n (E)xtract, (R)ead, (H)elp, (Q)uit, (A)gain, (Enter)=quit? "),
              std::string::npos)
        << test::visible(out);
    EXPECT_NE(out.find("\r\n Compressed file to Read: README.TXT\r\r\n\r\nExtracting README.TXT \fread me"), std::string::npos);
    EXPECT_NE(out.find("\r\nAdding README.TXT to JOHN.ZIP"), std::string::npos);
    EXPECT_EQ(t.dir.read("BBS/TEMP/JOHN.ZIP"), "read me");
    // The member's file is removed after each use. If reading left it behind, the extraction that
    // follows would be refused, as a name already in the work directory is not extracted.
    EXPECT_FALSE(t.dir.exists("BBS/TEMP/README.TXT"));
    EXPECT_FALSE(t.dir.exists("BBS/TEMP/templist.tmp"));
    ASSERT_EQ(t.n.files.marked.size(), 1u);
    EXPECT_EQ(t.n.files.marked[0].area, kExtractArea);
}

// The contents as an ANSI color caller gets them: the header line in color
// 15, the ruler under it in 13, the members in 11; the mouse caller's prompt
// has buttons, whose clicks stand for the keys.
class ArchiveContents : public UploadTest {
protected:
    // The base SetUp comes first because it installs the areas that load_file_areas then loads.
    void SetUp() override {
        UploadTest::SetUp();
        set_slot(t.n.call.user.name, "JOHN DOE");
        load_file_areas(t.n, 1);
        t.n.call.user.flags = uf_ansi_color | uf_hotkeys | uf_more;
        t.n.call.graphics = gfx_ansi_color;
        t.dir.write("FILES/A2/PACK.ZIP", "pack");
        // Prints the same listing whatever its arguments, with bare line feeds; the caller is
        // still expected to get CR LF.
        install_tool(t, "PKZIP.EXE",
                     "printf 'PKZIP listing\\n Length  Name\\n ------  ----\\n    120  README.TXT\\n'\n");
    }
    // Queues the keys one second apart from the present time of the test clock. Call it before
    // view_archive, which reads them while it runs.
    void keys(std::initializer_list<std::string_view> each) {
        int64_t at = t.clock.now_ms();
        for (std::string_view k : each) t.type_at(at += 1000, k);
    }
};

TEST_F(ArchiveContents, ColorsOfTheHeaderRulerAndMembers) {
    keys({"\r"});
    view_archive(t.n, "PACK.ZIP");
    const std::string out = t.output();
    // Colors from 8 up are sent as bold plus the color less 8, in ANSI's order: 15 becomes 1;37,
    // 13 becomes 1;35, and 11, cyan in DOS order, becomes 1;36. The prompt needs only 33;40, as
    // bold is still on from the members.
    EXPECT_NE(out.find("\033[1;37;40m\rContents of PACK.ZIP\r\n Length  Name\r\n\033[0;37;40m"
                       "\033[1;35;40m ------  ----\r\n\033[0;37;40m\033[1;36;40m    120  README.TXT\r\n"
                       "\033[33;40m (E)xtract, (R)ead, (H)elp, (Q)uit, (A)gain, (Enter)=quit? \033[0;37;40m"),
              std::string::npos)
        << test::visible(out);
}

TEST_F(ArchiveContents, MousePromptsHaveButtons) {
    t.n.call.mouse_mode = 1;
    t.n.call.user.screen_lines = 10;  // nine members a page
    std::string members;
    for (int i = 0; i < 12; ++i) members += "printf '    120  FILE" + std::to_string(i) + ".TXT\\n'\n";
    install_tool(t, "PKZIP.EXE", "printf ' Length  Name\\n ------  ----\\n'\n" + members);
    // Twelve members make two pages, FILE0 to FILE8 and FILE9 to FILE11. The blank answers [ More
    // ] and "q" ends at the last prompt.
    keys({" ", "q"});
    view_archive(t.n, "PACK.ZIP");
    const std::string out = t.output();
    const std::string buttons = "     [ Extract ]     [ Read ]     [ Help ]     [ Quit ]     ";
    EXPECT_NE(out.find("FILE8.TXT\r\n\033[33;40m" + buttons + "[ More ]\r\033[0;37;40m\r    120  FILE9.TXT"),
              std::string::npos)
        << test::visible(out);
    // The color was reset to 0;37;40 after the first page, so this prompt has to turn bold on
    // again, where the one above could do without the 1.
    EXPECT_NE(out.find("FILE11.TXT\r\n\033[1;33;40m" + buttons + "[ Relist ]\r\033[0;37;40m\r"), std::string::npos)
        << test::visible(out);
    EXPECT_FALSE(t.dir.exists("BBS/TEMP/templist.tmp"));
}

TEST_F(ArchiveContents, MouseClicksStandForTheKeys) {
    t.n.call.mouse_mode = 1;
    // [ Relist ] starts again from the top, [ Quit ] ends.
    keys({test::left(65, 24), test::left(50, 24)});
    view_archive(t.n, "PACK.ZIP");
    const std::string out = t.output();
    const size_t first = out.find("Contents of PACK.ZIP");
    ASSERT_NE(first, std::string::npos) << test::visible(out);
    const size_t again = out.find("Contents of PACK.ZIP", first + 1);
    ASSERT_NE(again, std::string::npos) << test::visible(out);
    EXPECT_EQ(out.find("Contents of PACK.ZIP", again + 1), std::string::npos) << test::visible(out);
    EXPECT_EQ(out.substr(out.size() - 8), "\r\033[2J\033[H");
}

// The LHARC and PAK lines of an extraction name the work directory with its
// trailing separator (PAK runs it together with the member).
TEST_F(UploadTest, ExtractCommandLinesByFormat) {
    set_slot(t.n.call.user.name, "JOHN DOE");
    load_file_areas(t.n, 1);
    t.n.call.user.flags = uf_hotkeys;
    const std::string args = t.dir.path("args.txt");
    const std::string work = t.n.paths.resolve("C:\\BBS\\TEMP\\");
    // For "l" the script prints a short listing so that the menu appears; any other command is
    // recorded. "$*" joins the words with single blanks, so this test checks the words and not the
    // spacing. LHARC gets four, with the directory and member apart, and PAK three, with
    // README.TXT run on to the directory's separator.
    for (const char* tool : {"LHARC.EXE", "PAK.EXE"}) {
        install_tool(t, tool,
                     "set -- $1\nif [ \"$1\" = l ]; then printf '  Name  Original\\n----\\nREADME.TXT 1\\n'; exit 0; fi\n"
                     "set -- $*\nprintf '%s\\n' \"$*\" >> " + args + "\n");
    }
    t.dir.write("FILES/A2/PACK.LZH", "lzh");
    t.dir.write("FILES/A2/PACK.PAK", "pak");
    int64_t at = t.clock.now_ms();
    // The time runs on over both views, so the keys for PACK.PAK come later than those for
    // PACK.LZH.
    for (const char* k : {"r", "readme.txt\r", "q"}) t.type_at(at += 1000, k);
    view_archive(t.n, "PACK.LZH");
    for (const char* k : {"r", "readme.txt\r", "q"}) t.type_at(at += 1000, k);
    view_archive(t.n, "PACK.PAK");
    EXPECT_EQ(t.dir.read("args.txt"), "e " + t.dir.path("FILES/A2/PACK.LZH") + " " + work + " README.TXT\n" +
                                          "e " + t.dir.path("FILES/A2/PACK.PAK") + " " + work + "README.TXT\n");
}

// A member whose name is already in the work directory is not extracted, and
// names with paths are not passed to the tool.
TEST_F(UploadTest, ExtractNothingOverAnExistingFileOrOutsideTheWorkDirectory) {
    set_slot(t.n.call.user.name, "JOHN DOE");
    load_file_areas(t.n, 1);
    t.n.call.user.flags = uf_hotkeys;
    t.dir.write("FILES/A2/PACK.ZIP", "pack");
    install_tool(t, "PKZIP.EXE", "printf ' Length\\r\\n ----\\r\\n'\n");
    // Any run leaves ran.log in the work directory, even one given a path that leads elsewhere, so
    // its absence at the end covers both refused names.
    install_tool(t, "PKUNZIP.EXE", "set -- $1\nprintf 'new' > \"$2/$3\"\necho ran >> \"$2/ran.log\"\n");
    int64_t at = t.clock.now_ms();
    // Each refused name is followed by "x", a key to go on, before the next menu choice; the last
    // Enter quits.
    for (const char* k : {"pack.zip\r", "r", "keep.txt\r", "x", "r", "..\\x.txt\r", "x", "\r"}) t.type_at(at += 1000, k);
    // Written after the keys are queued but before view_archive reads them, so the file is there
    // in time. The name typed in lower case has to be matched with this upper-case one.
    t.dir.write("BBS/TEMP/KEEP.TXT", "old");
    view_archive(t.n, {});
    EXPECT_EQ(t.dir.read("BBS/TEMP/KEEP.TXT"), "old");
    EXPECT_FALSE(t.dir.exists("BBS/TEMP/ran.log"));
}

}  // namespace
}  // namespace qv
