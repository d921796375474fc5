// A whole system on real processes, for end-to-end tests and benchmarks:
// qvinit writes it into a directory of its own with its nodes on a free range
// of loopback ports; each node runs its start script (./run) in a process
// group of its own, headless and on a fast clock; the virtual modems the
// nodes start are found by their lock files.  stop() ends every process it
// knows of (TERM, then KILL) and waits for it, so nothing is left running;
// and should the test program itself die, a guard process it leaves behind
// ends them all.
// Header only, so that the benchmarks can use it too.
#pragma once
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "formats/system_config.h"
#include "tests/lines/telnet_caller.h"

namespace qv::lines {

inline constexpr const char* kSysopName = "Ada Sysop";
inline constexpr const char* kSysopPassword = "secret1";

// The build tree: QV_TEST_BIN when set (ctest sets it), else the tree this
// program lies in (bench/ and tests/<area>/ are one and two levels down).
inline std::string build_dir() {
    if (const char* b = std::getenv("QV_TEST_BIN")) return b;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec).parent_path();
    for (int up = 0; up < 3 && !p.empty(); ++up, p = p.parent_path())
        if (fs::exists(p / "tools" / "qvinit") && fs::exists(p / "node" / "qvbbs")) return p.string();
    return ".";
}

// The process runs (a zombie that nobody has reaped yet has ended).
inline bool alive(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return false;
    const size_t paren = line.rfind(')');
    return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] != 'Z';
}

