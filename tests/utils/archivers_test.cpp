// qvarc run as the node runs it: by the tool's name (argv[0]) with the whole
// argument string as one argument, over the real zip, unzip and lhasa.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/file.h"
#include "platform/spawn.h"
#include "tests/support/lzh_stored.h"
#include "tests/support/support.h"

namespace qv::utils {
namespace {

namespace fs = std::filesystem;

// Runs the program at QV_QVARC under several tool names on real archives in a temporary directory,
// and judges it by its exit code, its output and the files it leaves. SetUp makes a good T.ZIP and
// T.LZH in area; the tests list, unpack, copy or damage them, with work as the usual target. run
// starts one tool, waits for it and hands back its status and, if asked, what it printed. have
// looks for the outside programs first, so that a machine without them skips these tests instead
// of failing them.
bool have(const char* p) { return std::system(("command -v " + std::string(p) + " >/dev/null 2>&1").c_str()) == 0; }

class Archivers : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so no test meets a
        // half-made set of archives.
        for (const char* p : {"zip", "unzip", "lhasa"})
            if (!have(p)) GTEST_SKIP() << p << " is not installed (tools/install-deps)";
        t.make_dir("area");
        t.make_dir("work");
        t.write("src/readme.txt", "Hello from the archive.\r\n");
        t.write("src/docs/guide.txt", "a guide\r\n");
        // 5000 d's here and 700 x's in the LZH's DATA.BIN: the content of work/data.bin later
        // tells which archive wrote it.
        t.write("src/data.bin", std::string(5000, 'd'));
        // zip runs inside src so that the members get relative names such as docs/guide.txt. The
        // quotes keep a blank in the temporary path from splitting it.
        const std::string cmd = "cd '" + t.path("src") + "' && zip -q -r '" + t.path("area/T.ZIP") +
                                "' readme.txt docs data.bin";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        // lhasa reads LZH archives but does not make them, so this one is built in memory with its
        // members stored.
        t.write("area/T.LZH", test::lzh_stored({{"README.TXT", "lzh text\r\n"}, {"DATA.BIN", std::string(700, 'x')}}));
    }

    // Runs the tool named `tool` with `args` in `dir`; its exit code, its output in `out`.
    int run(const char* tool, const std::string& args, const std::string& dir, std::string* out = nullptr) {
        plat::SpawnSpec s;
        s.program = QV_QVARC;
        s.argv = {tool, args};
        s.working_dir = dir;
        plat::File f;
        const std::string out_path = t.path("out.txt");
        // Truncated each time, or a shorter output would keep the tail of an earlier run. EXPECT
        // is used because a fatal ASSERT cannot stand in a function that returns a value.
        EXPECT_EQ(plat::open_file(f, out_path, plat::Access::write, plat::Share::deny_none, plat::Create::truncate),
                  plat::IoErr::ok);
        s.stdout_fd = f.fd();
        const int status = plat::run(s);
        f.close();
        if (out) *out = t.read("out.txt");
        return status;
    }

    // Gives a full path, so it holds whatever working directory the tool is started in.
    std::string area(const std::string& n) const { return t.path("area/" + n); }
    test::TempDir t;
};

TEST_F(Archivers, TheZipTableListsEveryMemberForTheNode) {
    std::string out;
    ASSERT_EQ(run("PKZIP.EXE", " -v " + area("T.ZIP"), t.path()), 0);
    ASSERT_EQ(run("PKZIP.EXE", " -v " + area("T.ZIP"), t.path(), &out), 0);
    std::istringstream in(out);
    std::vector<std::string> names;
    bool rows = false;
    int after_header = 0;
    for (std::string l; std::getline(in, l);) {
        // The line with " Length" starts the count. The ruler after it makes 1 and is passed over,
        // the members make 2, 3 and 4, and the closing ruler fails the test for "----" and ends
        // the loop.
        if (l.find(" Length") != std::string::npos) rows = true;
        else if (rows && ++after_header > 1 && l.find("----") == std::string::npos) {
            std::istringstream w(l);
            std::string x;
            // After nine reads x holds the ninth word, which is the member's name.
            for (int i = 0; i < 9 && w >> x; ++i) {}
            names.push_back(x);
        } else if (rows && after_header > 1) {
            break;
        }
    }
    // guide.txt comes without docs/, and the directory itself has no row.
    EXPECT_EQ(names, (std::vector<std::string>{"readme.txt", "guide.txt", "data.bin"})) << out;
}

TEST_F(Archivers, IntegrityTestsPassGoodArchivesAndFailDamagedOnes) {
    std::string zip = t.read("area/T.ZIP");
    test::damage_first_member(zip);
    t.write("area/BAD.ZIP", zip);
    t.write("area/NOT.ZIP", "not an archive at all");
    std::string lzh = t.read("area/T.LZH");
    // XOR with a value other than 0 is sure to change the byte, whatever it was.
    lzh[40] = static_cast<char>(lzh[40] ^ 0x5A);  // in the first member's data
    t.write("area/BAD.LZH", lzh);
    // 60 bytes cannot hold the second member, whose data alone is 700.
    t.write("area/CUT.LZH", t.read("area/T.LZH").substr(0, 60));
    t.write("area/NOT.LZH", "junk\n");
    struct Case {
        const char* tool;
        const char* args;
        const char* file;
        bool good;
    };
    // NONE.ZIP is never written: a missing archive must fail like a damaged one.
    const Case kCases[] = {
        {"PKUNZIP.EXE", " -t ", "T.ZIP", true},   {"PKUNZIP.EXE", " -t ", "BAD.ZIP", false},
        {"PKUNZIP.EXE", " -t ", "NOT.ZIP", false}, {"PKUNZIP.EXE", " -t ", "NONE.ZIP", false},
        {"LHARC.EXE", " t ", "T.LZH", true},       {"LHARC.EXE", " t ", "BAD.LZH", false},
        {"LHARC.EXE", " t ", "CUT.LZH", false},    {"LHARC.EXE", " t ", "NOT.LZH", false},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.file);
        // Just zero or not zero is compared, so the tools may use different codes for a failure.
        EXPECT_EQ(run(k.tool, k.args + area(k.file), t.path()) == 0, k.good);
    }
}

