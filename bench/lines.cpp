// A node on its modem line, measured from outside with real processes: a
// qvinit system whose node 1 runs its start script, starts its qvmodem and
// answers telnet callers on 127.0.0.1.
//
//   idle_cpu        CPU of the node and its modem while the node waits for a
//                   call, over 30 s, in % of one core (utime + stime of
//                   /proc/<pid>/stat, and the scheduler's own count)
//   prompt_cpu      the same with a caller sitting at the main menu's prompt
//   first_byte_ms   connect to the first byte of the logon, median; on the
//                   real clock with what it takes beyond the pauses the
//                   answer and the logon prescribe (400 ms on the sample
//                   system), and on a clock 1000 times faster, where those
//                   pauses shrink to the poll's millisecond
//   first_prompt_ms connect to "Your Name/Handle", the same ways
//   echo_us         a key typed at a prompt to its echo, median microseconds
//   rss_MB          resident memory of the node with a caller at the main menu
//   display_MBps    a 1 MiB ANSI menu screen received by the caller, with the
//                   local screen mirroring it: headless (the cell model only)
//                   and with the console on a terminal, where the frames the
//                   renderer drew and their bytes are counted
//
// Run by `make bench`; about two minutes, most of it the two 30 s samples.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "formats/system_config.h"
#include "platform/pty.h"
#include "tests/lines/line_system.h"
#include "tests/lines/telnet_caller.h"

