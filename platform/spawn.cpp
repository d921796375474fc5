// Child programs through posix_spawn; their end is watched through a pidfd, so
// that a wait for a child is a poll like every other wait.
#include "platform/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/clock.h"

extern char** environ;

namespace qv::plat {

namespace {

constexpr int64_t kNoPidfdPollMs = 100;  // only on kernels without pidfd: look again this often
constexpr const char* kDefaultShell = "/bin/sh";

// Signals the node may ignore or catch that a child must get in their default form.
constexpr std::array kDefaultSignals = {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD,
                                        SIGTSTP, SIGTTIN, SIGTTOU, SIGALRM, SIGUSR1, SIGUSR2};

int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    long fd = syscall(SYS_pidfd_open, pid, 0);
    return fd < 0 ? -1 : static_cast<int>(fd);
#else
    (void)pid;
    return -1;
#endif
}

// The node's environment with `env` set over it.
std::vector<std::string> child_environment(const EnvList& env) {
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry = *e;
        std::string_view name = entry.substr(0, entry.find('='));
        bool replaced = std::any_of(env.begin(), env.end(), [&](const auto& kv) { return kv.first == name; });
        if (!replaced) out.emplace_back(entry);
    }
    for (const auto& [name, value] : env) out.push_back(name + "=" + value);
    return out;
}

std::vector<char*> c_strings(std::vector<std::string>& v) {
    std::vector<char*> out;
    for (std::string& s : v) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

int decode_status(int wstatus) {
    if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) return kSignalStatusBase + WTERMSIG(wstatus);
    return kSpawnFailed;
}

// posix_spawn's attributes and file actions, released with the object.
struct SpawnSetup {
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    SpawnSetup() {
        posix_spawnattr_init(&attr);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    bool prepare(const SpawnSpec& spec) {
        sigset_t none, dflt;
        sigemptyset(&none);
        sigemptyset(&dflt);
        for (int s : kDefaultSignals) sigaddset(&dflt, s);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (!spec.terminal.empty() || spec.own_session) {
            // A new session: the first terminal it opens becomes its own.
            flags |= POSIX_SPAWN_SETSID;
        } else if (spec.own_group) {
            flags |= POSIX_SPAWN_SETPGROUP;
            if (posix_spawnattr_setpgroup(&attr, 0) != 0) return false;
        }
        if (posix_spawnattr_setsigmask(&attr, &none) != 0 || posix_spawnattr_setsigdefault(&attr, &dflt) != 0 ||
            posix_spawnattr_setflags(&attr, flags) != 0)
            return false;
        const int fds[3] = {spec.stdin_fd, spec.stdout_fd, spec.stderr_fd};
        for (int target = 0; target < 3; ++target)
            if (fds[target] >= 0 && fds[target] != target &&
                posix_spawn_file_actions_adddup2(&actions, fds[target], target) != 0)
                return false;
        if (!spec.terminal.empty()) {
            // Opened after the descriptors above so that their numbers are
            // not taken; the slot of the first handle left free holds it.
            int first_free = -1;
            for (int target = 0; target < 3; ++target)
                if (fds[target] < 0) {
                    if (first_free < 0) {
                        if (posix_spawn_file_actions_addopen(&actions, target, spec.terminal.c_str(), O_RDWR, 0) != 0)
                            return false;
                        first_free = target;
                    } else if (posix_spawn_file_actions_adddup2(&actions, first_free, target) != 0) {
                        return false;
                    }
                }
            if (first_free < 0) {
                // Every handle given: the terminal is opened only to become the
                // controlling one, on a spare descriptor closed at exec.
                constexpr int kSpare = 3;
                if (posix_spawn_file_actions_addopen(&actions, kSpare, spec.terminal.c_str(), O_RDWR | O_CLOEXEC, 0) != 0)
                    return false;
            }
        }
        if (!spec.working_dir.empty() &&
            posix_spawn_file_actions_addchdir_np(&actions, spec.working_dir.c_str()) != 0)
            return false;
        return true;
    }
};

}  // namespace

Child::~Child() {
    if (pidfd_ >= 0) ::close(pidfd_);
}

Child::Child(Child&& o) noexcept { *this = std::move(o); }

Child& Child::operator=(Child&& o) noexcept {
    if (this != &o) {
        if (pidfd_ >= 0) ::close(pidfd_);
        pid_ = std::exchange(o.pid_, -1);
        pidfd_ = std::exchange(o.pidfd_, -1);
        own_group_ = o.own_group_;
        ended_ = std::exchange(o.ended_, false);
        status_ = std::exchange(o.status_, kSpawnFailed);
    }
    return *this;
}

