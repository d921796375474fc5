/*
 * Drives a terminal program through tmux, one shell command at a time, on a socket of the pane's
 * own. start() creates the session qv, which the later captures, keystrokes and recording address.
 * Waiting is done by polling fresh captures, and the destructor ends the server.
 */
#include "tests/support/pane.h"

#include <sys/wait.h>

#include <cstdio>
#include <thread>

namespace qv::test {

std::string run(const std::string& cmd, int* status) {
    std::string out;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) {
        if (status) *status = -1;
        return out;
    }
    char buf[4096];
    while (size_t got = fread(buf, 1, sizeof buf, p)) out.append(buf, got);
    const int st = pclose(p);
    // A shell ended by a signal also gives -1, which no exit code (0 to 255) can be.
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

std::string quoted(const std::string& s) {
    std::string q = "'";
    // A single quote cannot stand inside single quotes, so each one closes the string, adds an
    // escaped quote and reopens it: it's becomes 'it'\''s'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

bool have_tmux() {
    int st = -1;
    run("tmux -V", &st);
    return st == 0;
}

Pane::Pane(std::string socket, int cols, int rows) : socket_(std::move(socket)), cols_(cols), rows_(rows) {}

Pane::~Pane() { run(tmux() + " kill-server"); }

// -u: the pane speaks UTF-8 whatever the test's locale says.
std::string Pane::tmux() const { return "tmux -u -S " + quoted(socket_); }

bool Pane::start(const std::string& command) {
    int st = -1;
    run(tmux() + " new-session -d -s qv -x " + std::to_string(cols_) + " -y " + std::to_string(rows_) + " " +
            quoted(command),
        &st);
    return st == 0;
}

std::string Pane::screen() const { return run(tmux() + " capture-pane -p -t qv"); }

bool Pane::wait_for(const std::string& text, std::chrono::milliseconds wait) const {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until) {
        if (screen().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool Pane::wait_gone(const std::string& text, std::chrono::milliseconds wait) const {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until) {
        if (screen().find(text) == std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void Pane::type(const std::string& text) const { run(tmux() + " send-keys -t qv -l " + quoted(text)); }

// The names go unquoted so that the shell splits "Down Down" into two keys.
void Pane::keys(const std::string& names) const { run(tmux() + " send-keys -t qv " + names); }

bool Pane::record_to(const std::string& file) const {
    int st = -1;
    // Quoted twice: the inner quotes are for the shell in which tmux runs cat, the outer for the
    // shell of run().
    run(tmux() + " pipe-pane -o -t qv " + quoted("cat >> " + quoted(file)), &st);
    return st == 0;
}

}  // namespace qv::test
