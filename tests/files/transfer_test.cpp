// Downloads and uploads: the driver's command line and log, the ratios and
// allowances, and whole transfers through a protocol driver that is a small
// shell script on a pseudo-terminal relayed to the caller's line.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "formats/security.h"
#include "formats/text.h"
#include "node/core/node.h"
#include "node/files/dszlog.h"
#include "node/files/file_areas.h"
#include "node/files/listing.h"
#include "node/files/transfer.h"
#include "node/users/limits.h"
#include "tests/files/files_fixtures.h"

namespace qv {
namespace {

using test::FilesNode;
using test::install_areas;
using test::install_driver;
using test::install_protocol;
using test::log_on;
using test::protocol;
using test::TestNode;

// ---- the command line ---------------------------------------------------------------

TEST(ExpandCommand, DollarCodes) {
    TestNode t;
    install_protocol(t, protocol('Z', "Zmodem", 10, ""));
    // The index counts from zero, so the cases below expect $1 to print 2 for index 1.
    t.n.port.port_index = 1;  // COM2
    t.n.call.baud = 14400;
    // $3 expands to the host's path of the batch list with "@" in front, so the expected text is
    // built from the test's own directory.
    const std::string list = t.dir.path("BBS/PROTOCOL/DLIST.LST");
    struct Case {
        const char* cmd;
        const char* file;
        std::string out;
    };
    // $1 leaves a space behind it and $2 does not, which is why the first case has two spaces
    // before "send". $3 and $4 end the expansion: what follows them in the command is dropped. A
    // "$" that leads no known code stays as written, also at the very end, and an empty command
    // gives an empty line.
    const Case cases[] = {
        {"xfer port $1 send $4", "/f/GAME.ZIP", "xfer port 2  send /f/GAME.ZIP"},
        {"-b$2 $1", "", "-b14400 2 "},
        {"sz $3 -y -q", "", "sz @" + list},
        {"sz $4 ignored $1", "/f/X", "sz /f/X"},
        {"cost $$5 $", "", "cost $$5 $"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cmd);
        EXPECT_EQ(expand_command(t.n, c.cmd, c.file), c.out);
    }
    // The command line is read to 119 characters.
    const std::string long_cmd = std::string(130, 'a') + "$4";
    // The cut comes before the expansion. The "$4" stands behind 130 letters, so it is gone before
    // any code is looked for and the file name never appears.
    EXPECT_EQ(expand_command(t.n, long_cmd, "F"), std::string(119, 'a'));
}

// ---- the transfer log -------------------------------------------------------------------

TEST(TransferLog, LinesTakenApart) {
    TransferLogEntry e;
    // A whole line in the log's field order: code, bytes, speed, its word, characters a second,
    // its word, errors, its word, flow stops, block length, file name, serial number. The checks
    // below follow the same order, so a field read one place off shows up at once.
    ASSERT_TRUE(parse_transfer_log_line("Z  48213 14400 bps 1421 cps   0 errors    12 1024 C:\\FILES\\A2\\GAME.ZIP 42", e));
    EXPECT_EQ(e.transfer_code, 'Z');
    EXPECT_EQ(int{e.bytes}, 48213);
    EXPECT_EQ(unsigned{e.bps}, 14400u);
    EXPECT_EQ(std::string(slot_text(e.bps_word)), "bps");
    EXPECT_EQ(unsigned{e.cps}, 1421u);
    EXPECT_EQ(std::string(slot_text(e.cps_word)), "cps");
    EXPECT_EQ(int{e.errors}, 0);
    EXPECT_EQ(std::string(slot_text(e.errors_word)), "errors");
    EXPECT_EQ(int{e.flow_stops}, 12);
    EXPECT_EQ(int{e.block_length}, 1024);
    EXPECT_EQ(std::string(slot_text(e.file_name)), "C:\\FILES\\A2\\GAME.ZIP");
    EXPECT_EQ(int{e.serial_number}, 42);
    // The base name is what follows the last separator of either kind, or a drive colon: the cases
    // below add "/host/dir/up.zip", which gives "up.zip", and "D:X.ZIP", which gives "X.ZIP".
    EXPECT_EQ(logged_base_name(e), "GAME.ZIP");

    struct Case {
        const char* line;
        bool ok;
        const char* base;
        int32_t bytes;
        unsigned bps;
    };
    // Numbers that do not fit are held at the nearest limit of their field instead of wrapping or
    // failing the line: 115200 becomes 65535, -500 becomes 0 and 99999999999 becomes INT32_MAX.
    // The serial number may be missing, but a line that ends before the file name is refused.
    const Case cases[] = {
        {"E 100 2400 bps 240 cps 3 errors 0 128 /host/dir/up.zip -1", true, "up.zip", 100, 2400},
        {"L 5 115200 bps 99999 cps 0 errors 0 1024 F.ZIP", true, "F.ZIP", 5, 65535},  // held to 16 bits
        {"Z -500 2400 bps 240 cps 0 errors 0 1024 F.ZIP 1", true, "F.ZIP", 0, 2400},   // no negative credit
        {"Z 99999999999 2400 bps 240 cps 0 errors 0 1024 F.ZIP 1", true, "F.ZIP", INT32_MAX, 2400},
        {"Z 100 2400 bps 240 cps 0 errors 0 1024", false, "", 0, 0},
        {"", false, "", 0, 0},
        {"Z 1 2 verylongwordhere 3 cps 0 errors 0 1024 D:X.ZIP", true, "X.ZIP", 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TransferLogEntry f;
        ASSERT_EQ(parse_transfer_log_line(c.line, f), c.ok);
        // The columns after "ok" mean nothing for a refused line, so the entry is not looked at.
        if (!c.ok) continue;
        EXPECT_EQ(logged_base_name(f), c.base);
        EXPECT_EQ(int32_t{f.bytes}, c.bytes);
        EXPECT_EQ(unsigned{f.bps}, c.bps);
        // The word after the speed is cut to three characters. In the last case "verylongwordhere"
        // must neither spill into its neighbours nor shift the fields, so the file name is still
        // read as X.ZIP.
        EXPECT_EQ(slot_text(f.bps_word).size() <= 3, true);
    }
    // A line that cannot be read is skipped without ending the log, and both CR LF and bare LF end
    // a line, so "broken" leaves the two good entries in their order.
    const std::vector<TransferLogEntry> all =
        parse_transfer_log("Z 1 2400 bps 240 cps 0 errors 0 1024 A.ZIP 1\r\nbroken\r\n"
                           "Z 2 2400 bps 240 cps 0 errors 0 1024 B.ZIP 2\n");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(logged_base_name(all[1]), "B.ZIP");
}

// ---- ratios and allowances ----------------------------------------------------------------

TEST(CheckRatios, RulesInOrder) {
    struct Case {
        const char* name;
        uint16_t ud, kb, pc;
        uint16_t uploads, downloads, up_k, down_k, posts, calls;
        uint16_t flags;
        int ok;
        const char* said;
    };
    // A ratio holds while the count earned times the ratio is at least the count used. With 2
    // uploads at 5 to 1 the limit is 10: 10 downloads pass and 11 are refused. In the kilobyte
    // case 10 * 3 = 30 is below 31, and for posts 4 * 2 = 8 is below 9, so both texts come before
    // one common pause. In the last case 40000 * 2 = 80000 would be 14464 in 16 bits and would
    // wrongly refuse 60000 downloads.
    const Case cases[] = {
        {"5 of 2 uploads with 11 downloads", 5, 0, 0, 2, 11, 0, 0, 0, 0, 0, 0,
         "\r\nDownload access denied.\r\n\nThis system requires that you upload 1 file for every 5 files downloaded."
         "\r\nYou have 2 uploads and 11 downloads.\r\n\r\nAny key to continue...."},
        {"5 of 2 uploads with 10 downloads", 5, 0, 0, 2, 10, 0, 0, 0, 0, 0, 0, ""},
        {"no downloads yet", 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ""},
        {"kilobytes and posts", 0, 3, 2, 0, 0, 10, 31, 4, 9, 0, 0,
         "\r\nDownload access denied.\r\n\nThis system requires that you upload 1 kbyte for every 3 kbytes downloaded."
         "\r\nYou have 10 upload kbytes and 31 download kbytes"
         "\r\n\nThis system requires that you post 1 message for every 2 times online."
         "\r\nYou have posted 4 messages and have been online 9 times.\r\n\r\nAny key to continue...."},
        {"one call is never refused", 0, 0, 2, 0, 0, 0, 0, 0, 1, 0, 1, ""},
        {"the exempt pass", 1, 1, 1, 0, 9, 0, 9, 0, 9, uf_exempt, 1, ""},
        {"products do not wrap", 40000, 0, 0, 2, 60000, 0, 0, 0, 0, 0, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new node, so no ratio, counter or unread key is carried over from the
        // case before.
        TestNode t;
        t.n.cfg.ud_ratio = c.ud;
        t.n.cfg.kb_ratio = c.kb;
        t.n.cfg.post_call_ratio = c.pc;
        UserRecord& u = t.n.call.user;
        u.uploads = c.uploads;
        u.downloads = c.downloads;
        u.up_k = c.up_k;
        u.down_k = c.down_k;
        u.posts = c.posts;
        u.calls = c.calls;
        u.flags = c.flags;
        // This key answers the "Any key to continue" pause that ends a refusal; the cases that
        // pass print nothing.
        t.type("x");
        // A refusal comes with its text and a pass is silent, so the expected text alone tells the
        // expected result.
        const int expected = std::string(c.said).empty() ? 1 : 0;
        EXPECT_EQ(check_ratios(t.n), expected);
        t.expect_output(c.said);
    }
}

TEST(AdmitDownload, EstimatesAndRefusals) {
    TestNode t;
    install_protocol(t, protocol('Z', "Zmodem", 10, ""));
    log_on(t, 600, 50);  // ten minutes, 50 kilobytes
    DownloadBudget b = start_budget(t.n);
    EXPECT_EQ(b.time_allowed, 600);
    // A kilobyte counts as 1000 bytes here, so 50 of them give 50000 and not 51200.
    EXPECT_EQ(b.bytes_allowed, 50000);
    // 2400 bps at 100 percent: 240 characters a second.
    EXPECT_EQ(admit_download(t.n, b, 24000, 0), 1);
    // 24000 bytes at 240 a second take 100 seconds. An admitted file is taken off the budget, so
    // the order of the calls in this test matters.
    t.expect_output("\rSize: 24 kbytes, Time: 1 mins 40 secs.\r\n");
    EXPECT_EQ(admit_download(t.n, b, 900, 0), 1);
    // 900 / 240 is 3.75 and the fraction is dropped. Sizes below a kilobyte are shown in bytes.
    t.expect_output("Size: 900 bytes, Time: 0 mins 3 secs.\r\n");
    allowance_line(t.n, b);
    // After both files 50000 - 24900 = 25100 bytes and 600 - 103 = 497 seconds are left, shown as
    // 25k and 8 minutes with the remainders dropped.
    t.expect_output("\r\n(25k, 8 mins left)");
    // 26000 bytes would need 108 of the 497 seconds, so the time is enough and the 25100 bytes
    // left are what refuses it.
    EXPECT_EQ(admit_download(t.n, b, 26000, 0), 0);
    t.expect_output("\rThis file would exceed your download limits.\r\n");
    // 120000 bytes need 500 seconds where 497 are left. They are beyond the byte allowance as
    // well, so the message shows that the time is checked first.
    EXPECT_EQ(admit_download(t.n, b, 120000, 0), 0);
    t.expect_output("\rNot enough time remaining.\r\n");
    // With the last argument set the call reports the running total and admits no further file.
    // The two refused files are not in it: 24900 bytes and 103 seconds.
    EXPECT_EQ(admit_download(t.n, b, 0, 1), 1);
    t.expect_output("\r\nTotal Size: 24 kbytes, Time: 1 mins 43 secs.\r\n");
    // An efficiency of 0 estimates one character a second.
    t.n.protocols.table[0].efficiency = 0;
    // A new budget starts again at the full 600 seconds. At one character a second 200 bytes take
    // 200 seconds, which still fits.
    DownloadBudget c = start_budget(t.n);
    EXPECT_EQ(admit_download(t.n, c, 200, 0), 1);
    t.expect_output("Size: 200 bytes, Time: 3 mins 20 secs.\r\n");
}

// ---- downloads ---------------------------------------------------------------------------------

// The protocol menu with the caller's default protocol.
std::string menu_of(const char* key, const char* name) {
    // One starred line is built, so the text fits a node whose table holds a single protocol;
    // Enter takes that same one.
    return std::string("\f Available Transfer Protocols\r\n ----------------------------\r\n*(") + key + ") " +
           name + "\r\n\r\n (Enter)=" + name + " ";
}

// The node hands over the expanded command line as one argument, and "set -- $1" splits it into
// words: "send" and the path. What the script prints goes to the caller, and what it writes to the
// file named by DSZLOG is what gets credited, here 4800 bytes whatever file was asked for. A
// command that does not start with "send" ends with status 9 and no log.
constexpr const char* kSendDriver =
    "set -- $1\n"
    "[ \"$1\" = send ] || exit 9\n"
    "printf 'SENDING %s' \"$(basename \"$2\")\"\n"
    "echo \"Z 4800 2400 bps 240 cps 0 errors 0 1024 $2 -1\" > \"$DSZLOG\"\n";

// A logged-on caller with three file areas, one file each in areas 2 and 3, and a single-file
// protocol whose driver is the script above. Tests that need a batch or another driver install
// theirs over these, then queue the keys and run download_files once for a whole session.
class Download : public ::testing::Test {
protected:
    // The defaults of log_on give 1000 kilobytes and an hour, shown as 59 minutes once the clock
    // has moved. With uf_hotkeys set, answers such as "g" and "a" are taken without Enter.
    // GAME.ZIP's 4800 bytes and TOOL.ZIP's 1500 are 20 and 6 seconds at 240 characters a second.
    void SetUp() override {
        install_areas(t);
        t.dir.write("FILES/A2/GAME.ZIP", std::string(4800, 'g'));
        t.dir.write("FILES/A3/TOOL.ZIP", std::string(1500, 't'));
        log_on(t);
        t.n.call.user.flags = uf_hotkeys;
        install_protocol(t, protocol('X', "Xmodem", 1, "send $4"));
        install_driver(t, kSendDriver);
    }
    // Queues the answers one second apart on the node's test clock, the first one second from now,
    // so they can all be given before the session starts. A second call in the same test counts
    // from where the clock stands then.
    void keys(std::initializer_list<std::string_view> each) {
        int64_t at = t.clock.now_ms();
        for (std::string_view k : each) t.type_at(at += 1000, k);
    }
    FilesNode f;
    // A reference into f, so f has to be declared before it.
    TestNode& t = f.t;
};

TEST_F(Download, OneFileThroughTheDriver) {
    // Enter takes the default protocol, the name follows, and the last Enter confirms the
    // download.
    keys({"\r", "game.zip\r", "\r"});
    download_files(t.n);
    t.expect_output(menu_of("X", "Xmodem") + "\fXmodem download requested. (Enter)=abort.\r\n"
                    "\r\n(1000k, 59 mins left)\n\rFile to download: GAME.ZIP\r\r\nChecking.."
                    "\rSize: 4 kbytes, Time: 0 mins 20 secs.\r\n"
                    "\n\n\r(A)bort, (G)oodbye after Transfer, (Enter)=Download? "
                    "\r\nXmodem download ready. (Ctrl-X) to abort.\r\n"
                    "SENDING GAME.ZIP"
                    "\r\nGAME.ZIP  4800 bytes  240 cps");
    // 4800 bytes count as 4 kilobytes, the remainder dropped, and the same 4 go to the caller's
    // total, the day's figure and the system's total, and come off the allowance: 1000 - 4 = 996.
    const UserRecord& u = t.n.call.user;
    EXPECT_EQ(int{u.downloads}, 1);
    EXPECT_EQ(int{u.down_k}, 4);
    EXPECT_EQ(int{u.down_k_today}, 4);
    EXPECT_EQ(int{t.n.call.time.k_left}, 996);
    EXPECT_EQ(uint32_t{t.n.cfg.total_downloads}, 1u);
    EXPECT_EQ(uint32_t{t.n.cfg.total_down_k}, 4u);
    EXPECT_NE(t.dir.read("BBS/NODE.LOG").find("File downloaded :  GAME.ZIP 4800 bytes\r\n"), std::string::npos);
    // The log is removed once it is read, so its entries cannot be credited again by a later
    // transfer.
    EXPECT_FALSE(t.dir.exists("BBS/PROTOCOL/DSZ.LOG"));
}

// The transfer is a binary stretch of the line: started after the last text
// before the driver, ended before the first text after it.
TEST_F(Download, TheTransferIsABinaryStretch) {
    keys({"\r", "game.zip\r", "\r"});
    download_files(t.n);
    // Text still held by the node must reach the line first, or the part after the transfer would
    // be missing from the output examined below.
    t.flush();
    ASSERT_EQ(t.line.binary_calls(), (std::vector<bool>{true, false}));
    const std::string& out = t.line.output();
    // The marks are offsets into the output, one for each binary call, so they cut it into the
    // text before the driver, the driver's own bytes and the text after it.
    const size_t start = t.line.binary_marks()[0], end = t.line.binary_marks()[1];
    EXPECT_EQ(out.substr(0, start).find("SENDING"), std::string::npos);
    EXPECT_NE(out.substr(start, end - start).find("SENDING GAME.ZIP"), std::string::npos) << test::visible(out);
    EXPECT_EQ(out.substr(end).find("SENDING"), std::string::npos);
    EXPECT_NE(out.substr(0, start).find("Xmodem download ready."), std::string::npos);
}

// "G" at the confirmation: after the transfer the auto-logoff countdown runs,
// and with no key the caller is logged off.
TEST_F(Download, GoodbyeAfterTheTransfer) {
    // No key is queued after the "g", so the countdown runs down to its end instead of being
    // stopped.
    keys({"\r", "game.zip\r", "g"});
    download_files(t.n);
    const std::string out = t.output();
    EXPECT_NE(out.find("\r\nGAME.ZIP  4800 bytes  240 cps"), std::string::npos);
    EXPECT_NE(out.find("\rAuto logoff in 09 seconds. (Enter)=logoff now, any other key to abort. "), std::string::npos)
        << test::visible(out);
    EXPECT_NE(out.find("Auto logoff in 01 seconds."), std::string::npos);
    EXPECT_EQ(t.n.call.connected, 0);
    // The wish to leave is cleared once it has been acted on, so it does not carry over to another
    // transfer.
    EXPECT_FALSE(t.n.files.goodbye);
}

TEST_F(Download, DriverThatFailsWithoutALogCreditsNothing) {
    // The log is the proof of a transfer. Without one there is no credit and no charge to the
    // allowance, and the failure to open it is noted for the SysOp.
    install_driver(t, "exit 3\n");
    keys({"\r", "game.zip\r", "\r"});
    download_files(t.n);
    EXPECT_EQ(int{t.n.call.user.downloads}, 0);
    EXPECT_EQ(int{t.n.call.time.k_left}, 1000);
    // The error log gives the DOS path, while the test looks at the same file as
    // BBS/PROTOCOL/DSZ.LOG below its own directory.
    EXPECT_NE(t.dir.read("COMMON/ERROR.LOG").find("opening file - C:\\BBS\\PROTOCOL\\DSZ.LOG"), std::string::npos);
}

TEST_F(Download, AbortedAtTheConfirmationRunsNothing) {
    // The driver would leave a file behind in BBS, the directory it is started in for a download,
    // so that file's absence proves it never ran.
    install_driver(t, "echo ran > ran.txt\n");
    keys({"\r", "game.zip\r", "a"});
    download_files(t.n);
    const std::string out = t.output();
    const std::string confirm = "\n\n\r(A)bort, (G)oodbye after Transfer, (Enter)=Download? ";
    // The output has to end with the prompt itself: an abort prints nothing more.
    EXPECT_EQ(out.substr(out.size() - confirm.size()), confirm);
    EXPECT_FALSE(t.dir.exists("BBS/ran.txt"));
    EXPECT_EQ(int{t.n.call.user.downloads}, 0);
}

TEST_F(Download, RefusedBeforeTheProtocolMenu) {
    struct Case {
        const char* name;
        std::function<void(TestNode&)> setup;
        const char* said;
    };
    // Each setup makes one check fail on a node that is otherwise ready. In the ratio case 0
    // uploads at 1 to 1 allow 0 downloads, and the caller has 5.
    const Case cases[] = {
        {"not configured", [](TestNode& n) { n.n.protocols.not_configured = true; },
         "\r\nProtocols not configured, cannot transfer files."},
        {"outside the hours", [](TestNode& n) { set_slot(n.n.board().download_hours, "01:00-02:00"); },
         "\r\nDownloading hours are 01:00-02:00"},
        {"ratio", [](TestNode& n) { n.n.cfg.ud_ratio = 1; n.n.call.user.downloads = 5; },
         "\r\nDownload access denied."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A node for each case, so a setting made for one does not refuse the next for the wrong
        // reason.
        FilesNode g;
        install_areas(g.t);
        install_protocol(g.t, protocol('X', "Xmodem", 1, "send $4"));
        c.setup(g.t);
        g.t.type("x");
        download_files(g.t.n);
        const std::string out = g.t.output();
        EXPECT_EQ(out.find("Available Transfer Protocols"), std::string::npos);
        // The first 25 characters are compared. The ratio text is exactly that long, and the two
        // longer messages are recognised by how they begin.
        EXPECT_EQ(out.substr(0, std::string(c.said).size()).substr(0, 25), std::string(c.said).substr(0, 25)) << test::visible(out);
    }
    // A call at the local console has no line to send over, so it ends without a credit.
    TestNode local(test::TestNodeOptions{.local_call = true});
    download_files(local.n);
    EXPECT_EQ(int{local.n.call.user.downloads}, 0);
}

TEST_F(Download, FileNotFoundAndNamesWithPathsFindNothing) {
    // A DOS parent path, a drive, a Unix path and a plain name that is absent must all get the
    // same answer, so a caller learns nothing about files outside the areas.
    for (const char* name : {"..\\BBS\\NODES.DAT\r", "C:SYSTEM.CFG\r", "../../etc/passwd\r", "nothere.zip\r"}) {
        SCOPED_TRACE(name);
        t.dir.write("BBS/NODES.DAT", "secret");
        keys({"\r", name});
        download_files(t.n);
        const std::string out = t.output();
        // The message is 15 characters long and must be the last thing shown, with no confirmation
        // after it.
        EXPECT_EQ(out.substr(out.size() - 15), "File not found!");
        EXPECT_EQ(int{t.n.call.user.downloads}, 0);
    }
}

// A batch of the marked files: the third is refused by the time check, so
// the first two go; the third has left the list and the fourth stays.
TEST_F(Download, MarkedBatchStopsAtTheFileThatDoesNotFit) {
    // The third argument is the most files a batch may hold, and $3 hands the driver the list of
    // files instead of a single path.
    install_protocol(t, protocol('Z', "Zmodem", 10, "sendlist $3"));
    // The driver gets "@" and the list's path. It strips the "@", drops the CR that ends each line
    // of the list, and appends one log line for each file with its real size, so the log matches
    // the files that were admitted.
    install_driver(t,
                   "set -- $1\n"
                   "list=${2#@}\n"
                   "tr -d '\\r' < \"$list\" | while read f; do\n"
                   "  echo \"Z $(wc -c < \"$f\") 2400 bps 240 cps 0 errors 0 1024 $f -1\" >> \"$DSZLOG\"\n"
                   "done\n");
    t.dir.write("FILES/A1/ONE.ZIP", std::string(2400, '1'));
    t.dir.write("FILES/A1/TWO.ZIP", std::string(2400, '2'));
    // At 240 characters a second this file alone takes 3600 seconds. With the 20 seconds of the
    // first two it cannot fit in the time that is left.
    t.dir.write("FILES/A1/BIG.ZIP", std::string(240 * 3600, 'b'));
    t.dir.write("FILES/A1/FOUR.ZIP", std::string(10, '4'));
    // Area 1 finds a file through its listing, so all four must be named here as well as exist on
    // disk.
    t.dir.write("FILES/A1/files.bbs", "ONE.ZIP 2400 01-01-94 one\r\nTWO.ZIP 2400 01-01-94 two\r\n"
                                      "BIG.ZIP 864000 01-01-94 big\r\nFOUR.ZIP 10 01-01-94 four\r\n");
    for (const char* l : {"ONE.ZIP 2400 01-01-94 one\r\n", "TWO.ZIP 2400 01-01-94 two\r\n",
                          "BIG.ZIP 864000 01-01-94 big\r\n", "FOUR.ZIP 10 01-01-94 four\r\n"}) {
        MarkedEntry e{};
        set_slot(e.line, l);
        // Areas are held by an index from zero, so this is area 1.
        e.area = 0;
        t.n.files.marked.push_back(e);
    }
    // Puts the byte allowance far above the 864 kilobytes of BIG.ZIP, so the time alone can refuse
    // it.
    t.n.call.time.k_left = 30000;
    // One Enter each for the protocol, the prompt about the marked files and the final
    // confirmation.
    keys({"\r", "\r", "\r"});
    download_files(t.n);
    const std::string out = t.output();
    EXPECT_NE(out.find("4 file(s) marked for downloading.\r\n\n(A)bort, (R)eview Files, (Enter)=download? "),
              std::string::npos);
    EXPECT_NE(out.find("\rNot enough time remaining.\r\n"), std::string::npos);
    // The total covers the two admitted files, 4800 bytes in 20 seconds; the refused one adds
    // nothing.
    EXPECT_NE(out.find("\r\nTotal Size: 4 kbytes, Time: 0 mins 20 secs.\r\n"), std::string::npos);
    EXPECT_NE(out.find("\r\nONE.ZIP  2400 bytes  240 cps\r\nTWO.ZIP  2400 bytes  240 cps"), std::string::npos);
    EXPECT_EQ(int{t.n.call.user.downloads}, 2);
    ASSERT_EQ(t.n.files.marked.size(), 1u);
    EXPECT_EQ(entry_name(t.n.files.marked[0].line), "FOUR.ZIP");
    EXPECT_FALSE(t.dir.exists("BBS/PROTOCOL/DSZ.LOG"));
    // The list stays on disk after the transfer. It holds host paths in the order of the marks,
    // each ended by CR LF, and BIG.ZIP never got into it.
    EXPECT_EQ(t.dir.read("BBS/PROTOCOL/DLIST.LST"),
              t.dir.path("FILES/A1/ONE.ZIP") + "\r\n" + t.dir.path("FILES/A1/TWO.ZIP") + "\r\n");
}

TEST_F(Download, TypedBatchWithAWildcard) {
    install_protocol(t, protocol('Z', "Zmodem", 10, "sendlist $3"));
    // The driver logs one of the two files it was given, so the credit at the end must follow the
    // log and not the list.
    install_driver(t, "echo \"Z 1500 2400 bps 240 cps 0 errors 0 1024 TOOL.ZIP 1\" > \"$DSZLOG\"\n");
    t.dir.write("FILES/A3/TOOK.ZIP", std::string(300, 't'));
    // Enter for the protocol, the wildcard, a blank line that ends the batch, and Enter to
    // confirm.
    keys({"\r", "too*.zip\r", "\r", "\r"});
    download_files(t.n);
    const std::string out = t.output();
    EXPECT_NE(out.find("Zmodem download, wildcards ok, (Enter) on a blank line when done.\r\n"), std::string::npos);
    // Each match takes a file number and is checked against what the ones before it left. 300
    // bytes bring 1000k down to 999.7, shown as 999k, and 1500 more to 998.2, shown as 998k. The
    // total is worked out from the 1800 bytes, 7.5 seconds shown as 7.
    EXPECT_NE(out.find("TOO*.ZIP\r\r\nWildcard search, please wait.  2 matches.\r\n"
                       "\r\n(1000k, 59 mins left)\n\rFile 1: TOOK.ZIP\r\nSize: 300 bytes, Time: 0 mins 1 secs.\r\n"
                       "\r\n(999k, 59 mins left)\n\rFile 2: TOOL.ZIP\r\n\rSize: 1 kbytes, Time: 0 mins 6 secs.\r\n"
                       "\r\n(998k, 59 mins left)\n\rFile 3: \r\r\n"
                       "\r\nTotal Size: 1 kbytes, Time: 0 mins 7 secs.\r\n"),
              std::string::npos)
        << test::visible(out);
    EXPECT_EQ(t.dir.read("BBS/PROTOCOL/DLIST.LST"),
              t.dir.path("FILES/A3/TOOK.ZIP") + "\r\n" + t.dir.path("FILES/A3/TOOL.ZIP") + "\r\n");
    // TOOL.ZIP was logged and TOOK.ZIP was not, so one download is counted.
    EXPECT_EQ(int{t.n.call.user.downloads}, 1);
}

// Area 1 offers only what its listing names: the part a cut-off upload left
// there is not found, and no driver runs for it.
TEST_F(Download, PartOfACutOffUploadIsNotFound) {
    // If this driver were started it would leave ran.txt behind, which the checks below look for.
    install_driver(t, "echo ran > ran.txt\n");
    t.dir.write("FILES/A1/HALF.ZIP", std::string(3000, 'h'));
    keys({"\r", "half.zip\r", "\r"});
    download_files(t.n);
    const std::string out = t.output();
    EXPECT_EQ(out.substr(out.size() - 15), "File not found!") << test::visible(out);
    EXPECT_FALSE(t.dir.exists("BBS/ran.txt"));
    EXPECT_EQ(int{t.n.call.user.downloads}, 0);
    // Once tested and listed it is offered.
    t.dir.write("FILES/A1/files.bbs", "HALF.ZIP 3000 01-01-94 Complete now\r\n");
    // The same name is asked for again with a driver that really sends, so the listing line is
    // what turned the answer round.
    install_driver(t, kSendDriver);
    keys({"\r", "half.zip\r", "\r"});
    download_files(t.n);
    EXPECT_NE(t.output().find("SENDING HALF.ZIP"), std::string::npos);
    EXPECT_EQ(int{t.n.call.user.downloads}, 1);
}

// A file named only in private.bbs is no caller's download: no wildcard
// offers it, and by name only a caller of the co-SysOp level (who releases
// private uploads) finds it.
TEST_F(Download, PrivateUploadsGoToNoWildcardAndOnlyToTheSysop) {
    install_protocol(t, protocol('Z', "Zmodem", 10, "sendlist $3"));
    install_driver(t, "echo \"Z 6 2400 bps 240 cps 0 errors 0 1024 PUBLIC.ZIP 1\" > \"$DSZLOG\"\n");
    t.dir.write("FILES/A1/files.bbs", "PUBLIC.ZIP 6 01-01-94 For everyone\r\n");
    t.dir.write("FILES/A1/private.bbs", "PRIVA.ZIP 7 01-01-94 For the sysop\r\n");
    t.dir.write("FILES/A1/PUBLIC.ZIP", "public");
    t.dir.write("FILES/A1/PRIVA.ZIP", "private");
    // The wildcard and the private name go into one batch: Enter for the protocol, the two names,
    // a blank line to end and Enter to confirm. The private name is refused without ending the
    // batch.
    keys({"\r", "*.zip\r", "priva.zip\r", "\r", "\r"});
    download_files(t.n);
    const std::string out = t.output();
    // The three are PUBLIC.ZIP, GAME.ZIP and TOOL.ZIP. The count leaves out the private file, so
    // its existence is not given away.
    EXPECT_NE(out.find("Wildcard search, please wait.  3 matches."), std::string::npos) << test::visible(out);
    EXPECT_NE(out.find("PRIVA.ZIP\r\r\nChecking...File not found!"), std::string::npos) << test::visible(out);
    EXPECT_EQ(t.dir.read("BBS/PROTOCOL/DLIST.LST"), t.dir.path("FILES/A1/PUBLIC.ZIP") + "\r\n" +
                                                         t.dir.path("FILES/A2/GAME.ZIP") + "\r\n" +
                                                         t.dir.path("FILES/A3/TOOL.ZIP") + "\r\n");
    // The SysOp finds it by name, never by a wildcard.
    t.n.call.user.security_level = t.n.cfg.cosysop_level;
    // A level equal to the co-SysOp level is enough.
    EXPECT_EQ(find_file(t.n, "priva.zip", 1), 1);
    EXPECT_EQ(t.n.files.found_path, "C:\\FILES\\A1\\PRIVA.ZIP");
    // The wildcard search passes over private files even for this caller, who has just found the
    // file by its name.
    EXPECT_EQ(list_matching_files(t.n, "PRIV*.*"), 0);
    // A co-SysOp level of 0 would give everyone the SysOp's files: it gives
    // no one the private uploads.
    t.n.cfg.cosysop_level = 0;
    // A plain comparison of levels would let everyone pass against 0, so a level of 0 is treated
    // as a case of its own.
    EXPECT_EQ(find_file(t.n, "priva.zip", 1), 0);
}

// A level's daily allowance of 60000 kilobytes is shown and counted whole;
// the caller's 16-bit counters hold at 65535 and the system's 32-bit totals
// at theirs, never wrapping to a small figure.
TEST_F(Download, AllowancesAndCountersInTheWidthTheyHave) {
    // One record: level 10, 3600 seconds and 60000 kilobytes a day. As a signed 16-bit number
    // 60000 would come out as -5536, so it must be carried in a wider type all the way to the
    // prompt.
    const SecurityLevel level{10, 3600, 60000};
    // The file is the plain memory image of the record, so it is written byte for byte from the
    // struct.
    t.dir.write("BBS/SECURITY.DAT", std::string(reinterpret_cast<const char*>(&level), sizeof level));
    // The limits given at log-on came from before this file was written, so they are worked out
    // again.
    setup_limits(t.n);
    t.n.call.baud = 1000000;  // 100000 characters a second: 400 seconds for 40 MB
    // 65000 + 40000 is more than 16 bits hold, so this counter must stop at 65535, while the day's
    // figure, which starts at zero, takes the 40000 whole.
    t.n.call.user.down_k = 65000;
    t.n.cfg.total_down_k = UINT32_MAX - 10;
    t.dir.write("FILES/A2/BIG.ZIP", "");
    // The size is set without writing 40 million bytes; the checks before the transfer need no
    // more than the length.
    std::filesystem::resize_file(t.dir.path("FILES/A2/BIG.ZIP"), 40000000);
    install_driver(t, "echo \"Z 40000000 1000000 bps 100000 cps 0 errors 0 1024 BIG.ZIP -1\" > \"$DSZLOG\"\n");
    keys({"\r", "big.zip\r", "\r"});
    download_files(t.n);
    const std::string out = t.output();
    EXPECT_NE(out.find("\r\n(60000k, 59 mins left)\n\rFile to download: "), std::string::npos) << test::visible(out);
    EXPECT_NE(out.find("\rSize: 40000 kbytes, Time: 6 mins 40 secs.\r\n"), std::string::npos) << test::visible(out);
    const UserRecord& u = t.n.call.user;
    EXPECT_EQ(int{u.downloads}, 1);
    EXPECT_EQ(int{u.down_k_today}, 40000);
    EXPECT_EQ(int{u.down_k}, 65535);
    // The whole 40000 are charged, 60000 - 40000 = 20000, although the caller's total stopped at
    // its limit.
    EXPECT_EQ(t.n.call.time.k_left, 20000);
    EXPECT_EQ(uint32_t{t.n.cfg.total_down_k}, UINT32_MAX);
    // A second session shows that the prompt starts from the reduced allowance.
    keys({"\r", "\r"});
    download_files(t.n);
    EXPECT_NE(t.output().find("\r\n(20000k, "), std::string::npos);
}

// The caller hangs up while the driver runs: the driver and what it started
// are ended, nothing is credited, and the node goes on at once.
TEST_F(Download, CarrierLostDuringTheTransferEndsTheDriver) {
    // The log line stands behind the sleep, so a driver that is ended in time never writes it and
    // there is nothing to credit.
    install_driver(t, "printf 'X'\nsleep 30\necho \"Z 4800 2400 bps 240 cps 0 errors 0 1024 G -1\" > \"$DSZLOG\"\n");
    keys({"\r", "game.zip\r", "\r"});
    // The keys come at 1000, 2000 and 3000 ms, so the line drops half a second after the
    // confirmation, with the driver already started.
    t.line.hang_up_at(t.clock.now_ms() + 3500);
    // The driver sleeps in real time, not on the test clock, so the real clock is measured. Ten
    // seconds leave room for a slow machine and are still well below the 30 the script would
    // sleep.
    const auto start = std::chrono::steady_clock::now();
    download_files(t.n);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(t.line.carrier());
    EXPECT_EQ(int{t.n.call.user.downloads}, 0);
    EXPECT_FALSE(t.dir.exists("BBS/PROTOCOL/DSZ.LOG"));
}

// ---- uploads -------------------------------------------------------------------------------------

constexpr const char* kRecvDriver =
    "set -- $1\n"
    "[ \"$1\" = recv ] || exit 9\n"
    "printf 'PK-archive' > \"$2\"\n"
    "echo \"R 10 2400 bps 240 cps 0 errors 0 1024 $2 -1\" > \"$DSZLOG\"\n";

// A logged-on caller with a protocol that receives one file. The script writes ten bytes to the
// path it is given and logs ten, so a normal upload is counted as 10 bytes. Received files are to
// end up in area 1, and tests change its settings or the driver before they run upload_files.
class Upload : public ::testing::Test {
protected:
    void SetUp() override {
        install_areas(t);
        log_on(t);
        t.n.call.user.flags = uf_hotkeys;
        // The last argument is the receiving command; its $4 is the path the incoming file is to
        // be written to.
        install_protocol(t, protocol('X', "Xmodem", 1, "send $4", "recv $4"));
        install_driver(t, kRecvDriver);
        t.n.cfg.upload_credit = 2;
    }
    void keys(std::initializer_list<std::string_view> each) {
        int64_t at = t.clock.now_ms();
        for (std::string_view k : each) t.type_at(at += 1000, k);
    }
    FilesNode f;
    TestNode& t = f.t;
};

TEST_F(Upload, OneFileTestedListedAndCredited) {
    // Enter for the protocol, the file name, its description, and Enter to confirm.
    keys({"\r", "new.zip\r", "A fine new archive\r", "\r"});
    upload_files(t.n);
    const std::string free = std::to_string(plat::disk_free_bytes(t.dir.path("FILES/A1")));
    const std::string out = t.output();
    // The free space may move between the two looks; compare around it.
    const std::string head = menu_of("X", "Xmodem") + "\fXmodem upload.  ";
    ASSERT_EQ(out.substr(0, head.size()), head);
    // The text is checked up to the figure for the free space and again from just behind it, since
    // the figure itself can change while the test runs.
    const size_t after = out.find(" bytes free on upload drive.");
    ASSERT_NE(after, std::string::npos);
    EXPECT_EQ(out.substr(after),
              " bytes free on upload drive.\n\n\rName of file to upload: NEW.ZIP\r\r\nChecking..."
              "  ok\r\nStart description with '/' (no quotes) for private upload.\r\n"
              "\r                           [---------------------------------------------]"
              "\r\nDescription (45 chars max): A fine new archive\r\r\n"
              "\n\n\r(A)bort, (G)oodbye after Transfer, (Enter)=Upload? "
              "\r\nXmodem upload ready. (Ctrl-X) to abort.\r\n"
              "\r\nTesting NEW.ZIP, please wait."
              "\r\nGranting upload time credit of 0 mins."
              "\r\nThanks for the upload!");
    (void)free;
    const UserRecord& u = t.n.call.user;
    EXPECT_EQ(int{u.uploads}, 1);
    // Ten bytes are less than a kilobyte, so the caller's kilobytes stay at 0, while the system's
    // total counts bytes and takes all 10.
    EXPECT_EQ(int{u.up_k}, 0);
    EXPECT_EQ(uint32_t{t.n.cfg.total_uploads}, 1u);
    EXPECT_EQ(uint32_t{t.n.cfg.total_up_bytes}, 10u);
    const std::string listing = t.dir.read("FILES/A1/files.bbs");
    // The name and size at the start and the description at the end are compared; the date between
    // them depends on the clock and is left out.
    EXPECT_EQ(listing.substr(0, 23), "NEW.ZIP            10  ");
    EXPECT_EQ(listing.substr(listing.size() - 22), "  A fine new archive\r\n");
    EXPECT_NE(t.dir.read("BBS/NODE.LOG").find("File uploaded :  NEW.ZIP, 10 bytes\r\n"), std::string::npos);
}

// A description that fills its 45 columns ends the line by itself; the
// single upload goes straight on to the confirmation, a batch adds CR LF.
TEST_F(Upload, FullDescriptionEndsTheLine) {
    const std::string full(45, 'd');
    // No Enter follows the description: the 45th character ends the input, so the next key is
    // already the answer to the confirmation. An Enter typed here would confirm too early.
    keys({"\r", "new.zip\r", full, "\r"});
    upload_files(t.n);
    std::string out = t.output();
    EXPECT_NE(out.find("Description (45 chars max): " + full + "\n\n\r(A)bort"), std::string::npos)
        << test::visible(out);
    EXPECT_EQ(int{t.n.call.user.uploads}, 1);

    install_protocol(t, protocol('Z', "Zmodem", 5, "sendlist $3", "rz"));
    // "rz" is given no path, so the driver writes to its working directory, which is the upload
    // directory for a received batch, and logs the bare name.
    install_driver(t, "printf 'PKa' > ONE.ZIP\necho \"R 3 2400 bps 240 cps 0 errors 0 1024 ONE.ZIP -1\" > \"$DSZLOG\"\n");
    // Here the description is followed by a blank name that ends the batch at "File 2" and by the
    // confirming Enter.
    keys({"\r", "one.zip\r", full, "\r", "\r"});
    upload_files(t.n);
    out = t.output();
    EXPECT_NE(out.find("Description (45 chars max): " + full + "\r\n\r\nFile 2: "), std::string::npos)
        << test::visible(out);
}

TEST_F(Upload, PrivateUploadGoesToThePrivateListing) {
    // The leading "/" makes the upload private and is taken off before the description is stored.
    // The upload still counts as received, but the public listing is not even created.
    keys({"\r", "new.zip\r", "/for the sysop\r", "\r"});
    upload_files(t.n);
    EXPECT_FALSE(t.dir.exists("FILES/A1/files.bbs"));
    const std::string listing = t.dir.read("FILES/A1/private.bbs");
    EXPECT_EQ(listing.substr(listing.size() - 17), "  for the sysop\r\n");
    EXPECT_NE(t.dir.read("BBS/NODE.LOG").find("File uploaded :  (private) NEW.ZIP, 10 bytes\r\n"), std::string::npos);
}

TEST_F(Upload, DriverFailureCreditsNothing) {
    // The driver leaves part of a file, reports failure and writes no log. That is a transfer that
    // broke off, so it is neither credited nor held against the caller as a bad upload.
    install_driver(t, "printf 'half' > \"$(echo $1 | cut -d' ' -f2)\"\nexit 1\n");
    keys({"\r", "new.zip\r", "Something\r", "\r"});
    upload_files(t.n);
    EXPECT_EQ(int{t.n.call.user.uploads}, 0);
    EXPECT_EQ(int{t.n.call.user.bad_uploads}, 0);
    EXPECT_FALSE(t.dir.exists("FILES/A1/files.bbs"));
}

TEST_F(Upload, NothingArrivedCountsABadUpload) {
    // Here the driver reports success although no file came, which is what counts as a bad upload,
    // unlike the failing driver above.
    install_driver(t, "exit 0\n");
    keys({"\r", "new.zip\r", "Something\r", "\r"});
    upload_files(t.n);
    EXPECT_EQ(int{t.n.call.user.uploads}, 0);
    EXPECT_EQ(int{t.n.call.user.bad_uploads}, 1);
}

TEST_F(Upload, NamesRefusedBeforeTheTransfer) {
    t.dir.write("FILES/A2/HAVE.ZIP", "have");
    t.dir.write("BBS/TEMP/WORK.ZIP", "work");
    struct Case {
        const char* typed;
        const char* said;
    };
    // Nine letters and a four-letter extension are more than a DOS name holds, and ";" is not
    // allowed in one. Anything with a separator of either kind or a drive gets its own message,
    // whether or not such a path exists.
    const Case cases[] = {
        {"ABCDEFGHI.ZIPX\r", "\r\nInvalid file name!"},
        {"C:BAD.ZIP\r", "\rPaths or drive specifiers not allowed in file names.\r\n"},
        {"..\\BAD.ZIP\r", "\rPaths or drive specifiers not allowed in file names.\r\n"},
        {"../BAD.ZIP\r", "\rPaths or drive specifiers not allowed in file names.\r\n"},
        {"/tmp/x\r", "\rPaths or drive specifiers not allowed in file names.\r\n"},
        {"A;B\r", "\r\nInvalid file name!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        FilesNode g;
        install_areas(g.t);
        log_on(g.t);
        g.t.n.call.user.flags = uf_hotkeys;
        install_protocol(g.t, protocol('X', "Xmodem", 1, "send $4", "recv $4"));
        int64_t at = g.t.clock.now_ms();
        g.t.type_at(at += 1000, "\r");
        g.t.type_at(at += 1000, c.typed);
        g.t.type_at(at += 1000, "\r");
        upload_files(g.t.n);
        const std::string out = g.t.output();
        EXPECT_NE(out.find(c.said), std::string::npos) << test::visible(out);
        // The refusal must come before the caller is asked to describe the file.
        EXPECT_EQ(out.find("Description"), std::string::npos);
    }
    plat::set_clock(&f.clock);  // the nodes of the cases put the real clock back
    // A name that exists in another area or in the work directory ends the command.
    for (const char* name : {"have.zip\r", "WORK.ZIP\r"}) {
        SCOPED_TRACE(name);
        keys({"\r", name});
        upload_files(t.n);
        const std::string out = t.output();
        EXPECT_NE(out.find("  That file exists already!\n\r"), std::string::npos) << test::visible(out);
        // Both names are eight characters long, so the cut takes off the Enter; the log has the
        // name in upper case however it was typed.
        EXPECT_NE(t.dir.read("BBS/NODE.LOG").find("Upload denied. File " + upper(std::string(name).substr(0, 8)) +
                                                  " exists already."),
                  std::string::npos);
    }
}

// Terminal control codes never reach a listing: what a caller types into a
// description loses its control bytes and the ANSI sequences they lead, so
// no later caller's screen is cleared, set blinking or rung.  (DEL is the
// Backspace key of today's terminals: it takes back the x.)
TEST_F(Upload, DescriptionsLoseTheirControlCodes) {
    // The two escape sequences go as a whole, the bell is dropped without entering the line, DEL
    // then takes back the x, and byte 0xff is dropped. The bytes 0x82 and 0xe9 stay, being letters
    // in the caller's character set: "Nice game, " is followed by four characters.
    keys({"\r", "new.zip\r", "Nice \x1b[2J\x1b[5;31mgamex\x07\x7f\xff, \x82t\xe9!\r", "\r"});
    upload_files(t.n);
    const std::string listing = t.dir.read("FILES/A1/files.bbs");
    EXPECT_EQ(listing.substr(listing.size() - 19), "  Nice game, \x82t\xe9!\r\n") << test::visible(listing);
    // An orphan's description must hold eight characters after the cleaning.
    install_protocol(t, protocol('Z', "Zmodem", 5, "sendlist $3", "rz"));
    // The driver delivers a name that was never announced, so the node has to ask for a
    // description after the transfer.
    install_driver(t, "printf 'PKa' > ODD.ZIP\necho \"R 3 2400 bps 240 cps 0 errors 0 1024 ODD.ZIP -1\" > \"$DSZLOG\"\n");
    // The first answer for the orphan is nothing but an escape sequence and bells. It is empty
    // once cleaned, although more than eight bytes were typed, so the question is put again.
    keys({"\r", "one.zip\r", "The first one\r", "\r", "\r", "\x1b[2J\x07\x07\x07\x07\x07\x07\x07\r",
          "An orphan\x1b[0m upload\r"});
    upload_files(t.n);
    EXPECT_NE(t.output().find("Enter a longer description: "), std::string::npos);
    const std::string again = t.dir.read("FILES/A1/files.bbs");
    EXPECT_EQ(again.substr(again.size() - 20), "  An orphan upload\r\n") << test::visible(again);
    EXPECT_EQ(again.find('\x1b'), std::string::npos);
}

// Area 1 set to N takes a plain file: tested, listed and credited.
TEST_F(Upload, NoRestrictionsListsAPlainFile) {
    // With the restriction lifted, the file need not be an archive, so the complaint about the
    // compression format must not appear.
    t.n.files.table[0].upload_restrictions = ur_none;
    keys({"\r", "plain.bin\r", "Just bytes\r", "\r"});
    upload_files(t.n);
    EXPECT_EQ(t.output().find("not in a valid compression format"), std::string::npos);
    EXPECT_EQ(t.dir.read("FILES/A1/files.bbs").substr(0, 10), "PLAIN.BIN ");
    EXPECT_EQ(int{t.n.call.user.uploads}, 1);
    EXPECT_EQ(int{t.n.call.user.bad_uploads}, 0);
}

// With virus scanning on and no scanner that can run, nothing is listed.
TEST_F(Upload, NoScannerListsNothing) {
    t.n.cfg.upload_flags = 2;
    t.n.scanner_cmd = "/usr/bin/clamscan .";
    // The unpacking tool copies the archive into the work directory and succeeds, so the scan is
    // the step that holds the upload back.
    test::install_tool(t, "PKUNZIP.EXE", "set -- $1\ncp \"$1\" \"$2/UNPACKED.TXT\"\n");
    keys({"\r", "new.zip\r", "Infected, perhaps\r", "\r"});
    upload_files(t.n);
    EXPECT_FALSE(t.dir.exists("FILES/A1/files.bbs"));
    EXPECT_FALSE(t.dir.exists("FILES/A1/NEW.ZIP"));
    // The file is moved out of the upload directory, not deleted, so the SysOp can still look at
    // it, and the caller is charged with a bad upload.
    EXPECT_TRUE(t.dir.exists("BBS/TRASH/NEW.ZIP"));
    EXPECT_EQ(int{t.n.call.user.uploads}, 0);
    EXPECT_EQ(int{t.n.call.user.bad_uploads}, 1);
    EXPECT_EQ(t.output().find("Thanks for the upload!"), std::string::npos);
}

// The system's byte total holds at its 32 bits instead of wrapping.
TEST_F(Upload, TotalsHoldAtTheirWidth) {
    // Adding 10 would wrap this total to 4, and one more upload would wrap the other to 0.
    t.n.cfg.total_up_bytes = UINT32_MAX - 5;
    t.n.cfg.total_uploads = UINT32_MAX;
    keys({"\r", "new.zip\r", "Ten bytes\r", "\r"});
    upload_files(t.n);
    EXPECT_EQ(int{t.n.call.user.uploads}, 1);
    EXPECT_EQ(uint32_t{t.n.cfg.total_up_bytes}, UINT32_MAX);
    EXPECT_EQ(uint32_t{t.n.cfg.total_uploads}, UINT32_MAX);
}

// A file already in area 1, the upload directory, is never received over,
// even where the caller cannot see the area, and neither is its private
// listing.
TEST_F(Upload, NothingInArea1IsReceivedOver) {
    // Puts area 1 above the caller's level. The check for an existing file must look there all the
    // same, since that is where the upload would be written.
    t.n.files.table[0].min_security = 50;
    t.dir.write("FILES/A1/HIDDEN.ZIP", "the sysop's");
    t.dir.write("FILES/A1/private.bbs", "SECRET.ZIP 1 01-01-94 for the sysop\r\n");
    // If this driver ran it would write over the file it is given, so the unchanged contents
    // checked after the loop show that it did not.
    install_driver(t, "set -- $1\nprintf 'PK-archive' > \"$2\"\n"
                      "echo \"R 10 2400 bps 240 cps 0 errors 0 1024 $2 -1\" > \"$DSZLOG\"\n");
    for (const char* name : {"hidden.zip\r", "PRIVATE.BBS\r"}) {
        SCOPED_TRACE(name);
        // The keys after the name would carry the upload through to its end if the name were
        // accepted.
        keys({"\r", name, "Mine now\r", "\r"});
        upload_files(t.n);
        const std::string out = t.output();
        EXPECT_NE(out.find("  That file exists already!\n\r"), std::string::npos) << test::visible(out);
        EXPECT_EQ(out.find("Description"), std::string::npos);
    }
    EXPECT_EQ(t.dir.read("FILES/A1/HIDDEN.ZIP"), "the sysop's");
    EXPECT_EQ(t.dir.read("FILES/A1/private.bbs"), "SECRET.ZIP 1 01-01-94 for the sysop\r\n");
    // A name that is taken is no failed upload, so the caller is not charged with one.
    EXPECT_EQ(int{t.n.call.user.bad_uploads}, 0);
}

// The free space of area 1's drive decides; a drive whose space cannot be
// told (here one that is not mapped) has none.
TEST_F(Upload, NotEnoughDiskSpaceIsRefused) {
    t.n.files.table[0] = test::file_area("Uploads", "Q:\\UPLOADS\\");
    upload_files(t.n);
    // The reason is written to the error log for the SysOp, and the caller never gets as far as
    // the protocol menu.
    EXPECT_NE(t.dir.read("COMMON/ERROR.LOG").find("Not enough free disk space for uploads"), std::string::npos);
    EXPECT_EQ(t.output().find("Available Transfer Protocols"), std::string::npos);
    // With room, the protocol menu comes.
    t.n.files.table[0] = test::file_area("Uploads", "C:\\FILES\\A1\\");
    t.n.cfg.min_upload_space_k = 1;
    t.type("x");
    upload_files(t.n);
    EXPECT_NE(t.output().find("Available Transfer Protocols"), std::string::npos);
}

TEST_F(Upload, LocalCallsAreRefused) {
    TestNode local(test::TestNodeOptions{.local_call = true});
    install_areas(local);
    upload_files(local.n);
    // A local call has no caller's line, so the message is looked for on the node's own screen.
    EXPECT_EQ(local.screen_row(2), "Can not upload files in Local Mode.");
}

// A batch: one announced file arrives, one arrives under another name (an
// orphan, asked for a description of at least 8 characters), one announced
// file never comes.
TEST_F(Upload, BatchWithAnOrphan) {
    // The 5 is the batch limit and appears in the prompt as "(5 max)". The receiving command names
    // no file, because the sender decides the names.
    install_protocol(t, protocol('Z', "Zmodem", 5, "sendlist $3", "rz"));
    install_driver(t,
                   "printf 'PKa' > ONE.ZIP\nprintf 'PKbb' > SURPRISE.ZIP\n"
                   "echo \"R 3 2400 bps 240 cps 0 errors 0 1024 ONE.ZIP -1\" > \"$DSZLOG\"\n"
                   "echo \"R 4 2400 bps 240 cps 0 errors 0 1024 SURPRISE.ZIP -1\" >> \"$DSZLOG\"\n");
    // Enter, two names with their descriptions, a blank name, and Enter to confirm. The last two
    // answers are for the orphan: "short" has five characters and is refused, the next one is long
    // enough.
    keys({"\r", "one.zip\r", "The first one\r", "two.zip\r", "The second\r", "\r", "\r", "short\r",
          "A long enough description\r"});
    upload_files(t.n);
    const std::string out = t.output();
    EXPECT_NE(out.find("Zmodem upload (5 max), no wildcards, (Enter) on blank line when done.\r\n"), std::string::npos);
    EXPECT_NE(out.find("\r\nONE.ZIP  3 bytes  240 cps\r\nTesting ONE.ZIP, please wait."), std::string::npos);
    // The orphan is tested first and its description asked for afterwards, as there was none to
    // take from the announced names.
    EXPECT_NE(out.find("\r\nSURPRISE.ZIP  4 bytes  240 cps\r\nTesting SURPRISE.ZIP, please wait."
                       "Start description with '/' (no quotes) for private upload.\r\n"
                       "\r\nEnter a description for SURPRISE.ZIP: short\r\r\nEnter a longer description: "
                       "A long enough description\r\r\n"),
              std::string::npos)
        << test::visible(out);
    // ONE.ZIP and SURPRISE.ZIP count. TWO.ZIP was announced but has no log line, so it brings
    // neither a credit nor a listing line.
    EXPECT_EQ(int{t.n.call.user.uploads}, 2);
    const std::string listing = t.dir.read("FILES/A1/files.bbs");
    EXPECT_NE(listing.find("  The first one\r\n"), std::string::npos);
    EXPECT_NE(listing.find("SURPRISE.ZIP"), std::string::npos);
    EXPECT_NE(listing.find("  A long enough description\r\n"), std::string::npos);
    // The list of orphans and the log serve one transfer and are both gone at its end, so the next
    // batch starts without old entries.
    EXPECT_FALSE(t.dir.exists("BBS/PROTOCOL/orphan.lst"));
    EXPECT_FALSE(t.dir.exists("BBS/PROTOCOL/DSZ.LOG"));
}

// A file the driver received in lower case is logged and listed under its
// DOS name, in upper case.
TEST_F(Upload, ReceivedNamesAreLoggedInUpperCase) {
    install_protocol(t, protocol('Z', "Zmodem", 5, "sendlist $3", "rz"));
    install_driver(t, "printf 'PKa' > extra.zip\n"
                      "echo \"R 3 2400 bps 240 cps 0 errors 0 1024 extra.zip -1\" > \"$DSZLOG\"\n");
    // The announced name never arrives. The last answer is the description of extra.zip, which
    // came unannounced.
    keys({"\r", "one.zip\r", "The first one\r", "\r", "\r", "An extra archive\r"});
    upload_files(t.n);
    EXPECT_NE(t.dir.read("BBS/NODE.LOG").find("File uploaded :  EXTRA.ZIP, 3 bytes\r\n"), std::string::npos)
        << t.dir.read("BBS/NODE.LOG");
    EXPECT_EQ(t.dir.read("FILES/A1/files.bbs").substr(0, 13), "EXTRA.ZIP    ");
}

// A driver that names a received file with a path or ".." cannot make the
// node list or credit a file outside area 1.
TEST_F(Upload, LoggedNamesWithPathsAreNotTakenAsOrphans) {
    install_protocol(t, protocol('Z', "Zmodem", 5, "sendlist $3", "rz"));
    // A real file at the place both logged names point to from area 1, so the test does not pass
    // merely because nothing is there.
    t.dir.write("BBS/USERS.TXT", "x");
    // The same path in Unix and in DOS form. The backslashes are halved twice, first by the C++
    // literal and then by the shell, so the log holds single ones.
    install_driver(t, "echo \"R 3 2400 bps 240 cps 0 errors 0 1024 ../../BBS/USERS.TXT -1\" > \"$DSZLOG\"\n"
                      "echo \"R 3 2400 bps 240 cps 0 errors 0 1024 ..\\\\..\\\\BBS\\\\USERS.TXT -1\" >> \"$DSZLOG\"\n");
    // No description is queued for an orphan, because neither name may be taken for one.
    keys({"\r", "one.zip\r", "The first one\r", "\r", "\r"});
    upload_files(t.n);
    EXPECT_EQ(int{t.n.call.user.uploads}, 0);
    // The file must also stay where it is: it is not moved away as a failed upload.
    EXPECT_TRUE(t.dir.exists("BBS/USERS.TXT"));
    EXPECT_FALSE(t.dir.exists("FILES/A1/files.bbs"));
}

}  // namespace
}  // namespace qv
