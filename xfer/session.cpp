// The program's run: one poll on its end, its error output and the signals
// that end a transfer.
#include "xfer/session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/spawn.h"

namespace qv::xfer {

namespace {

constexpr int64_t kEndGraceMs = 500;  // a program told to end gets this long before it is killed
constexpr int kEndSignals[] = {SIGHUP, SIGTERM, SIGINT};

// The signals that end a transfer, read from a descriptor instead of
// interrupting; SIGPIPE is ignored (a line that is gone is a failed write).
class EndSignals {
public:
    EndSignals() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : kEndSignals) sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, &old_);
        fd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
        ::signal(SIGPIPE, SIG_IGN);
    }
    ~EndSignals() {
        if (fd_ >= 0) ::close(fd_);
        sigprocmask(SIG_SETMASK, &old_, nullptr);
    }
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;
    int fd() const { return fd_; }
    bool arrived() {
        signalfd_siginfo info;
        bool any = false;
        while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) any = true;
        return any;
    }

private:
    sigset_t old_;
    int fd_ = -1;
};

// Reads what the program wrote on its error output into the report.
void drain(int fd, Report& report) {
    char buf[4096];
    for (;;) {
        const ssize_t k = ::read(fd, buf, sizeof buf);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return;
        report.feed(std::string_view(buf, static_cast<size_t>(k)), monotonic_ms());
    }
}

}  // namespace

int64_t monotonic_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

SessionEnd run_session(const std::vector<std::string>& argv, Report& report) {
    SessionEnd end;
    EndSignals signals;
    int err[2];
    if (::pipe2(err, O_CLOEXEC) != 0) return end;
    plat::SpawnSpec spec;
    spec.argv = argv;
    spec.stderr_fd = err[1];
    spec.new_session = true;
    const int64_t start = monotonic_ms();
    plat::Child child = plat::spawn(spec);
    ::close(err[1]);
    if (!child.started()) {
        ::close(err[0]);
        return end;
    }
    (void)::fcntl(err[0], F_SETFL, O_NONBLOCK);
    bool err_open = true, told_to_end = false;
    while (!child.ready_now()) {
        pollfd p[3] = {{signals.fd(), POLLIN, 0}, {child.wait_fd(), POLLIN, 0}, {err_open ? err[0] : -1, POLLIN, 0}};
        // Without a pidfd the child's end is looked for now and then.
        const int timeout = child.wait_fd() < 0 ? 100 : -1;
        if (::poll(p, 3, timeout) < 0 && errno != EINTR) break;
        if (p[2].revents & POLLIN) drain(err[0], report);
        if (p[2].revents & (POLLHUP | POLLERR) && !(p[2].revents & POLLIN)) err_open = false;
        if (p[0].revents & POLLIN && signals.arrived()) {
            told_to_end = true;
            drain(err[0], report);
            child.end_group(kEndGraceMs);
            break;
        }
    }
    end.status = child.wait();
    drain(err[0], report);
    ::close(err[0]);
    const int64_t now = monotonic_ms();
    report.finish(now);
    end.run_ms = now - start;
    end.ending = told_to_end ? Ending::lost : end.status == 0 ? Ending::done : Ending::failed;
    return end;
}

}  // namespace qv::xfer
