// The local terminal, the node's console: raw mode while the program runs,
// restored at exit and on fatal signals; input read without blocking, output
// written in whole blocks; the window size.  The only code that calls termios
// or ioctl on the console.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/waitable.h"

namespace qv::plat {

// The keyboard side of the terminal, for the waits.
class TtyInput : public Waitable {
public:
    int wait_fd() const override { return fd_; }
    int fd_ = -1;
};

class Tty {
public:
    Tty() = default;
    Tty(const Tty&) = delete;
    Tty& operator=(const Tty&) = delete;
    ~Tty() { close(); }

    static bool is_terminal(int fd);
    // Takes the terminal on in_fd/out_fd into raw mode and writes `start`;
    // `stop` is written whenever the terminal is given back (close, exit,
    // signal).  False when in_fd is not a terminal.
    bool open(int in_fd, int out_fd, std::string_view start, std::string_view stop);
    // Writes `stop` and restores the terminal's mode.
    void close();
    bool is_open() const { return in_fd_ >= 0; }
    // Gives the terminal back to a child program for a while, and takes it again.
    void suspend();
    void resume();
    // Takes what was typed, without waiting: the count, 0 when nothing, -1 when
    // the terminal is gone.
    long read(uint8_t* buf, size_t n);
    // Writes a whole block; false when the terminal is gone.
    bool write(std::string_view bytes);
    // The window's size; false when unknown.
    bool size(int& cols, int& rows) const;
    // The window was resized since the last call (SIGWINCH).  The signal also
    // wakes a wait in poll, whose caller then asks here.
    bool take_resized();
    Waitable& input() { return input_; }

private:
    int in_fd_ = -1, out_fd_ = -1;
    bool suspended_ = false;
    TtyInput input_;
};

}  // namespace qv::plat
