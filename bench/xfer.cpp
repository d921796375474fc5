// ZMODEM download rate of a 20 MiB file through a node, beside the same
// transfer with sz and rz joined directly.
//
//   direct          sz | rz on a socket pair: what lrzsz does without a line
//   telnet, tcp     a qvinit system's node on 127.0.0.1 sends the file with
//                   its sample "Zmodem (batch)" protocol (qvxfer, sz) to a
//                   caller whose rz gets the call (telnet: IAC doubled and
//                   undone on the way); the time runs from the caller's
//                   "download ready" to rz's end
//   ratio           node rate / direct rate (the aim: at least 0.8)
//
// Each figure is the median of three runs.  Run by `make bench`; about 20 s.
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "formats/user.h"
#include "tests/lines/dialogue.h"
#include "tests/lines/line_system.h"
#include "tests/lines/lrzsz_caller.h"
#include "tests/lines/telnet_caller.h"

namespace {

using namespace qv::lines;
namespace fs = std::filesystem;

constexpr size_t kFileBytes = 20 * 1024 * 1024;
constexpr int kRuns = 3;
constexpr int kRunMs = 60000;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void write_random(const std::string& path) {
    std::mt19937 gen(7);
    std::string s(kFileBytes, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xFF);
    std::ofstream(path, std::ios::binary) << s;
}

pid_t start(const std::vector<std::string>& argv, const std::string& dir, int fd) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        dup2(fd, 0);
        dup2(fd, 1);
        std::vector<char*> a;
        for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        execvp(a[0], a.data());
        _exit(127);
    }
    return pid;
}

// sz and rz on the two ends of one socket pair; MB/s.
double direct_rate(const std::string& file, const std::string& into) {
    fs::remove_all(into);
    fs::create_directories(into);
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
    const int64_t t0 = wall_us();
    const pid_t s = start({"sz", "-q", file}, "/", sv[0]);
    const pid_t r = start({"rz", "-q"}, into, sv[1]);
    ::close(sv[0]);
    ::close(sv[1]);
    int st1 = 0, st2 = 0;
    waitpid(s, &st1, 0);
    waitpid(r, &st2, 0);
    const double secs = static_cast<double>(wall_us() - t0) / 1e6;
    return st1 == 0 && st2 == 0 ? kFileBytes / secs / 1e6 : 0;
}

bool fail(const std::string& what) {
    std::fprintf(stderr, "bench_xfer: %s\n", what.c_str());
    return false;
}

// kRuns downloads in one call; the rates in MB/s.
bool node_rates(bool telnet, std::vector<double>& rates) {
    LineSystem sys;
    std::string why;
    if (!sys.create(1, &why)) return fail(why);
    TelnetCaller c;
    if (!telnet) {
        sys.add_host_cfg(1, "com1 = tcp://127.0.0.1:" + std::to_string(sys.port(1)) + "\n");
        c.raw = true;
    }
    write_random(sys.sys() + "/files/general/BIG.BIN");
    const std::string into = sys.dir + "/caller";
    if (!sys.start(1)) return fail("the node did not start: " + sys.diagnostics());
    // One call for each run; between them the SysOp's kilobytes of the day
    // are given back, as three downloads of 20 MiB pass his daily allowance.
    for (int i = 0; i < kRuns; ++i) {
        qv::UserRecord u = sys.record<qv::UserRecord>("common/USERINFO.DAT");
        u.down_k_today = 0;
        sys.put_record("common/USERINFO.DAT", u);
        fs::remove_all(into);
        fs::create_directories(into);
        if (!dial(c, sys.port(1)) || !log_on(c, kSysopName, kSysopPassword) || !to_main_menu(c) ||
            !play(c, {{"", "F"}, {"Command", ""}}))
            return fail("no logon: " + c.text);
        const char* key = i == 0 ? "Z" : "\r";  // later the caller's default
        if (!play(c, {{"", "D"}, {"Available Transfer Protocols", key}, {"File 1: ", "BIG.BIN\r"},
                      {"File 2: ", "\r"}, {"(Enter)=Download? ", "\r"}, {"(Ctrl-X) to abort.\r\n", ""}}))
            return fail("no download: " + c.text);
        const int64_t t0 = wall_us();
        const CallerRun run = run_on_call(c, {"rz", "-q"}, into, sys.dir + "/rz.err", kRunMs);
        const double secs = static_cast<double>(wall_us() - t0) / 1e6;
        if (run.status != 0 || fs::file_size(into + "/BIG.BIN") != kFileBytes) return fail("the transfer failed");
        rates.push_back(kFileBytes / secs / 1e6);
        if (!play(c, {{"Command", "Q"}, {"Command", "G"}, {"Log off system", "\r"}, {"Thank you for calling", ""}}) ||
            !c.wait_closed(kPromptMs))
            return fail("no logoff after the transfer");
        // The node has written the record back once it waits again.
        if (!dial(c, sys.port(1))) return fail("the node does not answer again");
        c.hang_up();
    }
    sys.stop(1);
    return true;
}

}  // namespace

int main() {
    if (std::system("command -v sz >/dev/null && command -v rz >/dev/null") != 0) {
        std::fprintf(stderr, "bench_xfer: lrzsz is not installed (tools/install-deps)\n");
        return 1;
    }
    char tmpl[] = "/tmp/qv-bench-xfer-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string dir = tmpl, file = dir + "/BIG.BIN";
    write_random(file);
    std::vector<double> direct;
    for (int i = 0; i < kRuns; ++i) direct.push_back(direct_rate(file, dir + "/rx"));
    fs::remove_all(dir);
    const double d = median(direct);
    std::printf("bench_xfer: ZMODEM download of a 20 MiB file, median of %d (%u cores)\n", kRuns,
                std::thread::hardware_concurrency());
    std::printf("%-16s %.1f MB/s\n", "direct sz|rz", d);
    for (const bool telnet : {true, false}) {
        std::vector<double> rates;
        if (!node_rates(telnet, rates)) return 1;
        const double r = median(rates);
        std::printf("%-16s %.1f MB/s   ratio %.2f\n", telnet ? "node, telnet" : "node, raw tcp", r, d > 0 ? r / d : 0);
    }
    return 0;
}
