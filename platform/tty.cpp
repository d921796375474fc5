/*
 * Switches a terminal to raw mode for keyboard input and gives it back on close, on suspend, at
 * normal exit or when a fatal signal ends the process. Opening saves the settings and the stop
 * bytes in one process-wide record, which the signal and exit handlers read because they have no
 * object to ask. That record describes a single terminal, so one may be open at a time. Its active
 * flag decides whether there is anything to give back. A resize is only flagged by its handler and
 * picked up later by the caller.
 */
#include "platform/tty.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace qv::plat {

namespace {

// What the signal handlers and the exit handler need to give the terminal
// back; plain data, since a handler may only touch such.
struct Restore {
    volatile sig_atomic_t active = 0;
    int in_fd = -1, out_fd = -1;
    // Settings from before raw mode; enter_raw also starts from them, so a resume does not pick up
    // mode changes made while suspended.
    struct termios saved {};
    // A fixed copy, so a handler needs neither the heap nor the caller's string; a stop of 200
    // bytes is cut to its first 128.
    char stop[128] = {};
    size_t stop_len = 0;
};
Restore g_restore;

constexpr int kFatalSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGABRT,
                                 SIGSEGV, SIGBUS, SIGFPE, SIGPIPE};
// Same index as kFatalSignals.
struct sigaction g_old_actions[std::size(kFatalSignals)];
bool g_handlers_installed = false;
volatile sig_atomic_t g_resized = 0;
struct sigaction g_old_winch;
bool g_winch_installed = false;

void on_winch(int) { g_resized = 1; }
bool g_atexit_registered = false;

// False when the terminal refused the bytes (it is gone).
bool write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                // The output is full: wait up to 100 ms for room instead of spinning, then try
                // again.
                struct pollfd pfd {fd, POLLOUT, 0};
                ::poll(&pfd, 1, 100);
                continue;
            }
            return false;
        }
        // A write may be partial: if 60 of 100 bytes were taken, the loop goes on with the other
        // 40.
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Async-signal-safe: write(2) and tcsetattr(3) only.
void give_back() {
    if (!g_restore.active) return;
    // Cleared before the write, so a signal arriving meanwhile, or the exit handler later, does
    // not send the stop bytes twice.
    g_restore.active = 0;
    write_all(g_restore.out_fd, g_restore.stop, g_restore.stop_len);
    ::tcsetattr(g_restore.in_fd, TCSANOW, &g_restore.saved);
}

void on_fatal_signal(int sig) {
    give_back();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void on_exit() { give_back(); }

// SA_RESTART keeps file reads and writes going; poll still returns on it.
void install_winch() {
    if (g_winch_installed) return;
    struct sigaction sa {};
    sa.sa_handler = on_winch;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &sa, &g_old_winch);
    g_winch_installed = true;
}

void install_handlers() {
    if (!g_atexit_registered) {
        ::atexit(on_exit);
        g_atexit_registered = true;
    }
    // Has its own flag, hence its place before the early return below.
    install_winch();
    if (g_handlers_installed) return;
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
        struct sigaction sa {};
        sa.sa_handler = on_fatal_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND;
        ::sigaction(kFatalSignals[i], nullptr, &g_old_actions[i]);
        // A signal the program already ignores (or handles) stays so.
        if (g_old_actions[i].sa_handler != SIG_DFL) continue;
        ::sigaction(kFatalSignals[i], &sa, nullptr);
    }
    g_handlers_installed = true;
}

void remove_handlers() {
    if (g_winch_installed) {
        ::sigaction(SIGWINCH, &g_old_winch, nullptr);
        g_winch_installed = false;
    }
    if (!g_handlers_installed) return;
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
        struct sigaction now {};
        ::sigaction(kFatalSignals[i], nullptr, &now);
        // Only signals still held by on_fatal_signal are put back; one skipped at install, or
        // taken over since, keeps its present action.
        if (now.sa_handler == on_fatal_signal) ::sigaction(kFatalSignals[i], &g_old_actions[i], nullptr);
    }
    g_handlers_installed = false;
}

// Raw mode; reads return at once with what there is (VMIN = VTIME = 0), so the
// descriptor stays blocking for the output that may share it.
bool enter_raw(int fd) {
    struct termios raw = g_restore.saved;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    return ::tcsetattr(fd, TCSANOW, &raw) == 0;
}

}  // namespace

bool Tty::is_terminal(int fd) { return ::isatty(fd) == 1; }

bool Tty::open(int in_fd, int out_fd, std::string_view start, std::string_view stop) {
    if (is_open() || !is_terminal(in_fd)) return false;
    if (::tcgetattr(in_fd, &g_restore.saved) != 0) return false;
    g_restore.in_fd = in_fd;
    g_restore.out_fd = out_fd;
    g_restore.stop_len = std::min(stop.size(), sizeof g_restore.stop);
    std::memcpy(g_restore.stop, stop.data(), g_restore.stop_len);
    install_handlers();
    if (!enter_raw(in_fd)) return false;
    // Set only once the record is complete and raw mode is on; a handler that runs earlier finds 0
    // and leaves the terminal alone.
    g_restore.active = 1;
    in_fd_ = in_fd;
    out_fd_ = out_fd;
    input_.fd_ = in_fd;
    write(start);
    return true;
}

void Tty::close() {
    if (!is_open()) return;
    give_back();
    remove_handlers();
    in_fd_ = out_fd_ = -1;
    input_.fd_ = -1;
    suspended_ = false;
}

// The handlers stay installed; with active at 0 a fatal signal just takes its default course.
void Tty::suspend() {
    if (!is_open() || suspended_) return;
    give_back();
    suspended_ = true;
}

// Brings back raw mode only: the start bytes given to open are not sent again.
void Tty::resume() {
    if (!is_open() || !suspended_) return;
    suspended_ = false;
    if (enter_raw(in_fd_)) g_restore.active = 1;
}

// Returns the bytes read, 0 when there are none or while closed or suspended, and -1 when the
// terminal is gone.
long Tty::read(uint8_t* buf, size_t n) {
    if (!is_open() || suspended_) return 0;
    for (;;) {
        ssize_t r = ::read(in_fd_, buf, n);
        if (r > 0) return static_cast<long>(r);
        if (r == 0) {
            // Nothing typed, or the terminal hung up: only poll tells them apart.
            struct pollfd pfd {in_fd_, POLLIN, 0};
            if (::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) return -1;
            return 0;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return 0;
        return -1;
    }
}

bool Tty::write(std::string_view bytes) {
    if (!is_open() || bytes.empty()) return is_open();
    return write_all(out_fd_, bytes.data(), bytes.size());
}

bool Tty::size(int& cols, int& rows) const {
    struct winsize ws {};
    int fd = out_fd_ >= 0 ? out_fd_ : in_fd_;
    // A terminal that reports 0 columns or rows does not know its size; cols and rows are then
    // left untouched.
    if (fd < 0 || ::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
    cols = ws.ws_col;
    rows = ws.ws_row;
    return true;
}

bool Tty::take_resized() {
    if (!g_resized) return false;
    // Several resizes between two calls count as one; one that comes after this line is reported
    // by the next call.
    g_resized = 0;
    return true;
}

}  // namespace qv::plat
