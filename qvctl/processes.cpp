// Finding a node's processes through /proc.
#include "qvctl/processes.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qv::ctl {

namespace {

namespace fs = std::filesystem;

constexpr int kLookAgainMs = 20;  // without a pidfd: how often to look

std::string proc(pid_t pid, const char* what) { return "/proc/" + std::to_string(pid) + "/" + what; }

// The fields of /proc/PID/stat after the command name: state, parent.
bool stat_of(pid_t pid, char& state, pid_t& parent, std::string& comm) {
    std::ifstream in(proc(pid, "stat"));
    std::string line;
    if (!std::getline(in, line)) return false;
    const size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 >= line.size()) return false;
    comm = line.substr(open + 1, close - open - 1);
    std::istringstream rest(line.substr(close + 2));
    return static_cast<bool>(rest >> state >> parent);
}

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

pid_t pid_from_file(const std::string& path) {
    std::ifstream in(path);
    long pid = 0;
    if (!(in >> pid) || pid <= 1) return -1;
    return static_cast<pid_t>(pid);
}

}  // namespace

bool alive(pid_t pid) {
    char state = 0;
    pid_t parent = 0;
    std::string comm;
    return pid > 0 && stat_of(pid, state, parent, comm) && state != 'Z' && state != 'X';
}

std::string cwd_of(pid_t pid) {
    std::error_code ec;
    const fs::path p = fs::read_symlink(proc(pid, "cwd"), ec);
    return ec ? std::string() : p.string();
}

std::string command_of(pid_t pid) {
    char state = 0;
    pid_t parent = 0;
    std::string comm;
    return stat_of(pid, state, parent, comm) ? comm : std::string();
}

std::vector<pid_t> node_programs(const std::string& node_dir) {
    std::vector<pid_t> found;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const auto pid = static_cast<pid_t>(std::stol(name));
        char state = 0;
        pid_t parent = 0;
        std::string comm;
        if (!stat_of(pid, state, parent, comm) || comm != "qvbbs" || state == 'Z') continue;
        if (cwd_of(pid) == node_dir) found.push_back(pid);
    }
    return found;
}

pid_t find_node_process(const std::string& node_dir) {
    // qvctl's own record: trusted while that process still runs there.
    const pid_t recorded = pid_from_file(node_dir + "/" + kPidFile);
    if (recorded > 0 && alive(recorded) && cwd_of(recorded) == node_dir) return recorded;
    // Else the node program, or the start script it runs under.
    for (pid_t pid : node_programs(node_dir)) {
        char state = 0;
        pid_t parent = 0;
        std::string comm;
        if (stat_of(pid, state, parent, comm) && parent > 1 && alive(parent) && cwd_of(parent) == node_dir) {
            std::string parent_comm;
            pid_t grand = 0;
            if (stat_of(parent, state, grand, parent_comm) && parent_comm != "qvbbs") return parent;
        }
        return pid;
    }
    return -1;
}

bool wait_gone(pid_t pid, int timeout_ms) {
    const int64_t until = now_ms() + timeout_ms;
#ifdef SYS_pidfd_open
    const long fd = syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        pollfd p{static_cast<int>(fd), POLLIN, 0};
        while (alive(pid)) {
            const int64_t left = until - now_ms();
            if (left <= 0) break;
            // Readable once the process has ended; a zombie whose parent has
            // not collected it yet counts as gone.
            (void)poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 1000)));
        }
        ::close(static_cast<int>(fd));
        return !alive(pid);
    }
#endif
    while (alive(pid) && now_ms() < until) (void)poll(nullptr, 0, kLookAgainMs);
    return !alive(pid);
}

}  // namespace qv::ctl
