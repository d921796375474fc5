// A serial port through termios and the modem-line ioctls.
#include "platform/serial_tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <utility>

#include "platform/clock.h"

namespace qv::plat {

namespace {

struct SpeedCode {
    long bps;
    speed_t code;
};

constexpr SpeedCode kSpeeds[] = {
    {110, B110},     {300, B300},     {600, B600},     {1200, B1200},   {2400, B2400},
    {4800, B4800},   {9600, B9600},   {19200, B19200}, {38400, B38400},
#ifdef B57600
    {57600, B57600},
#endif
#ifdef B115200
    {115200, B115200},
#endif
#ifdef B230400
    {230400, B230400},
#endif
#ifdef B460800
    {460800, B460800},
#endif
#ifdef B921600
    {921600, B921600},
#endif
};

constexpr int kBitsPerChar = 10;        // start, 8 data, stop
constexpr int64_t kDrainStepMinMs = 10;  // a drain looks at the queue at most this often

const SpeedCode* speed_entry(long bps) {
    if (bps <= 0) return nullptr;
    for (const SpeedCode& s : kSpeeds)
        if (s.bps >= bps) return &s;
    return &kSpeeds[std::size(kSpeeds) - 1];
}

void set_why(std::string* why, const std::string& text) {
    if (why) *why = text;
}

// A pseudo-terminal (and any port without modem lines) answers the modem-line
// ioctls with one of these.
bool no_lines_error(int err) { return err == ENOTTY || err == EINVAL; }

}  // namespace

long tty_speed_for(long bps) {
    const SpeedCode* s = speed_entry(bps);
    return s ? s->bps : 0;
}

std::unique_ptr<SerialTty> SerialTty::open(const std::string& path, bool hw_flow, std::string* why) {
    // Without O_NONBLOCK the open would wait for carrier; O_NOCTTY keeps the
    // port from becoming the node's controlling terminal (no SIGHUP when the
    // caller hangs up: carrier is read, not signalled).
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        set_why(why, path + ": " + std::strerror(errno));
        return nullptr;
    }
    std::unique_ptr<SerialTty> t(new SerialTty(fd, path));
    if (!isatty(fd)) {
        set_why(why, path + ": not a serial port");
        return nullptr;
    }
    // A second node on the same port gets EBUSY instead of half its bytes.
    if (ioctl(fd, TIOCEXCL) < 0) {
        set_why(why, path + ": " + std::strerror(errno));
        return nullptr;
    }
    if (!t->configure(hw_flow, why)) return nullptr;
    return t;
}

SerialTty::SerialTty(int fd, std::string path) : fd_(fd), path_(std::move(path)) { writable_.tty = this; }

SerialTty::~SerialTty() {
    if (fd_ >= 0) ::close(fd_);
}

// Raw 8N1 at the speed the port has.  HUPCL is cleared: the node closing the
// port (an ERRORLEVEL exit for a door) leaves DTR as it was, so the caller
// stays on, as when the DOS node left the UART alone.  CLOCAL lets the modem
// be talked to before there is carrier.  VMIN 1 makes a read without data say
// EAGAIN, so that a read of 0 means a port that hung up.
bool SerialTty::configure(bool hw_flow, std::string* why) {
    termios t{};
    if (tcgetattr(fd_, &t) < 0) {
        set_why(why, path_ + ": " + std::strerror(errno));
        return false;
    }
    cfmakeraw(&t);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | HUPCL | CRTSCTS);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    if (hw_flow) t.c_cflag |= CRTSCTS;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(fd_, TCSANOW, &t) < 0) {
        set_why(why, path_ + ": " + std::strerror(errno));
        return false;
    }
    int bits = 0;
    if (ioctl(fd_, TIOCMGET, &bits) == 0) {
        dtr_ = bits & TIOCM_DTR;
        rts_ = bits & TIOCM_RTS;
    } else if (no_lines_error(errno)) {
        lines_ = false;
    }
    return true;
}

bool SerialTty::set_hw_flow(bool on) {
    termios t{};
    if (tcgetattr(fd_, &t) < 0) return false;
    if (on) t.c_cflag |= CRTSCTS;
    else t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    return tcsetattr(fd_, TCSANOW, &t) == 0;
}

long SerialTty::write(const uint8_t* data, size_t n) {
    if (n == 0) return 0;
    for (;;) {
        const ssize_t k = ::write(fd_, data, n);
        if (k >= 0) return static_cast<long>(k);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return -1;
    }
}

long SerialTty::read(uint8_t* data, size_t n) {
    if (n == 0) return 0;
    for (;;) {
        const ssize_t k = ::read(fd_, data, n);
        if (k > 0) return static_cast<long>(k);
        if (k == 0) return -1;  // hung up (a vanished USB port, a closed pty master)
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return -1;
    }
}

// The master of a pseudo-terminal closed: poll reports a hang-up on the slave.
bool SerialTty::other_side_gone() const {
    pollfd p{fd_, 0, 0};
    if (poll(&p, 1, 0) < 0) return false;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

ModemStatus SerialTty::status() {
    ModemStatus s;
    int bits = 0;
    if (lines_) {
        if (ioctl(fd_, TIOCMGET, &bits) == 0) {
            s.dcd = bits & TIOCM_CAR;
            s.ri = bits & TIOCM_RNG;
            s.cts = bits & TIOCM_CTS;
            s.dsr = bits & TIOCM_DSR;
            return s;
        }
        if (!no_lines_error(errno)) {
            // The port itself failed (unplugged): no signal is up.
            s.dcd = s.ri = s.cts = s.dsr = false;
            return s;
        }
        lines_ = false;
    }
    const bool up = !other_side_gone();
    s.dcd = s.dsr = s.cts = up;
    s.ri = false;
    return s;
}

void SerialTty::set_line(int bit, bool on) {
    if (!lines_) return;
    if (ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) < 0 && no_lines_error(errno)) lines_ = false;
}

void SerialTty::set_dtr(bool on) {
    dtr_ = on;
    set_line(TIOCM_DTR, on);
}

void SerialTty::set_rts(bool on) {
    rts_ = on;
    set_line(TIOCM_RTS, on);
}

void SerialTty::set_speed(long bps) {
    const SpeedCode* s = speed_entry(bps);
    if (!s) return;
    termios t{};
    if (tcgetattr(fd_, &t) < 0) return;
    cfsetispeed(&t, s->code);
    cfsetospeed(&t, s->code);
    (void)tcsetattr(fd_, TCSANOW, &t);
}

long SerialTty::speed() const {
    termios t{};
    if (tcgetattr(fd_, &t) < 0) return 0;
    const speed_t code = cfgetospeed(&t);
    for (const SpeedCode& s : kSpeeds)
        if (s.code == code) return s.bps;
    return 0;
}

// tcdrain could wait for ever on a port that CTS holds; instead the output
// queue is looked at in steps of about the time it needs to leave.
bool SerialTty::drain(int64_t timeout_ms) {
    Stopwatch sw;
    const long bps = std::max(speed(), 110L);
    for (;;) {
        int queued = 0;
        if (ioctl(fd_, TIOCOUTQ, &queued) < 0 || queued <= 0) return true;
        const int64_t left = timeout_ms - sw.ms();
        if (left <= 0) return false;
        const int64_t need = int64_t{queued} * kBitsPerChar * 1000 / bps;
        clock().sleep_ms(std::clamp(need, kDrainStepMinMs, left));
    }
}

}  // namespace qv::plat