// A loopback port nobody listens on right now.
inline bool port_free(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

class LineSystem {
public:
    LineSystem() = default;
    ~LineSystem() {
        stop_all();
        release_guard();
        if (!dir.empty() && !keep) {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    }
    LineSystem(const LineSystem&) = delete;
    LineSystem& operator=(const LineSystem&) = delete;

    std::string time_scale = "10";  // the nodes' clock runs this much faster (set before create)
    std::string clock_start;        // QV_CLOCK_START of the nodes' clock, when not empty
    std::string terminal;           // a tty path: the nodes' console is that terminal (else headless)
    bool keep = false;              // leave the directory for a look afterwards
    // An installed bin/ whose qvinit writes the system (its start scripts
    // then run the qvbbs beside it); empty: the programs of this build.
    std::string programs;
    bool ssh = false;               // the nodes' lines also take SSH callers (set before create)
    bool web = false;               // and the web page's

    // Writes a system of `nodes` nodes on a random free range of ports.
    bool create(int nodes, std::string* why) {
        const std::string bin = build_dir();
        // The modems leave their node (a session and a double fork of their
        // own); as this process's orphans they are reaped here when they end.
        (void)prctl(PR_SET_CHILD_SUBREAPER, 1);
        char tmpl[] = "/tmp/qv-lines-XXXXXX";
        if (!mkdtemp(tmpl)) return fail(why, "mkdtemp");
        dir = tmpl;
        nodes_ = nodes;
        start_guard();
        // One range of ports for each way in: telnet, then SSH, then the web page.
        const int ranges = 1 + (ssh ? 1 : 0) + (web ? 1 : 0);
        std::random_device rd;
        std::uniform_int_distribution<int> pick(20000, 60000 - ranges * nodes);
        for (int attempt = 0; attempt < 50; ++attempt) {
            base = pick(rd);
            bool all = true;
            for (int k = 0; k < ranges * nodes && all; ++k) all = port_free(base + k);
            if (all) break;
            base = 0;
        }
        if (base == 0) return fail(why, "no free range of ports");
        ssh_base = ssh ? base + nodes : 0;
        web_base = web ? base + nodes * (ssh ? 2 : 1) : 0;
        const std::string qvinit = programs.empty() ? bin + "/tools/qvinit --qvbbs " + qvbbs_path() : programs + "/qvinit";
        std::string cmd = qvinit + " " + dir + "/sys --nodes " + std::to_string(nodes) + " --sysop '" + kSysopName +
                          "' --password " + kSysopPassword + " --port " + std::to_string(base);
        if (ssh) cmd += " --ssh-port " + std::to_string(ssh_base);
        if (web) cmd += " --web-port " + std::to_string(web_base);
        cmd += " >" + dir + "/qvinit.out 2>&1";
        if (std::system(cmd.c_str()) != 0) return fail(why, "qvinit failed: " + read_file(dir + "/qvinit.out"));
        for (int k = 1; k <= nodes; ++k) {
            add_host_cfg(k, "console = none\nmodem_log = modem.log\nmodem_idle_exit_secs = 20\n");
            keep_dtr_guard(k);
        }
        return true;
    }

    // The modems run on the nodes' fast clock, where the 50 ms for which DTR
    // must stay low to hang up would be a few milliseconds of real time: a
    // node that the host keeps waiting between the two halves of a port's
    // reopening would lose its caller.  The guard is kept at 50 ms of real time.
    void keep_dtr_guard(int k) const {
        const std::string rel = "node" + std::to_string(k) + "/SYSTEM.CFG";
        SystemConfig cfg = record<SystemConfig>(rel);
        // An S register holds at most 255.
        const int guard = std::min(255, 5 * std::max(1, std::atoi(time_scale.c_str())));
        std::string init(slot_text(cfg.init_cmd));
        if (!init.empty() && init.back() == '|') init.pop_back();
        init += "S25=" + std::to_string(guard) + "|";
        set_slot(cfg.init_cmd, init);
        put_record(rel, cfg);
    }

    int port(int k) const { return base + k - 1; }
    int ssh_port(int k) const { return ssh_base + k - 1; }
    int web_port(int k) const { return web_base + k - 1; }
    std::string sys() const { return dir + "/sys"; }
    std::string node_dir(int k) const { return sys() + "/node" + std::to_string(k); }

    void add_host_cfg(int k, const std::string& text) const {
        std::ofstream(node_dir(k) + "/HOST.CFG", std::ios::app) << text;
    }

    // Starts node k's start script with `args`; then waits until its modem
    // has the node on its cable (the socket is there and a caller would not
    // be told the line is busy for want of a node).
    bool start(int k, const std::vector<std::string>& args = {}, int timeout_ms = kStateMs) {
        return launch(k, "./run", args, timeout_ms);
    }
    // The node program itself, without the start script that would start it
    // again after it ended.
    bool start_program(int k, const std::vector<std::string>& args = {}, int timeout_ms = kStateMs) {
        return launch(k, qvbbs_path(), args, timeout_ms);
    }
    std::string qvbbs_path() const { return programs.empty() ? build_dir() + "/node/qvbbs" : programs + "/qvbbs"; }

    bool launch(int k, const std::string& program, const std::vector<std::string>& args, int timeout_ms) {
        const std::string d = node_dir(k);
        const std::string out = d + "/run.out";
        log_from_[k] = read_file(d + "/modem.log").size();
        const pid_t pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            if (chdir(d.c_str()) != 0) _exit(126);
            if (terminal.empty()) {
                setpgid(0, 0);
                const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
                const int null_fd = ::open("/dev/null", O_RDONLY);
                if (fd >= 0) {
                    dup2(fd, 1);
                    dup2(fd, 2);
                }
                if (null_fd >= 0) dup2(null_fd, 0);
                setenv("QV_CONSOLE", "none", 1);
            } else {
                // A session of its own with the terminal as its controlling one.
                setsid();
                const int tty = ::open(terminal.c_str(), O_RDWR);
                if (tty < 0) _exit(126);
                dup2(tty, 0);
                dup2(tty, 1);
                dup2(tty, 2);
                setenv("QV_CONSOLE", "tty", 1);
            }
            setenv("QV_TIME_SCALE", time_scale.c_str(), 1);
            if (!clock_start.empty()) setenv("QV_CLOCK_START", clock_start.c_str(), 1);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(program.c_str()));
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        if (terminal.empty()) setpgid(pid, pid);  // (a terminal's child makes its own session)
        groups_[k] = pid;
        tell_guard(pid);
        return wait_attached(k, timeout_ms);
    }

    // The node's modem exists and a node is on its cable: the node has
    // opened its port.  (Its first init may still be under way; a caller who
    // rings then is answered once the node waits.)
    bool wait_attached(int k, int timeout_ms) {
        const int64_t until = wall_ms() + timeout_ms;
        while (wall_ms() < until) {
            if (!running(k)) return false;
            if (modem_pid(k) > 0 && std::filesystem::exists(node_dir(k) + "/qvmodem-com1.sock") &&
                read_file(node_dir(k) + "/modem.log").find("node attached", log_from_[k]) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The start script of node k still runs.
    bool running(int k) {
        auto it = groups_.find(k);
        if (it == groups_.end()) return false;
        int st = 0;
        const pid_t r = waitpid(it->second, &st, WNOHANG);
        if (r == 0) return true;
        if (r == it->second) exits_[k] = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        groups_.erase(it);
        return false;
    }

    // Waits until node k's start script ends; its exit status, or -1 when it
    // still runs after `timeout_ms`.
    int wait_exit(int k, int timeout_ms) {
        const int64_t until = wall_ms() + timeout_ms;
        while (running(k)) {
            if (wall_ms() >= until) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        auto it = exits_.find(k);
        return it == exits_.end() ? -1 : it->second;
    }

    // The process id of node k's start script (or of the node program that
    // was started without one); -1 when it is not running.
    int script_pid(int k) const {
        auto it = groups_.find(k);
        return it == groups_.end() ? -1 : it->second;
    }

    // The process id of node k's node program (the child of its start
    // script, or the program itself).
    int node_pid(int k) {
        auto it = groups_.find(k);
        if (it == groups_.end()) return -1;
        if (read_file("/proc/" + std::to_string(it->second) + "/comm") == "qvbbs\n") return it->second;
        for (const auto& e : std::filesystem::directory_iterator("/proc")) {
            const std::string name = e.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::istringstream st(read_file(e.path().string() + "/stat"));
            std::string pid, comm, state;
            long ppid = 0;
            st >> pid >> comm >> state >> ppid;
            if (ppid == it->second && comm == "(qvbbs)") return std::stoi(pid);
        }
        return -1;
    }

    // The process id in node k's modem lock file; -1 when there is none.
    int modem_pid(int k) const {
        std::ifstream in(node_dir(k) + "/qvmodem-com1.lock");
        int pid = -1;
        if (!(in >> pid)) return -1;
        // The number is the modem's only while a qvmodem runs under it.
        if (pid <= 0 || !alive(pid)) return -1;
        return read_file("/proc/" + std::to_string(pid) + "/cmdline").find("qvmodem") != std::string::npos ? pid : -1;
    }

    // Ends node k (its start script's whole process group) and its modem.
    void stop(int k) {
        auto it = groups_.find(k);
        if (it != groups_.end()) {
            const pid_t g = it->second;
            ::kill(-g, SIGTERM);
            if (!reap(g, 2000)) {
                ::kill(-g, SIGKILL);
                reap(g, 2000);
            }
            groups_.erase(it);
        }
        stop_modem(k);
    }

    void stop_modem(int k) {
        const int m = modem_pid(k);
        if (m <= 0) return;
        ::kill(m, SIGTERM);
        const int64_t until = wall_ms() + 2000;
        while (alive(m) && wall_ms() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (alive(m)) ::kill(m, SIGKILL);
    }

    void stop_all() {
        for (int k = 1; k <= nodes_; ++k) stop(k);
        int st = 0;
        while (waitpid(-1, &st, WNOHANG) > 0) {}
    }

    std::string read(const std::string& rel) const { return read_file(sys() + "/" + rel); }
    void write(const std::string& rel, const std::string& bytes) const {
        std::ofstream(sys() + "/" + rel, std::ios::binary | std::ios::trunc) << bytes;
    }
    bool exists(const std::string& rel) const { return std::filesystem::exists(sys() + "/" + rel); }

    template <class T>
    T record(const std::string& rel, size_t index = 0) const {
        T r{};
        const std::string bytes = read(rel);
        if (bytes.size() >= (index + 1) * sizeof(T)) std::memcpy(&r, bytes.data() + index * sizeof(T), sizeof r);
        return r;
    }
    template <class T>
    void put_record(const std::string& rel, const T& r, size_t index = 0) const {
        std::string bytes = read(rel);
        if (bytes.size() < (index + 1) * sizeof(T)) bytes.resize((index + 1) * sizeof(T), '\0');
        std::memcpy(bytes.data() + index * sizeof(T), &r, sizeof r);
        write(rel, bytes);
    }

    // What a failed test wants to see: each node's output and modem log.
    std::string diagnostics() const {
        std::string s;
        for (int k = 1; k <= nodes_; ++k) {
            s += "--- node " + std::to_string(k) + " run.out:\n" + read_file(node_dir(k) + "/run.out");
            s += "--- node " + std::to_string(k) + " modem.log (tail):\n";
            const std::string log = read_file(node_dir(k) + "/modem.log");
            s += log.size() > 3000 ? log.substr(log.size() - 3000) : log;
        }
        s += "--- ERROR.LOG:\n" + read("common/ERROR.LOG");
        return s;
    }

    static std::string read_file(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string dir;
    int base = 0;
    int ssh_base = 0;
    int web_base = 0;

private:
    // The guard: a child that reads the process groups of the nodes from a
    // pipe and, when the pipe ends (the test program let it go, or died),
    // kills what is left of them and the modems of the nodes' directories.
    void start_guard() {
        int p[2];
        if (pipe2(p, O_CLOEXEC) != 0) return;
        const pid_t g = fork();
        if (g < 0) {
            ::close(p[0]);
            ::close(p[1]);
            return;
        }
        if (g == 0) {
            ::close(p[1]);
            setpgid(0, 0);  // not in any node's group, nor in the test's
            std::vector<pid_t> groups;
            std::string got;
            char buf[256];
            for (ssize_t k; (k = ::read(p[0], buf, sizeof buf)) != 0;) {
                if (k < 0 && errno == EINTR) continue;
                if (k < 0) break;
                got.append(buf, static_cast<size_t>(k));
                for (size_t nl; (nl = got.find('\n')) != std::string::npos; got.erase(0, nl + 1))
                    groups.push_back(std::atoi(got.c_str()));
            }
            for (pid_t grp : groups) ::kill(-grp, SIGKILL);
            for (int k = 1; k <= nodes_; ++k)
                if (const int m = modem_pid(k); m > 0) ::kill(m, SIGKILL);
            _exit(0);
        }
        ::close(p[0]);
        guard_ = g;
        guard_fd_ = p[1];
    }
    void tell_guard(pid_t group) {
        if (guard_fd_ < 0) return;
        const std::string line = std::to_string(group) + "\n";
        (void)!::write(guard_fd_, line.data(), line.size());
    }
    void release_guard() {
        if (guard_fd_ >= 0) ::close(guard_fd_);
        guard_fd_ = -1;
        if (guard_ > 0) reap(guard_, 2000);
        guard_ = -1;
    }

    static bool fail(std::string* why, const std::string& what) {
        if (why) *why = what;
        return false;
    }
    bool reap(pid_t pid, int timeout_ms) {
        const int64_t until = wall_ms() + timeout_ms;
        for (;;) {
            int st = 0;
            const pid_t r = waitpid(pid, &st, WNOHANG);
            if (r == pid || r < 0) return true;
            if (wall_ms() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    int nodes_ = 0;
    pid_t guard_ = -1;
    int guard_fd_ = -1;
    std::map<int, pid_t> groups_;
    std::map<int, int> exits_;
    std::map<int, size_t> log_from_;  // modem.log's size when the node was started
};

}  // namespace qv::lines
