// The driver's command line, lrzsz's messages and the names received files
// may keep.
#include <gtest/gtest.h>

#include "xfer/command.h"
#include "xfer/dos_name.h"
#include "xfer/report.h"
#include "xfer/xfer_log.h"

namespace qv::xfer {
namespace {

// Feeds literal text to the driver's parts and compares what comes back; no program is started.
// parse_command fills a Command from a line, and lrzsz_argv and block_length work from that
// Command. dos_name_for turns a caller's file name into the name to store, Report collects files
// and notes from lrzsz's output, and log_line writes a finished transfer as one line. The tests
// share no state, and tables give most rows as input beside the expected result.
TEST(Command, TheLinesOfTheRecordsAreTakenApart) {
    struct Case {
        const char* line;
        const char* program;
        bool sending;
        const char* list;
        const char* file;
        std::vector<std::string> options;
    };
    // The words port and speed may come in either order or be absent. A path keeps its spaces: in
    // the sx row everything after -k is one file, "/mnt/my bbs/files/A FILE.ZIP".
    const Case kCases[] = {
        {"port 1  speed 19200 sz @/bbs/node1/protocol/DNLIST.TXT", "sz", true, "/bbs/node1/protocol/DNLIST.TXT", "", {}},
        {"port 2  speed 9600 rz", "rz", false, "", "", {}},
        {"port 1  speed 9600 rz FOO.ZIP", "rz", false, "", "", {}},  // a batch takes its names from the caller
        {"speed 2400 port 3  sx -k /mnt/my bbs/files/A FILE.ZIP", "sx", true, "", "/mnt/my bbs/files/A FILE.ZIP", {"-k"}},
        {"port 1  speed 9600 rx -c UP.ZIP", "rx", false, "", "UP.ZIP", {"-c"}},
        {"sb @list.txt", "sb", true, "list.txt", "", {}},
        {"sz -8 @l", "sz", true, "l", "", {"-8"}},
        {"rb", "rb", false, "", "", {}},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.line);
        // Fresh for each row, so that options or a file left by one line cannot pass for the next
        // one's.
        Command c;
        std::string why;
        ASSERT_TRUE(parse_command(k.line, c, why)) << why;
        EXPECT_EQ(c.program, k.program);
        EXPECT_EQ(c.sending, k.sending);
        EXPECT_EQ(c.list_file, k.list);
        EXPECT_EQ(c.file, k.file);
        EXPECT_EQ(c.options, k.options);
    }
}

TEST(Command, WhatCannotRunIsRefusedWithTheReason) {
    struct Case {
        const char* line;
        const char* reason;
    };
    // Options are checked per program: -c is good for rx above but refused for sz, and "sb -k"
    // still lacks a file although an option is there.
    const Case kCases[] = {
        {"", "no program"},
        {"port 1  speed 9600 dsz sz", "unknown program dsz"},
        {"port x sz a", "port needs a number"},
        {"sz", "sz needs a file or @list"},
        {"sb -k", "sb needs a file or @list"},
        {"rx -c", "rx needs the name"},
        {"rz -y", "option -y is not for rz"},
        {"sz -c a", "option -c is not for sz"},
        {"sz @", "@ names no list"},
        {"rz @list", "rz takes no list"},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.line);
        Command c;
        std::string why;
        EXPECT_FALSE(parse_command(k.line, c, why));
        // A fragment of the message is enough, so the words around it may change.
        EXPECT_NE(why.find(k.reason), std::string::npos) << why;
    }
}

TEST(Command, LrzszGetsItsArgumentsApartAndReceivesRestricted) {
    Command c;
    std::string why;
    ASSERT_TRUE(parse_command("sx -k /files/-a.zip", c, why)) << why;
    // After "--" every argument is a file, whatever it starts with.
    EXPECT_EQ(lrzsz_argv(c, {c.file, "-b.zip"}), (std::vector<std::string>{"sx", "-v", "-k", "--", "/files/-a.zip", "-b.zip"}));
    // The same Command is filled again: the -k of the sx line must be gone, or it would show up in
    // the rz arguments below.
    ASSERT_TRUE(parse_command("rz", c, why));
    EXPECT_EQ(lrzsz_argv(c, {}), (std::vector<std::string>{"rz", "-v", "-R", "--"}));
    EXPECT_EQ(block_length(c), 1024);
    ASSERT_TRUE(parse_command("sx a", c, why));
    EXPECT_EQ(block_length(c), 128);
    // Blank lines and spaces at the ends of a line go, a space inside a path stays, and the last
    // path needs no line end.
    EXPECT_EQ(list_paths("/a/B.ZIP\r\n\r\n  /c d/E.ZIP \r\n/f"), (std::vector<std::string>{"/a/B.ZIP", "/c d/E.ZIP", "/f"}));
}

