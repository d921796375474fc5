// The systemd unit and the logrotate block qvinit writes beside a system:
// what they say, and systemd-analyze's verdict on the unit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/support.h"
#include "tools/sample_install.h"
#include "tools/service_files.h"

namespace qv::sample {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Runs the command through the shell and returns its exit status, or -1 when no pipe opens or the
// command ends by a signal. Earlier output in `out` is dropped first, and stderr is merged in.
int run(const std::string& cmd, std::string& out) {
    out.clear();
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    while (size_t got = fread(buf, 1, sizeof buf, p)) out.append(buf, got);
    const int st = pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Each test gets a freshly installed two-node system in its own temporary directory; `dir` is its
// path without the trailing slash, ready to be put into expected lines.
class ServiceFiles : public ::testing::Test {
protected:
    void SetUp() override {
        opt.dir = tmp.path("bbs") + "/";  // a trailing slash is not part of the paths written
        opt.nodes = 2;
        opt.sysop = "Ada Sysop";
        opt.password = "secret1";
        opt.service_user = "bbsuser";
        std::string why;
        // A failed install is fatal here, so the test body does not run against a half-written
        // system.
        ASSERT_TRUE(install(opt, QV_SAMPLE_DIR, "/opt/qv/bin/qvbbs", why)) << why;
        dir = tmp.path("bbs");
    }
    TempDir tmp;
    Options opt;
    std::string dir;
};

TEST_F(ServiceFiles, TheUnitRunsEachNodesStartScriptConfined) {
    const std::string unit = tmp.read("bbs/quorvane-node@.service");
    // The newline put before and the one ending each entry make this a whole-line match, so a
    // longer setting that merely contains the text does not pass.
    for (const std::string& line : std::vector<std::string>{
             "User=bbsuser\n",
             "WorkingDirectory=" + dir + "/node%i\n",
             "Environment=QV_CONSOLE=none\n",
             "ExecStart=\"" + dir + "/node%i/run\"\n",
             std::string("KillMode=mixed\n"),
             "TimeoutStopSec=" + std::to_string(kStopTimeoutSecs) + "\n",
             std::string("Restart=on-failure\n"),
             std::string("RestartPreventExitStatus=1\n"),
             std::string("NoNewPrivileges=yes\n"),
             std::string("ProtectSystem=strict\n"),
             "ReadWritePaths=\"" + dir + "\"\n",
             std::string("WantedBy=multi-user.target\n"),
         })
        EXPECT_NE(unit.find("\n" + line), std::string::npos) << line << unit;
}

// A "%" in the system's path is not a specifier of the unit.
TEST(ServiceUnit, APercentInThePathIsWrittenAsOne) {
    // systemd reads "%%" as a plain percent sign, so "100%bbs" must come out as "100%%bbs", while
    // the "%i" of the node directory stays single to be replaced by the instance name.
    const std::string unit = service_unit("/srv/100%bbs", "bbs");
    EXPECT_NE(unit.find("WorkingDirectory=/srv/100%%bbs/node%i\n"), std::string::npos) << unit;
    EXPECT_NE(unit.find("ExecStart=\"/srv/100%%bbs/node%i/run\"\n"), std::string::npos) << unit;
}

TEST_F(ServiceFiles, TheLogrotateBlockRenamesAndCompressesALaterRound) {
    const std::string conf = tmp.read("bbs/logrotate.conf");
    EXPECT_NE(conf.find("\"" + dir + "/common/SYSTEM.LOG\" \"" + dir + "/common/ERROR.LOG\" {\n"), std::string::npos)
        << conf;
    for (const char* line : {"    su bbsuser bbsuser\n", "    nocreate\n", "    nocopytruncate\n", "    compress\n",
                             "    delaycompress\n", "    missingok\n"})
        EXPECT_NE(conf.find(line), std::string::npos) << line << conf;
    // The four leading spaces matter: without them the search would hit the tail of
    // "nocopytruncate".
    EXPECT_EQ(conf.find("    copytruncate"), std::string::npos);
}

// systemd-analyze loads the unit as systemd would, for node 1: it must find
// nothing to say; a start script that cannot be run is reported.
TEST_F(ServiceFiles, SystemdAnalyzeVerifiesTheUnit) {
    std::string out;
    if (run("systemd-analyze --version", out) != 0) GTEST_SKIP() << "systemd-analyze is not installed: " << out;
    const fs::path instance = fs::path(dir) / "quorvane-node@1.service";
    // The instance name comes from the link's file name: "@1" turns node%i into node1. The
    // relative target resolves beside the link.
    fs::create_symlink("quorvane-node@.service", instance);
    EXPECT_EQ(run("systemd-analyze verify " + instance.string(), out), 0) << out;
    // Warnings can come with exit status 0, so the merged output must be empty too.
    EXPECT_EQ(out, "");

    // All three execute bits go, since root may still execute a file that has any one of them.
    fs::permissions(dir + "/node1/run", fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::remove);
    EXPECT_NE(run("systemd-analyze verify " + instance.string(), out), 0) << out;
    EXPECT_NE(out.find("node1/run is not executable"), std::string::npos) << out;
}

}  // namespace
}  // namespace qv::sample
