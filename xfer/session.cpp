// The program's run: one poll on its end, its error output, the signals
// that end a transfer, and the line's bytes on their way to the program.
//
// The program writes to the line itself (our standard output) but reads
// from a socket that the driver fills from the line: lrzsz empties the
// queues of its input terminal when it ends (TCIOFLUSH), and on the line's
// terminal that would throw away what it wrote last and the caller has not
// read yet (ZMODEM's closing "OO"), so the caller's side would wait for it
// in vain.  What the caller sends passes through here in blocks.
#include "xfer/session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/spawn.h"

namespace qv::xfer {

namespace {

constexpr int64_t kEndGraceMs = 500;    // a program told to end gets this long before it is killed
constexpr size_t kBlock = 64 * 1024;    // one block of the relay, each way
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

// The line for the run: raw when it is a terminal, as it was afterwards.
// It stays blocking: the program writes to the same open file, and is read
// here only when poll says something is there.
class LineMode {
public:
    LineMode() {
        if (::isatty(0) && ::tcgetattr(0, &saved_) == 0) {
            termios raw = saved_;
            cfmakeraw(&raw);
            raw_ = ::tcsetattr(0, TCSANOW, &raw) == 0;
        }
    }
    ~LineMode() {
        if (raw_) (void)::tcsetattr(0, TCSADRAIN, &saved_);
    }
    LineMode(const LineMode&) = delete;
    LineMode& operator=(const LineMode&) = delete;

private:
    termios saved_{};
    bool raw_ = false;
};

// Bytes on their way one direction.
struct Pending {
    char buf[kBlock];
    size_t at = 0, end = 0;
    bool empty() const { return at == end; }
    bool full() const { return end == sizeof buf && at == 0; }
    // Reads from `fd` into the free room; false when it has ended (EOF or an error).
    bool fill(int fd) {
        if (at == end) at = end = 0;
        if (end == sizeof buf) return true;
        const ssize_t k = ::read(fd, buf + end, sizeof buf - end);
        if (k > 0) end += static_cast<size_t>(k);
        return k > 0 || (k < 0 && (errno == EAGAIN || errno == EINTR));
    }
    // Writes what waits to `fd`; false when it cannot take any more ever.
    bool drain(int fd) {
        while (at < end) {
            const ssize_t k = ::write(fd, buf + at, end - at);
            if (k < 0 && errno == EINTR) continue;
            if (k < 0 && errno == EAGAIN) return true;
            if (k <= 0) return false;
            at += static_cast<size_t>(k);
        }
        return true;
    }
};

// Reads what the program wrote on its error output into the report.
void read_report(int fd, Report& report) {
    char buf[4096];
    for (;;) {
        const ssize_t k = ::read(fd, buf, sizeof buf);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return;
        report.feed(std::string_view(buf, static_cast<size_t>(k)), monotonic_ms());
    }
}

// The run: the child, the socket it reads and its error output.
class Run {
public:
    Run(plat::Child& child, int sock, int err, Report& report) : child_(child), sock_(sock), err_(err), report_(report) {}

    // Relays until the program ends; true when it was ended for the line's
    // loss or a signal.
    bool relay(EndSignals& signals);

private:
    void end_program() {
        read_report(err_, report_);
        child_.end_group(kEndGraceMs);
    }

    plat::Child& child_;
    int sock_, err_;
    Report& report_;
    Pending to_prog_;
    bool sock_open_ = true, err_open_ = true;
};

bool Run::relay(EndSignals& signals) {
    while (!child_.ready_now()) {
        pollfd p[5] = {
            {signals.fd(), POLLIN, 0},
            {child_.wait_fd(), POLLIN, 0},
            {err_open_ ? err_ : -1, POLLIN, 0},
            {to_prog_.full() ? -1 : 0, POLLIN, 0},
            {sock_open_ && !to_prog_.empty() ? sock_ : -1, POLLOUT, 0},
        };
        // Without a pidfd the program's end is looked for now and then.
        if (::poll(p, 5, child_.wait_fd() < 0 ? 100 : -1) < 0 && errno != EINTR) return false;
        if (p[0].revents & POLLIN && signals.arrived()) {
            end_program();
            return true;
        }
        if (p[2].revents & POLLIN) read_report(err_, report_);
        else if (p[2].revents & (POLLHUP | POLLERR)) err_open_ = false;
        if (p[3].revents & (POLLIN | POLLHUP | POLLERR) && !to_prog_.fill(0)) {
            // The line is gone (hung up): the program is ended as for carrier loss.
            end_program();
            return true;
        }
        if (!to_prog_.empty() && sock_open_ && !to_prog_.drain(sock_)) sock_open_ = false;
        if (!sock_open_) to_prog_.at = to_prog_.end = 0;
    }
    return false;
}

}  // namespace

int64_t monotonic_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

SessionEnd run_session(const std::vector<std::string>& argv, Report& report) {
    SessionEnd end;
    EndSignals signals;
    int err[2], sv[2];
    if (::pipe2(err, O_CLOEXEC) != 0) return end;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
        ::close(err[0]);
        ::close(err[1]);
        return end;
    }
    plat::SpawnSpec spec;
    spec.argv = argv;
    spec.stdin_fd = sv[1];  // its output goes to the line, which it shares with us
    spec.stderr_fd = err[1];
    spec.own_session = true;
    const int64_t start = monotonic_ms();
    plat::Child child = plat::spawn(spec);
    ::close(err[1]);
    ::close(sv[1]);
    bool told_to_end = false;
    if (child.started()) {
        (void)::fcntl(err[0], F_SETFL, O_NONBLOCK);
        (void)::fcntl(sv[0], F_SETFL, O_NONBLOCK);
        LineMode line;
        Run run(child, sv[0], err[0], report);
        told_to_end = run.relay(signals);
        end.status = child.wait();
        read_report(err[0], report);
    }
    ::close(err[0]);
    ::close(sv[0]);
    const int64_t now = monotonic_ms();
    report.finish(now);
    end.run_ms = now - start;
    end.ending = told_to_end ? Ending::lost : end.status == 0 ? Ending::done : Ending::failed;
    return end;
}

}  // namespace qv::xfer