TEST(DosName, ReceivedNamesKeepOrGetA83Name) {
    struct Case {
        const char* received;
        const char* kept;  // "" refused
    };
    // The last dot parts name from extension, so "a.b.c" gives A_B.C; then eight and three
    // characters are kept, as in AVERYLON.ARC. Nothing before that dot, as in ".hidden", means
    // refusal.
    const Case kCases[] = {
        {"foo.zip", "FOO.ZIP"},
        {"FOO.ZIP", "FOO.ZIP"},
        {"odd name.zip", "ODD_NAME.ZIP"},
        {"averylongname.archive", "AVERYLON.ARC"},
        {"a.b.c", "A_B.C"},
        {"-rf.zip", "_RF.ZIP"},
        {"dir/sub/x.lzh", "X.LZH"},
        {"ta;b|le$.zip", "TA_B_LE_.ZIP"},
        {".hidden", ""},
        {"", ""},
        {"..", "_"},  // only substitutes: a name all the same, harmless
        {"noext", "NOEXT"},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.received);
        EXPECT_EQ(dos_name_for(k.received), k.kept);
    }
    // dos_8_3 judges a name as it stands and repairs nothing, unlike dos_name_for.
    EXPECT_TRUE(dos_8_3("A.ZIP"));
    EXPECT_FALSE(dos_8_3("ABCDEFGHI.ZIP"));
    EXPECT_FALSE(dos_8_3("A.ZIPX"));
    EXPECT_FALSE(dos_8_3("A B.ZIP"));
    EXPECT_TRUE(same_dos_name("good.zip", "GOOD.ZIP"));
    EXPECT_FALSE(same_dos_name("good.zip", "GOOD.ZI"));
}

TEST(Report, FilesStartSkipAndRetryAsLrzszTellsIt) {
    Report r;
    // The second argument is the time in ms at which the text arrived; ended_ms is taken from it.
    r.feed("rz waiting to receive.\r                \rReceiving: a.bin\n", 10);
    // Both retries count for a.bin, the file under way. "Receiving: b" has no line end yet, so
    // a.bin ends at 30, not 20.
    r.feed("Retry 0: TIMEOUT\r\nRetry 1: Bad CRC\n\rReceiving: b", 20);
    r.feed("ig.bin\nBytes received:  1024/ 2048\r", 30);
    r.feed("file exists, skipped: c.txt\nSkipped\n", 40);
    r.feed("Sending s/d.bin, 12 blocks: Give your local XMODEM receive command now.\r\n", 50);
    // "skipped: s/d.bin" marks the file already started instead of adding one, while the file that
    // cannot be opened gets an entry of its own.
    r.feed("sz: skipped: s/d.bin\nsz: cannot open /x/e.bin: No such file or directory\nTransfer incomplete", 60);
    // "Transfer incomplete" came without a line end; finish() takes such a rest as a line.
    r.finish(70);
    const std::vector<ReportedFile>& f = r.files();
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[0].name, "a.bin");
    EXPECT_EQ(f[0].errors, 2);
    EXPECT_EQ(f[0].ended_ms, 30);  // a line counts when it is whole
    EXPECT_EQ(f[1].name, "big.bin");  // a line split between two reads is one line
    EXPECT_FALSE(f[1].skipped);
    EXPECT_EQ(f[1].ended_ms, 40);
    EXPECT_EQ(f[2].name, "c.txt");
    EXPECT_TRUE(f[2].skipped);
    EXPECT_EQ(f[3].name, "s/d.bin");
    EXPECT_TRUE(f[3].skipped);  // refused by the other side after it started
    EXPECT_EQ(f[4].name, "/x/e.bin");
    EXPECT_TRUE(f[4].skipped);
    ASSERT_FALSE(r.notes().empty());
    EXPECT_EQ(r.notes().back(), "Transfer incomplete");
}

TEST(Report, YmodemsEmptyLastHeaderIsNoFile) {
    Report r;
    // YMODEM closes a batch with a header that has no name, which shows here as "Sending: " with
    // nothing after it.
    r.feed("Sending: a\n\rSending: b\n\rSending: \n\r\nTransfer complete\n", 5);
    r.finish(9);
    ASSERT_EQ(r.files().size(), 2u);
    EXPECT_EQ(r.files()[1].ended_ms, 5);
}

TEST(TransferLog, LinesHaveTheFieldsTheNodeReads) {
    // The bps field is ten times the cps: 104857 * 10 = 1048570.
    EXPECT_EQ(log_line({'R', 1048576, 104857, 2, 1024, "FOO.ZIP"}),
              "R 1048576 1048570 bps 104857 cps 2 errors 0 1024 FOO.ZIP -1\r\n");
    // No elapsed time counts like one millisecond, which avoids a division by zero: 1000 bytes
    // give 1000000 cps.
    EXPECT_EQ(rate_cps(1000, 0), 1000000);
    EXPECT_EQ(rate_cps(1000, 2000), 500);
}

}  // namespace
}  // namespace qv::xfer
