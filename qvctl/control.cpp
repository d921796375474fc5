// Starting and stopping a node, with systemd or by qvctl itself.
#include "qvctl/control.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "cable/cable.h"
#include "platform/file.h"
#include "platform/spawn.h"
#include "qvctl/processes.h"
#include "qvctl/systemd.h"

namespace qv::ctl {

namespace {

constexpr int kLookMs = 50;          // how often a start looks whether the node runs
constexpr size_t kOutTail = 2000;    // what of run.out a failed start shows
constexpr int kKilledWaitMs = 5000;  // a killed node's processes are gone well within this

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool systemds(const Control& c, const NodeEntry& e) { return c.use_systemd && systemd_has(e.number, e.dir); }

bool has_dir(const NodeEntry& e) {
    if (!e.dir.empty()) return true;
    std::fprintf(stderr, "qvctl: node %d: its directory %s is not found\n", e.number, e.dos_dir.c_str());
    return false;
}

std::string out_tail(const NodeEntry& e) {
    std::string out;
    (void)plat::read_whole_file(e.dir + "/" + kOutFile, out);
    return out.size() > kOutTail ? out.substr(out.size() - kOutTail) : out;
}

// The start script's process id in run.pid, written whole under another
// name and renamed into place.
void record_pid(const NodeEntry& e, pid_t pid) {
    const std::string path = e.dir + "/" + kPidFile;
    const std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << pid << "\n";
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) std::fprintf(stderr, "qvctl: node %d: cannot write %s: %s\n", e.number, path.c_str(), ec.message().c_str());
}

void forget_pid(const NodeEntry& e) { (void)plat::remove_file(e.dir + "/" + kPidFile); }

// The start script, headless, in a session of its own so that it outlives
// qvctl and its terminal; its output goes to run.out.
bool start_own(const Control& c, const NodeEntry& e) {
    const std::string script = e.dir + "/run";
    if (::access(script.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "qvctl: node %d: no start script %s\n", e.number, script.c_str());
        return false;
    }
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = ::open((e.dir + "/" + kOutFile).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    plat::SpawnSpec spec;
    spec.program = script;
    spec.argv = {"run"};
    spec.working_dir = e.dir;
    spec.env = {{"QV_CONSOLE", "none"}};
    spec.stdin_fd = in;
    spec.stdout_fd = out;
    spec.stderr_fd = out;
    spec.own_session = true;
    plat::Child child = plat::spawn(spec);
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
    if (!child.started()) {
        std::fprintf(stderr, "qvctl: node %d: cannot start %s\n", e.number, script.c_str());
        return false;
    }
    record_pid(e, child.pid());
    // Started once the node program holds its number; a script that ends
    // before that did not start it.
    const int64_t until = now_ms() + c.start_wait_ms;
    while (!node_program_runs(c.table, e.number)) {
        if (child.wait_for(kLookMs)) {
            forget_pid(e);
            std::fprintf(stderr, "qvctl: node %d did not start (its start script ended with %d):\n%s", e.number,
                         child.status(), out_tail(e).c_str());
            return false;
        }
        if (now_ms() >= until) {
            std::printf("Node %d: the start script runs (pid %d); its node program is not up after %d s\n",
                        e.number, static_cast<int>(child.pid()), c.start_wait_ms / 1000);
            return true;
        }
    }
    std::printf("Node %d started (pid %d)\n", e.number, static_cast<int>(child.pid()));
    return true;
}

// The virtual modems of the node's directory (their lock files name them)
// go with the node: SIGTERM, which hangs their line up, then SIGKILL.
void stop_modems(const NodeEntry& e) {
    constexpr int kPorts = 8;  // COM1-COM8
    for (int port = 1; port <= kPorts; ++port) {
        std::ifstream in(e.dir + "/" + cable::lock_name(port));
        long pid = 0;
        if (!(in >> pid) || pid <= 1 || !alive(static_cast<pid_t>(pid))) continue;
        if (command_of(static_cast<pid_t>(pid)) != "qvmodem") continue;
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        if (!wait_gone(static_cast<pid_t>(pid), kKilledWaitMs)) ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
}

// SIGTERM to the start script (or the node program), which ends the call as
// a hang-up does; after stop_wait_ms, SIGKILL to what is left of the node.
bool stop_own(const Control& c, const NodeEntry& e) {
    const pid_t pid = find_node_process(e.dir);
    if (pid < 0) {
        forget_pid(e);
        if (node_program_runs(c.table, e.number)) {
            std::fprintf(stderr, "qvctl: node %d runs, but not on this machine (no process in %s)\n", e.number,
                         e.dir.c_str());
            return false;
        }
        std::printf("Node %d is not running\n", e.number);
        return true;
    }
    std::printf("Stopping node %d (pid %d)...\n", e.number, static_cast<int>(pid));
    std::fflush(stdout);
    ::kill(pid, SIGTERM);
    bool stopped = wait_gone(pid, c.stop_wait_ms);
    if (!stopped) {
        std::printf("Node %d did not stop within %d s: killed (SIGKILL)\n", e.number, c.stop_wait_ms / 1000);
        if (::getpgid(pid) == pid) ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        for (pid_t p : node_programs(e.dir)) ::kill(p, SIGKILL);
        stopped = wait_gone(pid, kKilledWaitMs);
    }
    // The node program ends with its script or just after it.
    for (pid_t p : node_programs(e.dir)) stopped = wait_gone(p, kKilledWaitMs) && stopped;
    forget_pid(e);
    if (stopped) stop_modems(e);
    if (stopped) std::printf("Node %d stopped\n", e.number);
    else std::fprintf(stderr, "qvctl: node %d: pid %d is still there\n", e.number, static_cast<int>(pid));
    return stopped;
}

}  // namespace

bool start_node(const Control& c, const NodeEntry& e) {
    if (!has_dir(e)) return false;
    if (systemds(c, e)) {
        const int rc = systemctl("start", e.number);
        if (rc == 0) std::printf("Node %d started (%s)\n", e.number, unit_name(e.number).c_str());
        return rc == 0;
    }
    if (node_program_runs(c.table, e.number) || find_node_process(e.dir) > 0) {
        std::printf("Node %d is running already\n", e.number);
        return true;
    }
    return start_own(c, e);
}

bool stop_node(const Control& c, const NodeEntry& e) {
    if (!has_dir(e)) return false;
    if (systemds(c, e)) {
        const int rc = systemctl("stop", e.number);
        if (rc == 0) std::printf("Node %d stopped (%s)\n", e.number, unit_name(e.number).c_str());
        return rc == 0;
    }
    return stop_own(c, e);
}

bool restart_node(const Control& c, const NodeEntry& e) {
    if (!has_dir(e)) return false;
    if (systemds(c, e)) {
        const int rc = systemctl("restart", e.number);
        if (rc == 0) std::printf("Node %d restarted (%s)\n", e.number, unit_name(e.number).c_str());
        return rc == 0;
    }
    return stop_own(c, e) && start_own(c, e);
}

NodeState node_state(const Control& c, const NodeEntry& e) {
    NodeState s;
    const bool runs = node_program_runs(c.table, e.number);
    if (!e.dir.empty()) {
        const pid_t pid = find_node_process(e.dir);
        s.pid = pid;
        if (systemds(c, e)) s.manager = "systemd";
        else if (pid > 0) {
            std::ifstream in(e.dir + "/" + kPidFile);
            long recorded = 0;
            s.manager = (in >> recorded) && recorded == pid ? "qvctl" : "by hand";
        }
        s.state = runs ? "running" : pid > 0 ? "starting" : "stopped";
    } else {
        s.state = runs ? "running" : "stopped";
    }
    return s;
}

}  // namespace qv::ctl
