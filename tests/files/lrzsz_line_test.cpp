// File transfers end to end with real tools on both sides: a qvinit system
// whose node runs the sample's protocols through qvxfer and lrzsz, and a
// caller on 127.0.0.1 whose terminal hands the call to lrzsz's programs (rz,
// sz, rb, rx), over a telnet line and a raw TCP line.  The uploads are tested
// by the sample's archivers over zip, unzip and lhasa.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "formats/system_config.h"
#include "formats/user.h"
#include "tests/lines/dialogue.h"
#include "tests/lines/line_system.h"
#include "tests/lines/lrzsz_caller.h"
#include "tests/lines/telnet_caller.h"
#include "tests/support/lzh_stored.h"

namespace qv::lines {
namespace {

namespace fs = std::filesystem;

constexpr int kTransferMs = 60000;  // a whole transfer, 20 MiB included, with room for a loaded machine
constexpr size_t kMiB = 1024 * 1024;

bool have(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string random_bytes(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

// The bytes a line most likes to spoil: IAC (FF) and CR NUL.
std::string ff_and_cr_nul(size_t n) {
    std::string s;
    while (s.size() < n) s += s.size() % 3 == 0 ? std::string("\xFF\xFF", 2) : std::string("\r\0", 2);
    s.resize(n);
    return s;
}

std::string read_file(const std::string& path) { return LineSystem::read_file(path); }

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Waits (bounded) until `pred` holds; true when it did.
template <class Pred>
bool eventually(Pred pred, int timeout_ms = 10000) {
    const int64_t until = wall_ms() + timeout_ms;
    while (!pred()) {
        if (wall_ms() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

enum class Line { telnet, tcp };

// One node, its line of the given kind, and a caller's directory.
class Transfers : public ::testing::TestWithParam<Line> {
protected:
    void SetUp() override {
        for (const char* p : {"sz", "rz", "zip", "unzip", "lhasa"})
            if (!have(p)) GTEST_SKIP() << p << " is not installed (tools/install-deps)";
        std::string why;
        ASSERT_TRUE(sys.create(1, &why)) << why;
        // The caller's side runs a real rz or sz on the loaded test machine
        // while the node waits at its prompt: a long inactivity time keeps a
        // slow caller program from being taken for a caller who went away
        // (300 s on the nodes' tenfold clock is only 30 s of real time).
        SystemConfig cfg = sys.record<SystemConfig>("node1/SYSTEM.CFG");
        cfg.inactivity_secs = 6000;
        sys.put_record("node1/SYSTEM.CFG", cfg);
        if (GetParam() == Line::tcp) {
            sys.add_host_cfg(1, "com1 = tcp://127.0.0.1:" + std::to_string(sys.port(1)) + "\n");
            c.raw = true;
        }
        caller_dir = sys.dir + "/caller";
        fs::create_directories(caller_dir);
    }

    void start_and_log_on() {
        ASSERT_TRUE(sys.start(1)) << sys.diagnostics();
        ASSERT_TRUE(dial(c, sys.port(1)));
        ASSERT_TRUE(log_on(c, kSysopName, kSysopPassword));
        ASSERT_TRUE(to_main_menu(c));
        ASSERT_TRUE(play(c, {{"", "F"}, {"Command", ""}}));
    }

    // Chooses a protocol by its key (the first choice asks, later ones offer a default).
    ::testing::AssertionResult choose(const char* key) {
        if (!c.wait_for("Available Transfer Protocols", kPromptMs))
            return ::testing::AssertionFailure() << "no protocol menu: " << c.text;
        if (!c.wait_for("Zmodem (batch)", kPromptMs)) return ::testing::AssertionFailure() << "no Zmodem line";
        return play(c, {{"", key}});
    }

    // The caller's program on the call, once the node says the transfer is ready.
    CallerRun caller(const std::vector<std::string>& argv, size_t cut_after = 0) {
        if (!c.wait_for("(Ctrl-X) to abort.\r\n", kPromptMs)) return {};
        return run_on_call(c, argv, caller_dir, sys.dir + "/caller.err", kTransferMs, cut_after);
    }

    std::string area(const std::string& area_dir, const std::string& name) const {
        return sys.sys() + "/files/" + area_dir + "/" + name;
    }

    UserRecord sysop() const { return sys.record<UserRecord>("common/USERINFO.DAT"); }

    LineSystem sys;
    TelnetCaller c;
    std::string caller_dir;
};

// A batch ZMODEM download of three files (random bytes, FF and CR NUL, and
// 20 MiB), then YMODEM and XMODEM-1K downloads of one file each: every file
// arrives whole, and each is credited once in the caller's record, the
// system's totals and SYSTEM.LOG.
TEST_P(Transfers, DownloadsArriveWholeAndAreCredited) {
    const std::string r1 = random_bytes(kMiB, 1), ff = ff_and_cr_nul(kMiB), big = random_bytes(20 * kMiB, 2);
    const std::string y1 = random_bytes(kMiB, 3), x1 = random_bytes(kMiB, 4);  // XMODEM pads to whole 1K blocks
    for (const auto& [name, bytes] : {std::pair{"R1.BIN", &r1}, {"FF.BIN", &ff}, {"BIG.BIN", &big},
                                      {"Y1.BIN", &y1}, {"X1.BIN", &x1}})
        write_file(area("general", name), *bytes);
    start_and_log_on();
    const UserRecord before = sysop();

    ASSERT_TRUE(play(c, {{"", "D"}}));
    ASSERT_TRUE(choose("Z"));
    ASSERT_TRUE(play(c, {{"File 1: ", "R1.BIN\r"}, {"  ok", ""}, {"File 2: ", "FF.BIN\r"}, {"  ok", ""},
                         {"File 3: ", "BIG.BIN\r"}, {"  ok", ""}, {"File 4: ", "\r"}, {"Total Size:", ""},
                         {"(Enter)=Download? ", "\r"}}));
    CallerRun run = caller({"rz", "-q"});
    ASSERT_EQ(run.status, 0) << read_file(sys.dir + "/caller.err") << sys.diagnostics();
    ASSERT_TRUE(play(c, {{"R1.BIN  1048576 bytes", ""}, {"FF.BIN  1048576 bytes", ""},
                         {"BIG.BIN  20971520 bytes", ""}, {"Command", ""}}))
        << read_file(sys.dir + "/caller.err") << sys.diagnostics();

    ASSERT_TRUE(play(c, {{"", "D"}}));
    ASSERT_TRUE(choose("Y"));
    ASSERT_TRUE(play(c, {{"File 1: ", "Y1.BIN\r"}, {"  ok", ""}, {"File 2: ", "\r"}, {"(Enter)=Download? ", "\r"}}));
    run = caller({"rb", "-q"});
    ASSERT_EQ(run.status, 0) << read_file(sys.dir + "/caller.err");
    ASSERT_TRUE(play(c, {{"Y1.BIN  1048576 bytes", ""}, {"Command", ""}}));

    ASSERT_TRUE(play(c, {{"", "D"}}));
    ASSERT_TRUE(choose("X"));
    ASSERT_TRUE(play(c, {{"File to download: ", "X1.BIN\r"}, {"(Enter)=Download? ", "\r"}}));
    run = caller({"rx", "-q", "-c", "X1.BIN"});
    ASSERT_EQ(run.status, 0) << read_file(sys.dir + "/caller.err");
    ASSERT_TRUE(play(c, {{"X1.BIN  1048576 bytes", ""}, {"Command", ""}}));

    for (const auto& [name, bytes] : {std::pair{"R1.BIN", &r1}, {"FF.BIN", &ff}, {"BIG.BIN", &big},
                                      {"Y1.BIN", &y1}, {"X1.BIN", &x1}}) {
        SCOPED_TRACE(name);
        std::string got;
        for (const fs::directory_entry& e : fs::directory_iterator(caller_dir))
            if (strcasecmp(e.path().filename().c_str(), name) == 0) got = read_file(e.path().string());
        EXPECT_EQ(got.size(), bytes->size());
        EXPECT_TRUE(got == *bytes) << "the file arrived changed";
    }

    ASSERT_TRUE(play(c, {{"", "Q"}, {"Command", "G"}, {"Log off system", "\r"}, {"Thank you for calling the", ""}}));
    const long per_file = 1048576 / 1000 * 4 + 20971520 / 1000;  // kilobytes are counted file by file
    EXPECT_TRUE(eventually([&] { return sysop().downloads == before.downloads + 5; })) << +sysop().downloads;
    EXPECT_EQ(+sysop().down_k, before.down_k + per_file);
    const SystemConfig cfg = sys.record<SystemConfig>("node1/SYSTEM.CFG");
    EXPECT_EQ(+cfg.total_downloads, 5u);
    EXPECT_EQ(+cfg.total_down_k, static_cast<uint32_t>(per_file));
    const std::string log = sys.read("common/SYSTEM.LOG");
    for (const char* line : {"R1.BIN 1048576 bytes", "FF.BIN 1048576 bytes", "BIG.BIN 20971520 bytes",
                             "Y1.BIN 1048576 bytes", "X1.BIN 1048576 bytes"}) {
        const size_t at = log.find(line);
        EXPECT_NE(at, std::string::npos) << line << "\n" << log;
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << line << " logged twice";
    }
    sys.stop(1);
}

INSTANTIATE_TEST_SUITE_P(Lines, Transfers, ::testing::Values(Line::telnet, Line::tcp),
                         [](const auto& info) { return info.param == Line::telnet ? "Telnet" : "RawTcp"; });

// Uploads on a telnet line.
class Uploads : public Transfers {};

std::string zip_of(const std::string& dir, const std::string& zip, const std::string& member, const std::string& text) {
    write_file(dir + "/" + member, text);
    const std::string cmd = "cd '" + dir + "' && zip -q '" + zip + "' '" + member + "' && rm -f '" + member + "'";
    return std::system(cmd.c_str()) == 0 ? read_file(dir + "/" + zip) : std::string();
}

// A ZMODEM batch: two announced archives pass the integrity test and are
// listed with their descriptions, a damaged one goes to the trash, an LZH
// passes, a name of the caller's with a blank in it arrives under a DOS
// name and is asked for a description; a name that exists is refused
// before anything is sent.
TEST_P(Uploads, ABatchIsTestedListedAndCredited) {
    write_file(area("general", "HELLO.TXT"), "hello\r\n");
    ASSERT_FALSE(zip_of(caller_dir, "GOOD.ZIP", "readme.txt", "a good archive\n").empty());
    std::string bad = zip_of(caller_dir, "BAD.ZIP", "data.txt", std::string(4000, 'x') + "end\n");
    ASSERT_GT(bad.size(), 60u);
    test::damage_first_member(bad);
    write_file(caller_dir + "/BAD.ZIP", bad);
    write_file(caller_dir + "/DOC.LZH", test::lzh_stored({{"DOC.TXT", "an lzh member\r\n"}}));
    ASSERT_FALSE(zip_of(caller_dir, "odd name.zip", "odd.txt", "odd\n").empty());
    start_and_log_on();
    const UserRecord before = sysop();

    ASSERT_TRUE(play(c, {{"", "U"}}));
    ASSERT_TRUE(choose("Z"));
    ASSERT_TRUE(play(c, {{"File 1: ", "HELLO.TXT\r"}, {"That file exists already!", ""},
                         {"File 1: ", "GOOD.ZIP\r"}, {"Description [", "A good archive\r"},
                         {"File 2: ", "BAD.ZIP\r"}, {"Description [", "A damaged archive\r"},
                         {"File 3: ", "DOC.LZH\r"}, {"Description [", "Lzh documents\r"},
                         {"File 4: ", "\r"}, {"(Enter)=Upload? ", "\r"}}));
    const CallerRun run = caller({"sz", "-q", "GOOD.ZIP", "BAD.ZIP", "DOC.LZH", "odd name.zip"});
    ASSERT_EQ(run.status, 0) << read_file(sys.dir + "/caller.err") << sys.diagnostics();
    ASSERT_TRUE(play(c, {{"File GOOD.ZIP passed compression integrity check.", ""},
                         {"File BAD.ZIP failed compression integrity check.", ""},
                         {"File BAD.ZIP has been moved to Sysop area", ""},
                         {"File DOC.LZH passed compression integrity check.", ""},
                         {"File ODD_NAME.ZIP passed compression integrity check.", ""},
                         {"Enter a description for ODD_NAME.ZIP: ", "A name with a blank\r"},
                         {"Thanks for the upload!", ""},
                         {"Command", ""}}))
        << sys.diagnostics();
    const std::string listing = read_file(area("uploads", "files.bbs"));
    for (const char* want : {"GOOD.ZIP", "A good archive", "DOC.LZH", "Lzh documents", "ODD_NAME.ZIP",
                             "A name with a blank"})
        EXPECT_NE(listing.find(want), std::string::npos) << want << "\n" << listing;
    EXPECT_EQ(listing.find("BAD.ZIP"), std::string::npos) << listing;
    EXPECT_TRUE(read_file(area("uploads", "GOOD.ZIP")) == read_file(caller_dir + "/GOOD.ZIP"));
    EXPECT_TRUE(read_file(area("uploads", "DOC.LZH")) == read_file(caller_dir + "/DOC.LZH"));
    EXPECT_TRUE(fs::exists(sys.sys() + "/trash/BAD.ZIP"));
    EXPECT_FALSE(fs::exists(area("uploads", "BAD.ZIP")));
    for (const fs::directory_entry& e : fs::directory_iterator(sys.sys() + "/files/uploads"))
        EXPECT_EQ(e.path().filename().string().find(' '), std::string::npos) << e.path();
    ASSERT_TRUE(play(c, {{"", "Q"}, {"Command", "G"}, {"Log off system", "\r"}, {"Thank you for calling the", ""}}));
    EXPECT_TRUE(eventually([&] { return sysop().uploads == before.uploads + 3; })) << +sysop().uploads;
    EXPECT_EQ(+sysop().bad_uploads, before.bad_uploads + 1);
    EXPECT_EQ(+sys.record<SystemConfig>("node1/SYSTEM.CFG").total_uploads, 3u);
    const std::string log = sys.read("common/SYSTEM.LOG");
    EXPECT_NE(log.find("Upload denied. File HELLO.TXT exists already."), std::string::npos) << log;
    EXPECT_NE(log.find("File BAD.ZIP moved to C:\\TRASH\\"), std::string::npos) << log;
    for (const auto& [name, sent] : {std::pair{"GOOD.ZIP", "GOOD.ZIP"}, {"DOC.LZH", "DOC.LZH"}, {"ODD_NAME.ZIP", "odd name.zip"}}) {
        const std::string line = std::string("File uploaded :  ") + name + ", " +
                                 std::to_string(fs::file_size(caller_dir + "/" + sent)) + " bytes";
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }

    sys.stop(1);
}

// The caller's program dies and the call drops in the middle of a 20 MiB
// upload: the part received is removed, nothing is listed, and the node
// takes the next call.
TEST_P(Uploads, ACallerLostMidUploadLeavesNoPartAndNoEntry) {
    write_file(caller_dir + "/BIG.ZIP", random_bytes(20 * kMiB, 5));
    start_and_log_on();
    ASSERT_TRUE(play(c, {{"", "U"}}));
    ASSERT_TRUE(choose("Z"));
    ASSERT_TRUE(play(c, {{"File 1: ", "BIG.ZIP\r"}, {"Description [", "Never arrives\r"}, {"File 2: ", "\r"},
                         {"(Enter)=Upload? ", "\r"}}));
    const CallerRun run = caller({"sz", "-q", "BIG.ZIP"}, 4 * kMiB);
    ASSERT_TRUE(run.cut) << "the transfer ended before the cut: " << run.status;

    // The node hangs up and waits again: the next caller gets in.
    TelnetCaller next;
    next.raw = c.raw;
    ASSERT_TRUE(dial(next, sys.port(1))) << sys.diagnostics();
    ASSERT_TRUE(log_on(next, kSysopName, kSysopPassword));
    for (const fs::directory_entry& e : fs::directory_iterator(sys.sys() + "/files/uploads"))
        EXPECT_NE(strcasecmp(e.path().filename().c_str(), "BIG.ZIP"), 0) << e.path() << " was left";
    EXPECT_EQ(read_file(area("uploads", "files.bbs")).find("BIG.ZIP"), std::string::npos);
    EXPECT_EQ(sys.read("common/SYSTEM.LOG").find("File uploaded : BIG.ZIP"), std::string::npos);
    sys.stop(1);
}

INSTANTIATE_TEST_SUITE_P(Lines, Uploads, ::testing::Values(Line::telnet),
                         [](const auto&) { return "Telnet"; });

// View lists a real ZIP's members in the columns the node reads, and Read
// shows a member's text.
class Archives : public Transfers {};

TEST_P(Archives, ViewListsARealZipAndReadShowsAMember) {
    ASSERT_FALSE(zip_of(sys.sys() + "/files/general", "T.ZIP", "readme.txt", "Hello from inside the archive.\r\n").empty());
    start_and_log_on();
    ASSERT_TRUE(play(c, {{"", "V"}, {"Compressed file to View: ", "T.ZIP\r"}, {"Contents of T.ZIP", ""},
                         {" Length  Method", ""}, {"readme.txt", ""}, {"(A)gain, (Enter)=quit? ", "R"},
                         {"Compressed file to Read: ", "README.TXT\r"}, {"Hello from inside the archive.", ""},
                         {"Any key to continue", " "}, {"(Enter)=quit? ", "\r"}, {"Command", ""}}))
        << sys.diagnostics();
    sys.stop(1);
}

INSTANTIATE_TEST_SUITE_P(Lines, Archives, ::testing::Values(Line::telnet), [](const auto&) { return "Telnet"; });

}  // namespace
}  // namespace qv::lines
