// Every program, run for real: --version, --help and -h print on standard
// output and end with 0, an unknown switch gets one line on standard error
// and the exit status 2, and none of them writes a file (the working
// directory and HOME stay empty).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/version.h"
#include "platform/spawn.h"
#include "tests/support/support.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

struct Program {
    const char* name;
    const char* path;  // below the build tree
    const char* help_starts;
};

constexpr Program kPrograms[] = {
    {"qvbbs", "node/qvbbs", "Usage: qvbbs"},
    {"qvmodem", "modem/qvmodem", "usage: qvmodem"},
    {"quorcon", "config/quorcon", "quorcon: the configuration editor"},
    {"nodeset", "nodeset/nodeset", "nodeset: the node setup program"},
    {"oslrun", "runner/oslrun", "usage: oslrun"},
    {"qvinit", "tools/qvinit", "Usage: qvinit"},
    {"qvctl", "qvctl/qvctl", "usage: qvctl"},
    {"qvcon", "qvcon/qvcon", "usage: qvcon"},
    {"qvxfer", "xfer/qvxfer", "usage: qvxfer"},
    {"qvarc", "utils/qvarc", "usage: PKZIP|PKUNZIP|LHARC"},
    {"qvscan", "utils/qvscan", "usage: qvscan"},
};

struct Answer {
    int status;
    std::string out, err;
};

std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> v;
    for (const auto& e : fs::recursive_directory_iterator(dir)) v.push_back(e.path().string());
    return v;
}

std::string build_tree() {
    const char* bin = std::getenv("QV_TEST_BIN");
    return bin ? bin : "";
}

class ProgramSwitches : public ::testing::TestWithParam<Program> {
protected:
    void SetUp() override {
        if (build_tree().empty()) GTEST_SKIP() << "QV_TEST_BIN is not set";
        program_ = build_tree() + "/" + GetParam().path;
        tmp_.make_dir("work");
        tmp_.make_dir("home");
        tmp_.make_dir("out");
    }
    void TearDown() override {
        if (program_.empty()) return;
        EXPECT_EQ(entries(tmp_.path("work")), std::vector<std::string>{}) << "in the working directory";
        EXPECT_EQ(entries(tmp_.path("home")), std::vector<std::string>{}) << "in HOME";
    }
    // The program with `arg`, in the empty directory, its output kept apart.
    Answer run(const std::string& arg) {
        const std::string out = tmp_.path("out/stdout"), err = tmp_.path("out/stderr");
        const std::string cmd = "HOME='" + tmp_.path("home") + "' '" + program_ + "' '" + arg + "' </dev/null >'" +
                                out + "' 2>'" + err + "'";
        Answer r;
        r.status = plat::run_shell({}, cmd, tmp_.path("work"));
        r.out = tmp_.read("out/stdout");
        r.err = tmp_.read("out/stderr");
        return r;
    }
    std::string program_;
    TempDir tmp_;
};

TEST_P(ProgramSwitches, VersionHelpAndAnUnknownSwitch) {
    const Program& p = GetParam();

    const Answer version = run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string(p.name) + " (Quorvane) " + std::string(kVersion) + "\n");
    EXPECT_EQ(version.err, "");

    const Answer help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with(p.help_starts)) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos) << "the help names --version:\n" << help.out;
    EXPECT_EQ(help.err, "");

    const Answer h = run("-h");
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(h.out, help.out);
    EXPECT_EQ(h.err, "");

    const Answer bad = run("--no-such-switch");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, std::string(p.name) + ": unknown switch --no-such-switch (" + p.name +
                           " --help lists them)\n");
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, ProgramSwitches, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

// The node keeps its DOS switches: only a "--" word is a mistake for it, and
// --version answers beside them without the node starting.
TEST(NodeProgramSwitches, DosSwitchesBesideTheAnswers) {
    if (build_tree().empty()) GTEST_SKIP() << "QV_TEST_BIN is not set";
    TempDir tmp;
    tmp.make_dir("work");
    const std::string qvbbs = build_tree() + "/node/qvbbs";
    EXPECT_EQ(plat::run_shell({}, "'" + qvbbs + "' /L /B2400 --version >../out 2>&1", tmp.path("work")), 0);
    EXPECT_EQ(tmp.read("out"), "qvbbs (Quorvane) " + std::string(kVersion) + "\n");
    EXPECT_EQ(plat::run_shell({}, "'" + qvbbs + "' /L --bogus >../out 2>&1", tmp.path("work")), 2);
    EXPECT_EQ(tmp.read("out"), "qvbbs: unknown switch --bogus (qvbbs --help lists them)\n");
    EXPECT_EQ(entries(tmp.path("work")), std::vector<std::string>{});
}

}  // namespace
}  // namespace qv::test
