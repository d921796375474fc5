/*
 * Turns a stop signal into a readable pipe: the handler records the signal's number and writes one
 * byte, which wakes a wait polling the read end. Handler and object share file-level globals
 * because a signal handler receives no object pointer, so install() refuses while a write end is
 * set.
 */
#include "platform/stop_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

namespace qv::plat {

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGHUP};

// What the handler touches: plain data only.
volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_write_fd = -1;
struct sigaction g_old[std::size(kStopSignals)];

// Async-signal-safe: write(2) only, errno kept.
void on_stop(int sig) {
    const int e = errno;
    g_stop = sig;
    if (g_write_fd >= 0) {
        const char b = 1;
        (void)!::write(g_write_fd, &b, 1);  // a full pipe is readable already
    }
    errno = e;
}

}  // namespace

bool StopSignal::install() {
    if (installed() || g_write_fd >= 0) return false;
    int p[2];
    if (::pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    read_fd_ = p[0];
    taken_ = false;
    g_stop = 0;
    g_write_fd = p[1];
    for (size_t i = 0; i < std::size(kStopSignals); ++i) {
        struct sigaction sa {};
        sa.sa_handler = on_stop;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;  // file reads and writes go on; poll returns on it
        ::sigaction(kStopSignals[i], &sa, &g_old[i]);
    }
    return true;
}

void StopSignal::remove() {
    if (!installed()) return;
    // Handlers go back first, and the write end is unset before it is closed, so a signal arriving
    // in between does not write to a closed descriptor.
    for (size_t i = 0; i < std::size(kStopSignals); ++i) ::sigaction(kStopSignals[i], &g_old[i], nullptr);
    const int w = g_write_fd;
    g_write_fd = -1;
    ::close(w);
    ::close(read_fd_);
    read_fd_ = -1;
    g_stop = 0;
}

int StopSignal::signal() const { return installed() ? g_stop : 0; }

void StopSignal::take() {
    if (!installed() || taken_ || g_stop == 0) return;
    char buf[64];
    // The pipe is non-blocking, so the loop stops once it is empty; g_stop is kept for signal().
    while (::read(read_fd_, buf, sizeof buf) > 0) {
    }
    taken_ = true;
}

}  // namespace qv::plat
