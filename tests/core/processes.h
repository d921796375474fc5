// Several real node processes sharing files: fork children that each build a
// node of their own (the layer a test needs) over the same directories, and a
// clock for them.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "node/comm/comm.h"
#include "platform/clock.h"
#include "platform/waitable.h"

namespace qv::test {

// A manual clock whose every sleep and wait also yields real time: the retry
// windows and lock waits count clock time as the node does, while the other
// processes really get to run between the tries.  The real pause is a third
// of the clock's, capped for the long pauses, so that with the default cap a
// 10-second retry window of 50-100 ms tries still lasts seconds of real time:
// a loaded machine can keep the process that holds a file from running far
// longer than a fixed yield of a millisecond or two would allow it.
class YieldingClock : public plat::ManualClock {
public:
    static constexpr int64_t kRealDivisor = 3;  // real pause = clock pause / 3, capped
    explicit YieldingClock(int64_t start_ms, int64_t real_cap_ms = 100)
        : ManualClock(start_ms), real_cap_us_(real_cap_ms * 1000) {}
    void sleep_ms(int64_t ms) override {
        ManualClock::sleep_ms(ms);
        const int64_t real_us = std::clamp<int64_t>(ms * 1000 / kRealDivisor, 100, real_cap_us_);
        std::this_thread::sleep_for(std::chrono::microseconds(real_us));
    }
    plat::WaitResult wait(std::span<plat::Waitable* const>, int64_t timeout_ms) override {
        sleep_ms(timeout_ms < 0 ? 1000 : timeout_ms);
        return {};
    }
private:
    int64_t real_cap_us_;
};

// A bare node of a child process: drive C: is `root`, C:\<startup>\ its startup
// and current directory, C:\COMMON\ the common directory; a local call.
inline void child_node(Terminal& n, const std::string& root, const std::string& startup, int node_num) {
    n.paths.map_drive('C', root);
    n.paths.set_default_drive('C');
    n.paths.set_current_dir(root + "/" + startup);
    set_slot(n.cfg.startup_dir, "C:\\" + startup + "\\");
    set_slot(n.cfg.main_board.startup_path, "C:\\" + startup + "\\");
    set_slot(n.nodecfg.common_dir, "C:\\COMMON\\");
    n.call.node_num = static_cast<int16_t>(node_num);
    n.call.local_call = 1;
    n.call.connected = 1;
    n.call.local_video = 0;
    n.exit_fn = [](int level) { _exit(100 + level); };
}

// Runs `body(i)` in `count` child processes at once (released together) and
// returns their exit statuses; a child that returns normally exits with 0.
inline std::vector<int> run_children(int count, const std::function<void(int)>& body) {
    int go[2];
    if (pipe(go) != 0) return {};
    std::vector<pid_t> pids;
    for (int i = 0; i < count; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            close(go[1]);
            char c;
            (void)!read(go[0], &c, 1);  // wait for the start
            body(i);
            _exit(0);
        }
        pids.push_back(pid);
    }
    close(go[0]);
    close(go[1]);  // end of file starts every child at once
    std::vector<int> status;
    for (pid_t pid : pids) {
        int st = 0;
        waitpid(pid, &st, 0);
        status.push_back(WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st));
    }
    return status;
}

}  // namespace qv::test