void Child::collect(int wstatus) {
    ended_ = true;
    status_ = decode_status(wstatus);
    if (pidfd_ >= 0) ::close(pidfd_);
    pidfd_ = -1;
}

bool Child::ready_now() {
    if (ended_ || pid_ <= 0) return true;
    int wstatus = 0;
    pid_t r;
    do {
        r = waitpid(pid_, &wstatus, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == pid_) collect(wstatus);
    if (r < 0) {  // collected elsewhere: nothing more to learn
        ended_ = true;
        status_ = kSpawnFailed;
    }
    return ended_;
}

int Child::wait() {
    if (pid_ <= 0) return kSpawnFailed;
    while (!ended_) {
        int wstatus = 0;
        pid_t r = waitpid(pid_, &wstatus, 0);
        if (r == pid_) {
            collect(wstatus);
        } else if (r < 0 && errno != EINTR) {
            ended_ = true;
            status_ = kSpawnFailed;
        }
    }
    return status_;
}

bool Child::wait_for(int64_t timeout_ms) {
    if (ready_now()) return true;
    Waitable* self[] = {this};
    if (pidfd_ >= 0) {
        clock().wait(self, timeout_ms);
        return ready_now();
    }
    // No pidfd on this kernel: look again at short intervals within the time.
    Stopwatch sw;
    while (timeout_ms < 0 || sw.ms() < timeout_ms) {
        int64_t step = timeout_ms < 0 ? kNoPidfdPollMs : std::min(kNoPidfdPollMs, timeout_ms - sw.ms());
        clock().sleep_ms(step);
        if (ready_now()) return true;
    }
    return false;
}

void Child::end_group(int64_t grace_ms) {
    if (pid_ <= 0) return;
    const pid_t target = own_group_ ? -pid_ : pid_;
    if (!ended_) {
        ::kill(target, SIGTERM);
        ::kill(target, SIGCONT);  // a stopped program must run to see the request
        wait_for(grace_ms);
    }
    // What is left of the group (the program's own children too) is killed.
    if (own_group_ || !ended_) ::kill(target, SIGKILL);
    wait();
}

Child spawn(const SpawnSpec& spec) {
    Child c;
    if (spec.argv.empty() && spec.program.empty()) return c;
    std::vector<std::string> args = spec.argv;
    if (args.empty()) args.push_back(spec.program);
    const std::string program = spec.program.empty() ? args[0] : spec.program;
    std::vector<std::string> env = child_environment(spec.env);
    std::vector<char*> argv = c_strings(args), envp = c_strings(env);

    SpawnSetup setup;
    if (!setup.prepare(spec)) return c;
    pid_t pid = -1;
    const bool search = program.find('/') == std::string::npos;
    int rc = search ? posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data())
                    : posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data());
    if (rc != 0 || pid <= 0) return c;
    c.pid_ = pid;
    c.pidfd_ = open_pidfd(pid);
    c.own_group_ = spec.own_group || spec.own_session || !spec.terminal.empty();
    return c;
}

int run(const SpawnSpec& spec) {
    Child c = spawn(spec);
    return c.started() ? c.wait() : kSpawnFailed;
}

struct ConsoleKeysToChild::Saved {
    struct sigaction old_int {}, old_quit {};
};

ConsoleKeysToChild::ConsoleKeysToChild() : saved_(std::make_unique<Saved>()) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &saved_->old_int);
    ::sigaction(SIGQUIT, &ignore, &saved_->old_quit);
}

ConsoleKeysToChild::~ConsoleKeysToChild() {
    ::sigaction(SIGINT, &saved_->old_int, nullptr);
    ::sigaction(SIGQUIT, &saved_->old_quit, nullptr);
}

int run_on_console(const SpawnSpec& spec) {
    ConsoleKeysToChild keys;
    SpawnSpec s = spec;
    s.own_group = false;
    return run(s);
}

SpawnSpec shell_spec(const std::string& shell, const std::string& command_line, const std::string& working_dir) {
    SpawnSpec s;
    s.program = shell.empty() ? kDefaultShell : shell;
    s.argv = {s.program, "-c", command_line};
    s.working_dir = working_dir;
    return s;
}

int run_shell(const std::string& shell, const std::string& command_line, const std::string& working_dir) {
    SpawnSpec s = shell_spec(shell, command_line, working_dir);
    s.own_group = false;  // SYSOP.EXE and the DOS shell use the console, which the node's group holds
    return run(s);
}

int run_program(const std::vector<std::string>& argv, const std::string& working_dir, const EnvList& env_additions) {
    SpawnSpec s;
    s.argv = argv;
    s.working_dir = working_dir;
    s.env = env_additions;
    return run(s);
}

}  // namespace qv::plat
