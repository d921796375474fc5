// Pseudo-terminals for child programs on the caller's line.
#include "platform/pty.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace qv::plat {

IoErr Pty::open(int cols, int rows, Mode mode) {
    close();
    int m = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (m < 0) return errno == EMFILE || errno == ENFILE ? IoErr::too_many_open : IoErr::other;
    char name[128];
    if (grantpt(m) != 0 || unlockpt(m) != 0 || ptsname_r(m, name, sizeof name) != 0) {
        ::close(m);
        return IoErr::other;
    }
    // The terminal's mode is set once through a slave descriptor; it stays
    // with the pair while the master is open.  A new pair is an ordinary
    // terminal already.
    if (mode == Mode::terminal) {
        master_ = m;
        slave_path_ = name;
        set_size(cols, rows);
        return IoErr::ok;
    }
    int s = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (s < 0) {
        ::close(m);
        return IoErr::other;
    }
    termios t{};
    bool ok = tcgetattr(s, &t) == 0;
    if (ok) {
        cfmakeraw(&t);
        ok = tcsetattr(s, TCSANOW, &t) == 0;
    }
    ::close(s);
    if (!ok) {
        ::close(m);
        return IoErr::other;
    }
    master_ = m;
    slave_path_ = name;
    set_size(cols, rows);
    return IoErr::ok;
}

void Pty::close() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
    slave_path_.clear();
}

long Pty::read(uint8_t* buf, size_t n) {
    if (master_ < 0) return -1;
    for (;;) {
        ssize_t r = ::read(master_, buf, n);
        if (r >= 0) return r == 0 ? -1 : static_cast<long>(r);
        if (errno == EINTR) continue;
        // EIO: no program holds the slave side any more.
        return errno == EAGAIN ? 0 : -1;
    }
}

long Pty::write(const uint8_t* data, size_t n) {
    if (master_ < 0) return -1;
    for (;;) {
        ssize_t w = ::write(master_, data, n);
        if (w >= 0) return static_cast<long>(w);
        if (errno == EINTR) continue;
        return errno == EAGAIN ? 0 : -1;
    }
}

void Pty::set_size(int cols, int rows) {
    if (master_ < 0 || cols <= 0 || rows <= 0) return;
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &ws);
}

}  // namespace qv::plat