// The node's extract lines: ZIP "archive dir member", LHARC " e archive dir/ member".
TEST_F(Archivers, OneMemberIsExtractedByItsNameInAnyCase) {
    // The member is asked for as GUIDE.TXT, but the file gets the name stored in the archive.
    EXPECT_EQ(run("PKUNZIP.EXE", area("T.ZIP") + " " + t.path("work") + " GUIDE.TXT", t.path("work")), 0);
    EXPECT_EQ(t.read("work/guide.txt"), "a guide\r\n");  // from docs/, without its directory
    EXPECT_EQ(run("LHARC.EXE", " e " + area("T.LZH") + " " + t.path("work") + "/ README.TXT", t.path("work")), 0);
    bool found = false;
    // The case of the extracted name is left open: the directory is searched ignoring case, and
    // the content must match too.
    for (const fs::directory_entry& e : fs::directory_iterator(t.path("work")))
        if (strcasecmp(e.path().filename().c_str(), "README.TXT") == 0) found = t.read("work/" + e.path().filename().string()) == "lzh text\r\n";
    EXPECT_TRUE(found);
    // 11 is unzip's own code for no matching member; for LHARC below, a failure of whatever number
    // will do.
    EXPECT_EQ(run("PKUNZIP.EXE", area("T.ZIP") + " " + t.path("work") + " NOTHERE.TXT", t.path("work")), 11);
    EXPECT_NE(run("LHARC.EXE", " e " + area("T.LZH") + " " + t.path("work") + "/ NOTHERE.TXT", t.path("work")), 0);
}

// The unpack of an upload for the scan or the conversion: every member, flat.
TEST_F(Archivers, AnUploadIsUnpackedWholeAndFlat) {
    EXPECT_EQ(run("PKUNZIP.EXE", "T.ZIP " + t.path("work"), t.path("area")), 0);
    EXPECT_TRUE(t.exists("work/readme.txt"));
    EXPECT_TRUE(t.exists("work/guide.txt"));
    EXPECT_TRUE(t.exists("work/data.bin"));
    EXPECT_FALSE(t.exists("work/docs"));
    // A member of the name of a file there is not written over: the unpack fails.
    fs::copy(area("T.LZH"), t.path("work/T.LZH"));
    // This command line names no target, so the archive was copied into work and unpacks there.
    // Its DATA.BIN meets the data.bin left by the ZIP.
    EXPECT_NE(run("LHARC.EXE", " e T.LZH", t.path("work")), 0);
    EXPECT_EQ(t.read("work/data.bin"), std::string(5000, 'd'));
    EXPECT_NE(run("PKUNZIP.EXE", "T.ZIP " + t.path("work"), t.path("area")), 0);
    // With the clashing files gone the same command must succeed, which shows that the clash was
    // what stopped it. The LZH goes too and is copied again.
    fs::remove_all(t.path("work"));
    t.make_dir("work");
    fs::copy(area("T.LZH"), t.path("work/T.LZH"));
    EXPECT_EQ(run("LHARC.EXE", " e T.LZH", t.path("work")), 0);
    EXPECT_EQ(t.read("work/data.bin"), std::string(700, 'x'));
}

TEST_F(Archivers, AddMakesAZipOfTheMemberOrOfTheDirectory) {
    t.write("work/NOTE.TXT", "note\r\n");
    // The archive is named without an extension, and .ZIP is added to it.
    EXPECT_EQ(run("PKZIP.EXE", "-a  " + t.path("work/JOHN") + " " + t.path("work/NOTE.TXT"), t.path("work")), 0);
    ASSERT_TRUE(t.exists("work/JOHN.ZIP"));
    EXPECT_EQ(run("PKUNZIP.EXE", " -t " + t.path("work/JOHN.ZIP"), t.path()), 0);
    // A conversion: everything in the work directory into the new archive.
    t.write("conv/A.TXT", "a");
    t.write("conv/B.TXT", "b");
    // With no member named, the content of the working directory is packed. The new archive lies
    // in area, outside conv, so it cannot take itself in.
    EXPECT_EQ(run("PKZIP.EXE", " -a " + area("NEW.ZIP"), t.path("conv")), 0);
    std::string out;
    ASSERT_EQ(run("PKZIP.EXE", " -v " + area("NEW.ZIP"), t.path(), &out), 0);
    EXPECT_NE(out.find("A.TXT"), std::string::npos) << out;
    EXPECT_NE(out.find("B.TXT"), std::string::npos) << out;
}

TEST_F(Archivers, AnLzhCannotBeMadeAndSaysSo) {
    t.write("work/NOTE.TXT", "note\r\n");
    EXPECT_NE(run("LHARC.EXE", " a " + t.path("work/JOHN") + " " + t.path("work/NOTE.TXT"), t.path("work")), 0);
    EXPECT_FALSE(t.exists("work/JOHN.LZH"));
    // A name that is no known tool gives 2, whatever its arguments.
    EXPECT_EQ(run("NOTATOOL.EXE", "x", t.path()), 2);
}

}  // namespace
}  // namespace qv::utils
