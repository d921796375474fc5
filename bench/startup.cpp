// The node program on the sample system, in a terminal (a pseudo-terminal of
// 80 x 25 that this program reads as the SysOp's screen):
//   first_prompt  - from starting `qvbbs /L` to the first prompt on the local
//                   screen ("Fast Sysop log on"), in milliseconds;
//   rss_MB        - the node's resident memory once the SysOp's fast logon
//                   has reached the main menu's prompt.
// The sample system is written once with this build's qvinit; each iteration
// is one whole local call that ends with Goodbye.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/clock.h"
#include "platform/pty.h"
#include "platform/spawn.h"
#include "platform/waitable.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kPassword = "secret1";
constexpr int64_t kPromptWaitMs = 20000;

struct Build {
    std::string qvinit, qvbbs;
};

// The programs beside this one in the build tree: bench/ is next to tools/ and node/.
Build find_build() {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path root = self.parent_path().parent_path();
    return {(root / "tools" / "qvinit").string(), (root / "node" / "qvbbs").string()};
}

std::string make_system(const Build& b) {
    const std::string dir = "/tmp/qv-bench-startup-" + std::to_string(::getpid());
    std::error_code ec;
    fs::remove_all(dir, ec);
    const std::string cmd = b.qvinit + " " + dir + " --password " + kPassword + " --qvbbs " + b.qvbbs + " >/dev/null";
    if (std::system(cmd.c_str()) != 0) return {};
    return dir;
}

double resident_mb(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) != 0) continue;
        std::istringstream fields(line.substr(6));
        long kb = 0;
        fields >> kb;
        return kb / 1024.0;
    }
    return 0;
}

// The SysOp's screen as the node drew it on the pseudo-terminal (the bytes,
// escape sequences and all; the texts waited for are drawn in one piece).
class Screen {
public:
    explicit Screen(qv::plat::Pty& pty) : pty_(pty) {}
    // Reads until `text` has been drawn since the last call; false on time-out
    // or when the node's side closed.
    bool wait_for(const std::string& text) {
        const auto until = Clock::now() + std::chrono::milliseconds(kPromptWaitMs);
        for (;;) {
            if (const size_t at = seen_.find(text); at != std::string::npos) {
                seen_.erase(0, at + text.size());
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) return false;
            qv::plat::Waitable* w[] = {&pty_};
            qv::plat::clock().wait(w, left);
            std::array<uint8_t, 8192> buf;
            const long got = pty_.read(buf.data(), buf.size());
            if (got < 0) return false;
            seen_.append(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(got));
        }
    }
    void type(const std::string& keys) {
        pty_.write(reinterpret_cast<const uint8_t*>(keys.data()), keys.size());
    }
    // Keeps reading what the node draws until it has gone.
    void drain_until_closed() {
        std::array<uint8_t, 8192> buf;
        for (int i = 0; i < 2000; ++i) {
            qv::plat::Waitable* w[] = {&pty_};
            qv::plat::clock().wait(w, 10);
            if (pty_.read(buf.data(), buf.size()) < 0) return;
        }
    }

private:
    qv::plat::Pty& pty_;
    std::string seen_;
};

void BM_LocalCallStartup(benchmark::State& state) {
    ::unsetenv("QV_CONSOLE");
    const Build b = find_build();
    const std::string sys = make_system(b);
    if (sys.empty()) {
        state.SkipWithError("qvinit could not write the sample system");
        return;
    }
    double rss = 0;
    for (auto _ : state) {
        qv::plat::Pty pty;
        if (pty.open(80, 25) != qv::plat::IoErr::ok) {
            state.SkipWithError("no pseudo-terminal");
            break;
        }
        qv::plat::SpawnSpec spec;
        spec.program = b.qvbbs;
        spec.argv = {"qvbbs", "/L"};
        spec.working_dir = sys + "/node1";
        spec.terminal = pty.slave_path();
        // The pauses of the call after the first prompt pass quickly.
        spec.env = {{"QV_TIME_SCALE", "20"}};
        Screen screen(pty);
        const auto t0 = Clock::now();
        qv::plat::Child child = qv::plat::spawn(spec);
        const bool prompted = child.started() && screen.wait_for("Fast Sysop log on");
        const auto t1 = Clock::now();
        if (!prompted) {
            state.SkipWithError("no first prompt");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        screen.type("Y");
        bool menu = screen.wait_for("Password:");
        if (menu) screen.type(std::string(kPassword) + "\r");
        menu = menu && screen.wait_for("Check for new mail");
        if (menu) screen.type("N");
        menu = menu && screen.wait_for("Command?");
        if (!menu) {
            child.end_group();
            state.SkipWithError("the main menu did not come");
            break;
        }
        rss = resident_mb(child.pid());
        screen.type("G");
        if (screen.wait_for("Log off system")) screen.type("\r");
        screen.drain_until_closed();
        if (!child.wait_for(kPromptWaitMs)) child.end_group();
    }
    state.counters["rss_MB"] = rss;
    std::error_code ec;
    fs::remove_all(sys, ec);
}
BENCHMARK(BM_LocalCallStartup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
