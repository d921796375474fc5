// The install: `cmake --install` of this build into a new prefix, and the
// Debian package cpack makes of it, installed with dpkg into a root of its
// own.  In both, the installed qvinit writes a system whose start scripts run
// the installed qvbbs (no path of the build or the source tree in any file of
// it), and the installed node, with the installed modem, takes a telnet call.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/version.h"
#include "tests/lines/dialogue.h"
#include "tests/lines/line_system.h"
#include "tests/support/support.h"

namespace qv::lines {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr const char* kPrograms[] = {"qvbbs", "qvmodem", "quorcon", "nodeset", "oslrun", "qvinit", "qvctl", "qvcon"};

std::string sh_quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a command line; its exit status, with its output (both streams) in `out`.
int run(const std::string& cmd, std::string& out) {
    out.clear();
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    while (size_t got = fread(buf, 1, sizeof buf, p)) out.append(buf, got);
    const int st = pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::string exe_of(int pid) {
    std::error_code ec;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
}

// The programs, the sample content and the documentation of an installed tree.
void expect_installed_tree(const std::string& root) {
    for (const char* p : kPrograms) {
        SCOPED_TRACE(p);
        const std::string path = root + "/bin/" + p;
        EXPECT_EQ(access(path.c_str(), X_OK), 0) << path;
        std::string out;
        EXPECT_EQ(run(sh_quoted(path) + " --version", out), 0);
        EXPECT_EQ(out, std::string(p) + " (Quorvane) " + std::string(kVersion) + "\n");
    }
    EXPECT_TRUE(fs::is_directory(root + "/share/quorvane/sample/screens"));
    EXPECT_TRUE(fs::exists(root + "/share/quorvane/sample/doors/demo/greeter.sh"));
    EXPECT_TRUE(fs::exists(root + "/share/doc/quorvane/README.md"));
}

// A system written by the installed qvinit names only installed programs, and
// its node takes a telnet call from the installed programs.
void expect_system_runs(const std::string& bin) {
    LineSystem sys;
    sys.programs = bin;
    std::string why;
    ASSERT_TRUE(sys.create(1, &why)) << why;

    const std::string build = build_dir();
    for (const auto& e : fs::recursive_directory_iterator(sys.sys())) {
        if (!e.is_regular_file() || e.file_size() > (1 << 20)) continue;
        const std::string bytes = LineSystem::read_file(e.path().string());
        // The programs linked into the system (the archivers, the scanner)
        // may name their sources in their debugging information.
        if (bytes.starts_with("\x7f" "ELF")) continue;
        EXPECT_EQ(bytes.find(build), std::string::npos) << e.path() << " names the build tree";
        EXPECT_EQ(bytes.find(QV_SOURCE_DIR), std::string::npos) << e.path() << " names the source tree";
    }
    EXPECT_NE(sys.read("node1/run").find("QVBBS=\"" + bin + "/qvbbs\""), std::string::npos) << sys.read("node1/run");

    ASSERT_TRUE(sys.start(1)) << sys.diagnostics();
    EXPECT_EQ(exe_of(sys.node_pid(1)), bin + "/qvbbs");
    EXPECT_EQ(exe_of(sys.modem_pid(1)), bin + "/qvmodem");
    TelnetCaller c;
    ASSERT_TRUE(dial(c, sys.port(1)));
    ASSERT_TRUE(log_on(c, kSysopName, kSysopPassword));
    ASSERT_TRUE(log_off(c));
    if (::testing::Test::HasFailure()) std::fprintf(stderr, "%s\n", sys.diagnostics().c_str());
}

class InstallTree : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("QV_TEST_BIN")) GTEST_SKIP() << "QV_TEST_BIN is not set";
        prefix = tmp.path("prefix");
    }
    TempDir tmp;
    std::string prefix;
};

TEST_F(InstallTree, CmakeInstallIntoAPrefixRunsFromThere) {
    std::string out;
    ASSERT_EQ(run("cmake --install " + sh_quoted(build_dir()) + " --prefix " + sh_quoted(prefix), out), 0) << out;
    expect_installed_tree(prefix);
    expect_system_runs(prefix + "/bin");
}

// The package: its fields and files, then dpkg's own install of it into a root
// of its own (the machine's packages stay as they are); that needs root.
TEST_F(InstallTree, TheDebianPackageInstallsAndRuns) {
    std::string out;
    const std::string pkg = tmp.path("pkg");
    ASSERT_EQ(run("cpack -G DEB --config " + sh_quoted(build_dir() + "/CPackConfig.cmake") + " -B " + sh_quoted(pkg),
                  out),
              0)
        << out;
    std::string deb;
    for (const auto& e : fs::directory_iterator(pkg))
        if (e.path().extension() == ".deb") deb = e.path().string();
    ASSERT_FALSE(deb.empty()) << out;
    ASSERT_EQ(run("dpkg-deb -f " + sh_quoted(deb) + " Package Version Depends", out), 0) << out;
    EXPECT_NE(out.find("Package: quorvane\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Version: " + std::string(kVersion) + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("libc6"), std::string::npos) << "the package names the libraries it needs: " << out;
    ASSERT_EQ(run("dpkg-deb -c " + sh_quoted(deb), out), 0) << out;
    for (const char* p : kPrograms) EXPECT_NE(out.find("./usr/bin/" + std::string(p) + "\n"), std::string::npos) << p;
    EXPECT_NE(out.find("./usr/share/quorvane/sample/screens/"), std::string::npos);

    if (geteuid() != 0) GTEST_SKIP() << "dpkg installs the package only for root";
    const std::string root = tmp.path("root");
    for (const char* d : {"var/lib/dpkg/info", "var/lib/dpkg/updates", "var/lib/dpkg/triggers"})
        fs::create_directories(root + "/" + d);
    std::ofstream(root + "/var/lib/dpkg/status").close();
    // The root has no packages of its own: what the package depends on is the
    // machine's (this machine runs the installed programs).
    ASSERT_EQ(run("dpkg --root=" + sh_quoted(root) + " --log=/dev/null --force-depends --force-not-root -i " +
                      sh_quoted(deb),
                  out),
              0)
        << out;
    ASSERT_EQ(run("dpkg --root=" + sh_quoted(root) + " -s quorvane", out), 0) << out;
    EXPECT_NE(out.find("Status: install ok installed"), std::string::npos) << out;
    expect_installed_tree(root + "/usr");
    expect_system_runs(root + "/usr/bin");
}

}  // namespace
}  // namespace qv::lines
