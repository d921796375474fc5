// Pane: a terminal of 80 x 25 (or any size) for the end-to-end tests: a tmux
// server of the test's own with one pane running a command, read as a person
// reads it (capture-pane) and typed into with tmux's key names.
//
//   Pane pane(tmp.path("tmux.sock"));
//   ASSERT_TRUE(pane.start("cd " + quoted(dir) + " && ./run"));
//   ASSERT_TRUE(pane.wait_for("Enter your name")) << pane.screen();
//   pane.type("NEW\r");  pane.keys("F2");
//
// run() runs a shell command and gives its output (stdout and stderr) and
// exit status; quoted() quotes a word for the shell.
#pragma once
#include <chrono>
#include <string>

namespace qv::test {

std::string run(const std::string& cmd, int* status = nullptr);
std::string quoted(const std::string& s);
// tmux is on the PATH (tests that need it skip when it is not).
bool have_tmux();

class Pane {
public:
    // The bound of a wait for a screen: it comes within a second on an idle
    // machine, and a loaded one gets all the time it needs.
    static constexpr std::chrono::milliseconds kScreenWait{60000};

    explicit Pane(std::string socket, int cols = 80, int rows = 25);
    ~Pane();
    Pane(const Pane&) = delete;
    Pane& operator=(const Pane&) = delete;

    // Starts `command` in the pane (through the shell); false when tmux could not.
    bool start(const std::string& command);
    // What the pane shows, one line per row (UTF-8, as tmux keeps it).
    std::string screen() const;
    // Waits, up to `wait` (or the pane's own), until the pane shows `text`.
    bool wait_for(const std::string& text) const { return wait_for(text, wait); }
    bool wait_for(const std::string& text, std::chrono::milliseconds wait) const;
    // Waits until the pane no longer shows `text`.
    bool wait_gone(const std::string& text) const { return wait_gone(text, wait); }
    bool wait_gone(const std::string& text, std::chrono::milliseconds wait) const;
    // Types `text` as it stands (tmux send-keys -l).
    void type(const std::string& text) const;
    // Presses keys by tmux's names ("Escape", "F2", "Down Down", "C-c").
    void keys(const std::string& names) const;
    // From now on every byte the program writes to the pane is also added
    // to `file` (tmux pipe-pane), for what the screen does not keep (bells).
    bool record_to(const std::string& file) const;

    // How long a wait lasts when the test names no time.
    std::chrono::milliseconds wait = kScreenWait;

private:
    std::string tmux() const;
    std::string socket_;
    int cols_, rows_;
};

}  // namespace qv::test
