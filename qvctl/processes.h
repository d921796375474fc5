// The processes of a node on this machine, as /proc shows them: its start
// script and its node program, found by their working directory.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace qv::ctl {

// The process runs (a zombie has ended).
bool alive(pid_t pid);
// Its working directory; empty when it cannot be read.
std::string cwd_of(pid_t pid);
// Its command name ("qvbbs"); empty when it cannot be read.
std::string command_of(pid_t pid);

// The start script qvctl started in `node_dir` (its process id in
// kPidFile), else the start script or node program that runs there however
// it was started; -1 when none.
pid_t find_node_process(const std::string& node_dir);
// The node programs (qvbbs) whose working directory is `node_dir`.
std::vector<pid_t> node_programs(const std::string& node_dir);

// Waits up to `timeout_ms` for `pid` to end; true when it has.
bool wait_gone(pid_t pid, int timeout_ms);

inline constexpr const char* kPidFile = "run.pid";  // in the node's directory
inline constexpr const char* kOutFile = "run.out";  // the script's output, when qvctl started it

}  // namespace qv::ctl
