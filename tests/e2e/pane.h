// Real programs in a terminal for the end-to-end tests: a tmux server of the
// test's own with one pane of 80 x 25, its screen read with capture-pane and
// keys typed with send-keys; each wait bounded.
#pragma once
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace qv::test {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds kPromptWait = 8s;

inline std::string run(const std::string& cmd, int* status = nullptr) {
    std::string out;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    while (size_t got = fread(buf, 1, sizeof buf, p)) out.append(buf, got);
    const int st = pclose(p);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

inline std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A tmux server of the test's own (its socket in the test's directory), with
// one pane that runs the node.
class Pane {
public:
    explicit Pane(std::string socket, std::chrono::milliseconds wait = kPromptWait)
        : socket_(std::move(socket)), wait_(wait) {}
    ~Pane() { run(tmux() + " kill-server"); }

    bool start(const std::string& command) {
        int st = -1;
        run(tmux() + " new-session -d -s node -x 80 -y 25 " + quoted(command), &st);
        return st == 0;
    }
    std::string screen() { return run(tmux() + " capture-pane -p -t node"); }
    // Waits until the pane shows `text`; false after kPromptWait.
    bool wait_for(const std::string& text) {
        const auto until = std::chrono::steady_clock::now() + wait_;
        while (std::chrono::steady_clock::now() < until) {
            if (screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    void type(const std::string& text) { run(tmux() + " send-keys -t node -l " + quoted(text)); }
    void enter() { run(tmux() + " send-keys -t node Enter"); }
    void key(const std::string& name) { run(tmux() + " send-keys -t node " + name); }

private:
    // -u: the pane speaks UTF-8 whatever the test's locale says.
    std::string tmux() const { return "tmux -u -S " + quoted(socket_); }
    std::string socket_;
    std::chrono::milliseconds wait_;
};

}  // namespace qv::test
