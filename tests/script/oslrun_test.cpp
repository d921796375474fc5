// oslrun as a program: its usage text, exit codes, load failure and a run
// that goes on after a stand-in's status line message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/spawn.h"
#include "tests/script/script_fixture.h"

namespace qv::test {
namespace {

class OslrunProgram : public ::testing::Test {
protected:
    void SetUp() override {
        const char* bin = std::getenv("QV_TEST_BIN");
        if (!bin) GTEST_SKIP() << "QV_TEST_BIN is not set";
        program_ = std::string(bin) + "/runner/oslrun";
    }
    // Runs oslrun with `args` (already quoted) in the directory, input from
    // `keys`; the exit code, with the output in out_.
    int run(const std::string& args, const std::string& keys = {}) {
        dir_.write("KEYS.IN", keys);
        int rc = plat::run_shell({}, "'" + program_ + "' " + args + " < KEYS.IN > OUT.TXT 2>&1", dir_.path());
        out_ = dir_.read("OUT.TXT");
        return rc;
    }
    std::string program_;
    TempDir dir_;
    std::string out_;
};

TEST_F(OslrunProgram, WithoutAnArgumentItShowsTheUsage) {
    EXPECT_EQ(run(""), 1);
    EXPECT_EQ(visible(out_), "\\r\\nusage: oslrun <filename>");
    EXPECT_EQ(run("''"), 1);
    EXPECT_EQ(visible(out_), "\\r\\nusage: oslrun <filename>");
}

TEST_F(OslrunProgram, AMissingFile) {
    EXPECT_EQ(run("NOSUCH.OSL"), 1);
    EXPECT_EQ(visible(out_), "\\e[1;31mError loading program\\e[0;37m");
}

TEST_F(OslrunProgram, HangupAndTheScriptGoesOn) {
    dir_.write("BYE.OSL", dos_text("main()\n{\n  int c;\n  puts(\"before\");\n  hangup();\n  c = getche();\n"
                                   "  puts(\" after\");\n}\n"));
    EXPECT_EQ(run("BYE.OSL", "k"), 0);
    EXPECT_EQ(visible(out_), "before\\r\\n\\e7\\e[25;1H\\e[2Klogoff() function called.\\e8k after\\r\\n");
}

TEST_F(OslrunProgram, AScriptErrorShowsItsText) {
    dir_.write("ERR.OSL", dos_text("main()\n{\n  int x\n}\n"));
    EXPECT_EQ(run("ERR.OSL"), 0);
    EXPECT_EQ(visible(out_), "\\e[1;31m\\r\\nsemicolon expected\\e[0;37m\\e[1;31m in line 4\\r\\n\\e[0;37m}\\r\\n");
}

}  // namespace
}  // namespace qv::test
