// A headless node waiting for a call, measured from outside with real
// processes: a qvinit system whose node 1 runs its start script headless on
// the host's clock, idle for a window of SECS seconds (60 by default):
//
//   no console       nobody attached to the node's console socket
//   one console      qvcon attached (on a pseudo-terminal that this program
//                    reads), which the node sends the box's clock each second
//
// For each: the node program's CPU in % of one core and its wake-ups (the
// voluntary context switches of /proc/<pid>/status: each is a wait that
// ended), over one window; then its system calls over a second window, as
// `strace -c -f -p` counts them (attaching and detaching adds the one
// restart_syscall of the wait strace interrupted, which is shown apart).
// With the console, qvcon's own CPU and wake-ups too.
//
//   bench_console_idle [SECS]
//
// Run by `make bench`; about four windows long.  Needs strace; without it
// the system calls are left out.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/pty.h"
#include "platform/spawn.h"
#include "tests/lines/line_system.h"

namespace {

using namespace qv::lines;

int g_failures = 0;

void fail(const std::string& why) {
    std::fprintf(stderr, "bench_console_idle: %s\n", why.c_str());
    ++g_failures;
}

struct Usage {
    double cpu_secs = 0;
    long wakeups = 0;
};

Usage usage_of(int pid) {
    Usage u;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t paren = line.rfind(')');
    if (paren != std::string::npos) {
        std::istringstream rest(line.substr(paren + 2));
        std::string field;
        long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) utime = std::atol(field.c_str());
            if (i == 15) stime = std::atol(field.c_str());
        }
        u.cpu_secs = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) u.wakeups = std::atol(line.c_str() + 24);
    return u;
}

// CPU and wake-ups of `pid` over `secs`.
Usage sample(int pid, int secs) {
    const Usage a = usage_of(pid);
    std::this_thread::sleep_for(std::chrono::seconds(secs));
    const Usage b = usage_of(pid);
    return {b.cpu_secs - a.cpu_secs, b.wakeups - a.wakeups};
}

bool have_strace() { return std::system("strace -V >/dev/null 2>&1") == 0; }

struct Calls {
    long total = -1;    // every call strace counted; -1 when it could not
    long restarts = 0;  // of them, the restart of the wait it interrupted
};

// strace -c of `pid` for `secs`: the summary's total, and restart_syscall.
// Its rows are "% time, seconds, usecs/call, calls, [errors], syscall".
Calls syscalls_of(int pid, int secs, const std::string& out) {
    const std::string cmd = "timeout -s INT " + std::to_string(secs) + " strace -c -f -p " + std::to_string(pid) +
                            " -o " + out + " 2>/dev/null";
    (void)std::system(cmd.c_str());
    std::ifstream in(out);
    if (!in) return Calls{};
    Calls c;
    c.total = 0;  // a window without a single call has no rows at all
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::vector<std::string> t;
        for (std::string w; f >> w;) t.push_back(w);
        if (t.size() < 5 || t[0].find_first_not_of("0123456789.") != std::string::npos) continue;
        const long calls = std::atol(t[3].c_str());
        if (t.back() == "total") c.total = calls;
        if (t.back() == "restart_syscall") c.restarts = calls;
    }
    return c;
}

void report(const char* what, const Usage& u, int secs, const Calls& c) {
    std::printf("%-14s cpu %.3f %% of a core, %ld wake-ups in %d s (%.2f/s)", what, 100.0 * u.cpu_secs / secs,
                u.wakeups, secs, static_cast<double>(u.wakeups) / secs);
    if (c.total >= 0)
        std::printf(", %ld system calls in %d s (%ld of them strace's restart of the wait)", c.total, secs,
                    c.restarts);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    const int secs = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
    LineSystem sys;
    sys.time_scale = "1";
    std::string why;
    if (!sys.create(1, &why)) return fail(why), 1;
    if (!sys.start(1)) return fail("the node did not start\n" + sys.diagnostics()), 1;
    std::this_thread::sleep_for(std::chrono::seconds(3));  // its first modem init
    const int node = sys.node_pid(1);
    if (node <= 0) return fail("no node program"), 1;
    const bool strace = have_strace();
    if (!strace) fail("strace is not installed: no system call counts");
    const std::string trace = sys.dir + "/strace.out";

    std::printf("a headless node idle between calls, windows of %d s\n", secs);
    const Usage idle = sample(node, secs);
    const Calls idle_calls = strace ? syscalls_of(node, secs, trace) : Calls{};
    report("no console", idle, secs, idle_calls);

    // qvcon on a terminal of 80 x 26, whose output this program reads away.
    qv::plat::Pty pty;
    if (pty.open(80, 26) != qv::plat::IoErr::ok) return fail("no pseudo-terminal"), 1;
    qv::plat::SpawnSpec spec;
    spec.program = build_dir() + "/qvcon/qvcon";
    spec.argv = {spec.program, "--dir", sys.node_dir(1)};
    spec.terminal = pty.slave_path();
    qv::plat::Child con = qv::plat::spawn(spec);
    if (!con.started()) return fail("qvcon did not start"), 1;
    std::atomic<bool> done{false};
    std::atomic<long> drawn{0};
    std::thread reader([&] {
        uint8_t buf[4096];
        while (!done) {
            pollfd p{pty.master_fd(), POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0) continue;
            const long got = pty.read(buf, sizeof buf);
            if (got < 0) break;
            drawn += got;
        }
    });
    std::this_thread::sleep_for(std::chrono::seconds(2));  // attached, first screen drawn
    const long drawn0 = drawn;
    const Usage con0 = usage_of(con.pid());
    const Usage watched = sample(node, secs);
    const Usage con1 = usage_of(con.pid());
    const long drawn1 = drawn;
    const Calls watched_calls = strace ? syscalls_of(node, secs, trace) : Calls{};
    report("one console", watched, secs, watched_calls);
    if (strace) {
        std::ifstream table(trace);
        for (std::string line; std::getline(table, line);) std::printf("               %s\n", line.c_str());
    }
    const Usage qvcon{con1.cpu_secs - con0.cpu_secs, con1.wakeups - con0.wakeups};
    report("qvcon itself", qvcon, secs, Calls{});
    std::printf("%-14s %ld bytes drawn on its terminal in %d s\n", "", drawn1 - drawn0, secs);

    if (idle.wakeups > 2) fail("the node woke " + std::to_string(idle.wakeups) + " times with nobody watching");
    if (watched.wakeups > 2 * secs + 5) fail("more than a wake-up a second with a console attached");
    con.end_group(500);
    done = true;
    reader.join();
    return g_failures == 0 ? 0 : 1;
}
