// qvscan as the node runs it (in the work directory, with the setting's
// argument string), over a stand-in clamscan that exits as ClamAV's does:
// only a clean scan is clean.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/spawn.h"
#include "tests/support/support.h"
#include "utils/scanner.h"

namespace qv::utils {
namespace {

namespace fs = std::filesystem;

TEST(ScannerArgs, TheSettingBecomesClamscansArguments) {
    EXPECT_EQ(scanner_argv({"*.*"}), (std::vector<std::string>{"clamscan", "--no-summary", "--infected", "--recursive", "--", "."}));
    EXPECT_EQ(scanner_argv({}).back(), ".");
    EXPECT_EQ(scanner_argv({"/A", "FOO.EXE"}).back(), "FOO.EXE");
    EXPECT_EQ(scanner_argv({"--daemon", "."}).front(), "clamdscan");
    for (const auto& [status, code] : {std::pair{0, kScanClean}, {1, kScanInfected}, {2, kScanFailed}, {40, kScanFailed},
                                       {137, kScanFailed}, {-1, kScanFailed}})
        EXPECT_EQ(scan_code(status), code) << status;
}

class Scanner : public ::testing::Test {
protected:
    void SetUp() override {
        t.make_dir("bin");
        t.write("work/UPLOAD.TXT", "unpacked");
    }
    // A clamscan that records its arguments and exits with `how`.
    void stand_in(const std::string& name, const std::string& how) {
        t.write("bin/" + name, "#!/bin/sh\necho \"$@\" > '" + t.path("args.txt") + "'\n" + how + "\n");
        fs::permissions(t.path("bin/" + name), fs::perms::owner_all, fs::perm_options::add);
    }
    int scan(const std::string& args) {
        plat::SpawnSpec s;
        s.program = QV_QVSCAN;
        s.argv = {"QVSCAN.EXE", args};
        s.working_dir = t.path("work");
        // Only the stand-in is on the path (and the shell it runs under).
        s.env = {{"PATH", t.path("bin") + ":/bin:/usr/bin"}};
        return plat::run(s);
    }
    test::TempDir t;
};

TEST_F(Scanner, ExitCodesOfTheStandInReachTheNode) {
    struct Case {
        const char* how;
        int code;
    };
    const Case kCases[] = {
        {"exit 0", kScanClean}, {"exit 1", kScanInfected}, {"exit 2", kScanFailed},
        {"kill -9 $$", kScanFailed},  // killed mid-scan: not clean
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.how);
        stand_in("clamscan", k.how);
        EXPECT_EQ(scan("*.*"), k.code);
        EXPECT_EQ(t.read("args.txt"), "--no-summary --infected --recursive -- .\n");
    }
    stand_in("clamdscan", "exit 1");
    EXPECT_EQ(scan("--daemon *.*"), kScanInfected);
    EXPECT_EQ(t.read("args.txt"), "--no-summary --infected --fdpass --multiscan -- .\n");
}

TEST_F(Scanner, WithoutClamAVTheScanFails) {
    // The path holds no clamscan at all (a system where ClamAV is not installed).
    plat::SpawnSpec s;
    s.program = QV_QVSCAN;
    s.argv = {"QVSCAN.EXE", "*.*"};
    s.working_dir = t.path("work");
    s.env = {{"PATH", t.path("bin")}};
    EXPECT_EQ(plat::run(s), kScanFailed);
}

}  // namespace
}  // namespace qv::utils