namespace {

using namespace qv::lines;

constexpr int kCpuSampleSecs = 30;
constexpr int kLatencyCalls = 9;
constexpr int kFastLatencyCalls = 25;
constexpr int kEchoSamples = 400;
constexpr size_t kDisplayBytes = 1 << 20;
constexpr int kDisplayRounds = 5;
constexpr std::string_view kScreenEnd = "--end of the long screen--";
constexpr int kWaitMs = 10000;

// The pauses the answer and the logon make on the way, on the real clock:
// the waiting screen and the logon each empty the receive buffer (50 ms
// after each), "Ring detected" shows for 100 ms, and the modem's response
// delay comes before the answer command and after its result.  Before the
// name prompt the buffer is emptied twice more.
constexpr double kSettleMs = 50, kRingShowMs = 100;
double prescribed_first_byte_ms(double response_delay_ms) { return 2 * kSettleMs + kRingShowMs + 2 * response_delay_ms; }
double prescribed_prompt_ms(double response_delay_ms) { return prescribed_first_byte_ms(response_delay_ms) + 2 * kSettleMs; }

bool failed = false;

void fail(const std::string& what) {
    std::fprintf(stderr, "bench_lines: %s\n", what.c_str());
    failed = true;
}

// CPU used by a process so far: the kernel's ticks (utime + stime) and the
// scheduler's nanoseconds.
struct Cpu {
    double tick_s = 0;
    double sched_s = 0;
};

Cpu cpu_of(int pid) {
    Cpu c;
    std::string stat = LineSystem::read_file("/proc/" + std::to_string(pid) + "/stat");
    const size_t paren = stat.rfind(')');
    if (paren == std::string::npos) return c;
    std::istringstream in(stat.substr(paren + 2));
    std::vector<std::string> f;
    for (std::string w; in >> w;) f.push_back(w);
    // After the name: state(0) ... utime(11) stime(12).
    if (f.size() > 12) c.tick_s = (std::stod(f[11]) + std::stod(f[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::istringstream sched(LineSystem::read_file("/proc/" + std::to_string(pid) + "/schedstat"));
    double ns = 0;
    if (sched >> ns) c.sched_s = ns / 1e9;
    return c;
}

double resident_mb(int pid) {
    std::istringstream in(LineSystem::read_file("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) != 0) continue;
        return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0;
}

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The node and its modem over `secs` seconds, in % of one core.
void sample_cpu(LineSystem& sys, const char* name) {
    const int node = sys.node_pid(1), modem = sys.modem_pid(1);
    if (node <= 0 || modem <= 0) return fail(std::string(name) + ": no node or modem");
    const Cpu n0 = cpu_of(node), m0 = cpu_of(modem);
    std::this_thread::sleep_for(std::chrono::seconds(kCpuSampleSecs));
    const Cpu n1 = cpu_of(node), m1 = cpu_of(modem);
    auto pct = [](double a, double b) { return 100.0 * (b - a) / kCpuSampleSecs; };
    std::printf("%-16s node %.4f %% (sched %.4f %%)   modem %.4f %% (sched %.4f %%)   over %d s\n", name,
                pct(n0.tick_s, n1.tick_s), pct(n0.sched_s, n1.sched_s), pct(m0.tick_s, m1.tick_s),
                pct(m0.sched_s, m1.sched_s), kCpuSampleSecs);
}

// The SysOp's logon up to the main menu's prompt.
bool to_main_menu(TelnetCaller& c, int port) {
    return c.dial(port, kWaitMs) && c.wait_for("Your Name/Handle ", kWaitMs) &&
           c.type(std::string(kSysopName) + " " + kSysopPassword + "\r") &&
           c.wait_for("Check for new mail and bulletins", kWaitMs) && c.type("N") &&
           c.wait_for("min left) ", kWaitMs) && c.wait_for("Command", kWaitMs);
}

// Calls that hang up at the name prompt, each after the node is ready
// again; the two medians in milliseconds, and on the real clock what they
// take beyond the prescribed pauses.
void latency(LineSystem& sys, int calls, int settle_ms, const char* name, bool real_clock) {
    std::vector<double> first, prompt;
    for (int i = 0; i < calls; ++i) {
        TelnetCaller c;
        const int64_t t0 = wall_us();
        if (!c.connect(sys.port(1))) return fail(std::string(name) + ": no connection");
        while (c.text.empty() && !c.closed() && wall_us() - t0 < kWaitMs * 1000LL) c.pump(50);
        const int64_t t1 = wall_us();
        if (c.text.find(kBusyText) != std::string::npos) return fail(std::string(name) + ": the line was busy");
        if (!c.wait_for("Your Name/Handle ", kWaitMs)) return fail(std::string(name) + ": no name prompt");
        const int64_t t2 = wall_us();
        first.push_back((t1 - t0) / 1000.0);
        prompt.push_back((t2 - t0) / 1000.0);
        c.hang_up();
        // The node hangs up, logs, and initialises the modem again.
        std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
    }
    std::printf("%-16s first byte %.1f ms   first prompt %.1f ms   (median of %d calls)\n", name, median(first),
                median(prompt), calls);
    if (!real_clock) return;
    const double delay = sys.record<qv::SystemConfig>("node1/SYSTEM.CFG").response_delay_ms;
    std::printf("%-16s first byte +%.1f ms beyond %.0f ms prescribed   first prompt +%.1f ms beyond %.0f ms\n",
                "latency (beyond)", median(first) - prescribed_first_byte_ms(delay), prescribed_first_byte_ms(delay),
                median(prompt) - prescribed_prompt_ms(delay), prescribed_prompt_ms(delay));
}

// A key typed at the name prompt and its echo: a letter, then a backspace
// that takes it away again ("\b \b"), so the line never fills.
void echo(LineSystem& sys) {
    TelnetCaller c;
    if (!c.dial(sys.port(1), kWaitMs) || !c.wait_for("Your Name/Handle ", kWaitMs)) return fail("echo: no prompt");
    std::vector<double> us;
    for (int i = 0; i < kEchoSamples; ++i) {
        const bool letter = i % 2 == 0;
        const int64_t t0 = wall_us();
        c.type(letter ? "a" : "\b");
        if (!c.wait_for(letter ? "a" : "\b \b", kWaitMs)) return fail("echo: no echo");
        us.push_back(static_cast<double>(wall_us() - t0));
    }
    std::printf("%-16s %.0f us median, %.0f us 90th percentile (%d keys)\n", "echo", median(us),
                [&] {
                    std::vector<double> v = us;
                    std::sort(v.begin(), v.end());
                    return v[v.size() * 9 / 10];
                }(),
                kEchoSamples);
}

std::string long_ansi_screen(size_t size) {
    std::string s = "\x1b[2J";
    const char* colors[] = {"\x1b[0;1;36;40m", "\x1b[0;33;44m", "\x1b[0;1;37;41m", "\x1b[0;32;40m"};
    for (int row = 0; s.size() < size - 64; ++row) {
        s += colors[row % 4];
        s += "\x1b[" + std::to_string(row % 24 + 1) + ";1H";
        for (int i = 0; i < 6 && s.size() < size - 64; ++i) s += "Quorvane \xb0\xb1\xb2\xdb BBS ";
        s += "\r\n";
    }
    s += "\x1b[0m";
    s += kScreenEnd;
    s += "\r\n";
    return s;
}

// The menu screen again and again: Q (back to the Main board, nothing to do
// while on it) shows it anew.  The time runs from the first byte after the
// key (its echo, which follows the 50 ms the key reader waits after emptying
// the receive buffer) to the end of the screen.  Returns the median rate in
// MB/s (10^6 bytes).
double display_rate(LineSystem& sys, TelnetCaller& c, size_t bytes) {
    std::vector<double> rates;
    for (int i = 0; i < kDisplayRounds; ++i) {
        c.forget();
        const size_t raw0 = c.raw_bytes;
        if (!c.type("Q")) return -1;
        const int64_t until = wall_us() + kWaitMs * 1000LL;
        while (c.raw_bytes == raw0 && c.connected() && wall_us() < until) c.pump(kWaitMs);
        const int64_t t0 = wall_us();
        if (!c.wait_for(kScreenEnd, kWaitMs)) {
            fail("display: the screen did not come whole");
            return -1;
        }
        const int64_t t1 = wall_us();
        if (c.raw_bytes - raw0 < bytes) fail("display: fewer bytes than the screen has");
        rates.push_back(static_cast<double>(bytes) / static_cast<double>(t1 - t0));
        if (!c.wait_for("Command", kWaitMs)) fail("display: no prompt after the screen");
    }
    (void)sys;
    return median(rates);
}

std::unique_ptr<LineSystem> make_system(const std::string& scale, bool fixed_speed) {
    auto sys = std::make_unique<LineSystem>();
    sys->time_scale = scale;
    std::string why;
    if (!sys->create(1, &why)) {
        fail(why);
        return nullptr;
    }
    if (fixed_speed) {
        // The port runs at the connect speed already: no reopening on connect.
        qv::SystemConfig cfg = sys->record<qv::SystemConfig>("node1/SYSTEM.CFG");
        cfg.init_baud = 9600;
        sys->put_record("node1/SYSTEM.CFG", cfg);
    }
    sys->write("menus/MAINM.ANS", long_ansi_screen(kDisplayBytes));
    return sys;
}

void real_clock_figures() {
    auto sys = make_system("1", false);
    if (!sys || !sys->start(1)) return fail("the node did not start\n" + (sys ? sys->diagnostics() : ""));
    std::this_thread::sleep_for(std::chrono::seconds(2));  // its first modem init
    sample_cpu(*sys, "idle_cpu");
    latency(*sys, kLatencyCalls, 2500, "latency (real)", true);
    echo(*sys);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    TelnetCaller c;
    if (!to_main_menu(c, sys->port(1))) return fail("no main menu\n" + sys->diagnostics());
    std::printf("%-16s node %.2f MB   modem %.2f MB   (caller at the main menu)\n", "rss",
                resident_mb(sys->node_pid(1)), resident_mb(sys->modem_pid(1)));
    const double rate = display_rate(*sys, c, kDisplayBytes);
    std::printf("%-16s %.1f MB/s  (1 MiB ANSI menu screen, headless console: cell model kept)\n", "display", rate);
    sample_cpu(*sys, "prompt_cpu");
}

void fast_clock_figures() {
    auto sys = make_system("1000", true);
    if (!sys || !sys->start(1)) return fail("the fast node did not start\n" + (sys ? sys->diagnostics() : ""));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    latency(*sys, kFastLatencyCalls, 100, "latency (x1000)", false);
}

// The console on a terminal: a pseudo-terminal of 80 x 25 whose other side
// this program reads as the SysOp's screen would be drawn.
void terminal_figures() {
    auto sys = make_system("1", false);
    if (!sys) return;
    qv::plat::Pty pty;
    if (pty.open(80, 25) != qv::plat::IoErr::ok) return fail("no pseudo-terminal");
    std::atomic<bool> stop{false};
    std::atomic<size_t> drawn{0}, frames{0};
    std::thread reader([&] {
        std::string tail;
        while (!stop) {
            pollfd p{pty.master_fd(), POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            uint8_t buf[65536];
            const long k = pty.read(buf, sizeof buf);
            if (k <= 0) continue;
            drawn += static_cast<size_t>(k);
            // A frame that changes cells hides the cursor first.
            tail.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(k));
            for (size_t at = tail.find("\x1b[?25l"); at != std::string::npos; at = tail.find("\x1b[?25l", at + 1))
                ++frames;
            tail.erase(0, tail.size() > 5 ? tail.size() - 5 : 0);
        }
    });
    sys->terminal = pty.slave_path();
    if (sys->start(1)) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        TelnetCaller c;
        if (to_main_menu(c, sys->port(1))) {
            c.wait_quiet(300, kWaitMs);
            const size_t d0 = drawn, f0 = frames;
            const int64_t t0 = wall_us();
            const double rate = display_rate(*sys, c, kDisplayBytes);
            const double secs = (wall_us() - t0) / 1e6;
            const double mb_drawn = (drawn - d0) / 1e6;
            std::printf("%-16s %.1f MB/s  (tty console)  renderer: %zu frames, %.0f frames/s, %.2f MB drawn for "
                        "%d MiB received\n",
                        "display", rate, frames - f0, (frames - f0) / secs, mb_drawn, kDisplayRounds);
        } else {
            fail("tty console: no main menu\n" + sys->diagnostics());
        }
    } else {
        fail("tty console: the node did not start\n" + sys->diagnostics());
    }
    sys->stop_all();
    stop = true;
    reader.join();
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("bench_lines: a node and its virtual modem on 127.0.0.1 (%u cores)\n",
                std::thread::hardware_concurrency());
    fast_clock_figures();
    terminal_figures();
    real_clock_figures();
    return failed ? 1 : 0;
}
