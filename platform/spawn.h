// Child programs: doors, protocol drivers, archivers, the virus scanner, event
// programs and the command interpreter.  Arguments go to the program as they
// are, never through a shell; only command lines that the SysOp configured go
// to the command interpreter (run_shell).  The exit status is the ERRORLEVEL.
#pragma once
#include <memory>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/waitable.h"

namespace qv::plat {

// Status of a program that could not be started (not found, not executable).
inline constexpr int kSpawnFailed = -1;
// A program ended by a signal reports this plus the signal's number (129-192),
// as a shell does; a program's own exit status is 0-255.
inline constexpr int kSignalStatusBase = 128;
// How long a process group asked to end gets before it is killed.
inline constexpr int64_t kEndGraceMs = 2000;

using EnvList = std::vector<std::pair<std::string, std::string>>;

// What to start and how.
struct SpawnSpec {
    // Host path of the program; empty: argv[0].  A name without "/" is looked
    // up along PATH.  A relative path is taken from `working_dir`.
    std::string program;
    std::vector<std::string> argv;  // argv[0] is the name the program sees
    std::string working_dir;        // empty: the node's own
    EnvList env;                    // set in the child over the node's environment
    // Descriptors that become the child's stdin, stdout and stderr (a door
    // gets the line); -1 keeps the node's.
    int stdin_fd = -1;
    int stdout_fd = -1;
    int stderr_fd = -1;
    // A terminal (Pty::slave_path()) for the child: it starts a session of its
    // own with this as its controlling terminal, and as its stdin, stdout and
    // stderr where no descriptor is given above.  Its group is then its own.
    std::string terminal;
    // A process group of its own, so that the program and everything it
    // started can be ended together (a door when carrier drops).  A program
    // that uses the local console (the SysOp's shell) stays in the node's
    // group, which holds the terminal.
    bool own_group = true;
    // A session of its own without a controlling terminal (implies a group of
    // its own): a service that outlives the program and terminal that started
    // it, or a program that a program on the caller's line runs on that line
    // (a protocol driver's transfer program), which no job control of the
    // line's terminal stops and which is ended with all it starts as one group.
    bool own_session = false;
};

// A started child.  Waitable: readable when the child has ended, so a wait can
// watch it beside the line.  Move-only; one still running when the object goes
// is left running.
class Child : public Waitable {
public:
    Child() = default;
    ~Child() override;
    Child(Child&& o) noexcept;
    Child& operator=(Child&& o) noexcept;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // True once the child has ended and been collected; status() is then valid.
    bool ended() const { return ended_; }
    int status() const { return status_; }

    // Blocks until the child ends; its status (kSpawnFailed when never started).
    int wait();
    // Waits up to `timeout_ms` of clock time; true when the child has ended.
    bool wait_for(int64_t timeout_ms);
    // Ends the child's process group (or the child alone): a request to end,
    // then after `grace_ms` of clock time a kill; collects the child.
    void end_group(int64_t grace_ms = kEndGraceMs);

    // Waitable
    int wait_fd() const override { return ended_ ? -1 : pidfd_; }
    bool ready_now() override;

private:
    friend Child spawn(const SpawnSpec& spec);
    void collect(int wstatus);
    pid_t pid_ = -1;
    int pidfd_ = -1;
    bool own_group_ = false;
    bool ended_ = false;
    int status_ = kSpawnFailed;
};

// Starts a program; a Child that is not started() when it could not be.
Child spawn(const SpawnSpec& spec);
// Starts a program and waits for it; its status.
int run(const SpawnSpec& spec);

// The spec of `shell -c "command_line"` (empty shell: /bin/sh).
SpawnSpec shell_spec(const std::string& shell, const std::string& command_line,
                     const std::string& working_dir);
// Runs a SysOp-configured command line through the command interpreter, in the
// node's process group (such a command may use the local console); a door that
// must be ended with its group is started with spawn(shell_spec(...)).
int run_shell(const std::string& shell, const std::string& command_line, const std::string& working_dir);
// Starts a program on the console's terminal in the caller's process group
// and waits for it; meanwhile the keyboard's interrupt and quit keys reach the
// program alone (the caller ignores them, as system() does), so that Ctrl-C in
// the SysOp's shell does not end the editor that started it.
int run_on_console(const SpawnSpec& spec);
// While one lives, the keyboard's interrupt and quit signals are ignored by
// this process, so that they reach only a program it runs on the console
// (for callers that serve other work while that program runs).
class ConsoleKeysToChild {
public:
    ConsoleKeysToChild();
    ~ConsoleKeysToChild();
    ConsoleKeysToChild(const ConsoleKeysToChild&) = delete;
    ConsoleKeysToChild& operator=(const ConsoleKeysToChild&) = delete;
private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};
// Runs argv[0] with the arguments argv[1...] as they are.
int run_program(const std::vector<std::string>& argv, const std::string& working_dir,
                const EnvList& env_additions = {});

}  // namespace qv::plat
