#include "node/comm/console_shell.h"

#include <cstdint>
#include <string>

#include "node/comm/comm.h"
#include "node/comm/console_server.h"
#include "platform/pty.h"

namespace qv {

namespace {

constexpr size_t kChunk = 16 * 1024;
constexpr int64_t kLookMs = 1000;      // the line is served at least this often
constexpr int64_t kRetryMs = 50;       // typing the shell's terminal did not take yet
constexpr int64_t kLastOutputMs = 500; // what the shell wrote last, once it has ended

class ShellRelay {
public:
    ShellRelay(Terminal& n, ConsoleServer& srv, int id, plat::Pty& pty, plat::Child& child)
        : n_(n), srv_(srv), id_(id), pty_(pty), child_(child) {}
    ~ShellRelay() { unwatch(); }

    void run();

private:
    bool from_shell();
    void to_shell();
    void unwatch();

    Terminal& n_;
    ConsoleServer& srv_;
    int id_;
    plat::Pty& pty_;
    plat::Child& child_;
    std::string typed_;
    bool pty_watched_ = true, child_watched_ = true;
};

// True when something came.  A console that cannot keep up is let go.
bool ShellRelay::from_shell() {
    bool any = false;
    uint8_t buf[kChunk];
    while (pty_.is_open()) {
        const long got = pty_.read(buf, sizeof buf);
        if (got < 0) {
            // Every program on the terminal has closed it.
            srv_.forget_fd(pty_.master_fd());
            pty_watched_ = false;
            pty_.close();
        }
        if (got <= 0) break;
        any = true;
        (void)srv_.shell_output(id_, std::string_view(reinterpret_cast<const char*>(buf), static_cast<size_t>(got)));
    }
    return any;
}

void ShellRelay::to_shell() {
    typed_ += srv_.shell_input(id_);
    while (!typed_.empty() && pty_.is_open()) {
        const long put = pty_.write(reinterpret_cast<const uint8_t*>(typed_.data()), typed_.size());
        if (put <= 0) break;
        typed_.erase(0, static_cast<size_t>(put));
    }
    if (!pty_.is_open()) typed_.clear();
    int cols = 0, rows = 0;
    if (srv_.window_changed(id_) && pty_.is_open()) {
        srv_.window(id_, cols, rows);
        pty_.set_size(cols, rows);
    }
}

void ShellRelay::unwatch() {
    if (pty_watched_) srv_.forget_fd(pty_.master_fd());
    if (child_watched_) srv_.forget_fd(child_.wait_fd());
    pty_watched_ = child_watched_ = false;
}

void ShellRelay::run() {
    for (;;) {
        // Keys of the other consoles have no place while the shell runs.
        while (local_get_key(n_) >= 0) {
        }
        if (child_.ready_now()) {
            // The pidfd is read no more once the child is collected.
            srv_.forget_fd(child_.wait_fd());
            child_watched_ = false;
            plat::Stopwatch sw;
            while (from_shell() && sw.ms() < kLastOutputMs) {
            }
            return;
        }
        if (!srv_.attached(id_) || stop_requested(n_)) {
            unwatch();
            child_.end_group();
            return;
        }
        from_shell();
        to_shell();
        serial_wait(n_, typed_.empty() ? kLookMs : kRetryMs, console_waitable(n_));
    }
}

}  // namespace

int run_on_attached_console(Terminal& n, int id, plat::SpawnSpec spec) {
    ConsoleServer* srv = n.screen.server.get();
    if (!srv || !srv->attached(id)) return plat::kSpawnFailed;
    int cols = 0, rows = 0;
    srv->window(id, cols, rows);
    plat::Pty pty;
    if (pty.open(cols, rows, plat::Pty::Mode::terminal) != plat::IoErr::ok) return plat::kSpawnFailed;
    spec.terminal = pty.slave_path();
    spec.stdin_fd = spec.stdout_fd = spec.stderr_fd = -1;
    plat::Child child = plat::spawn(spec);
    if (!child.started()) return plat::kSpawnFailed;
    console_flush(n);
    srv->shell_begin(id);
    srv->watch_fd(pty.master_fd());
    srv->watch_fd(child.wait_fd());
    ShellRelay(n, *srv, id, pty, child).run();
    srv->shell_end(id);
    return child.wait();
}

}  // namespace qv
