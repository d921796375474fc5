// A real serial line to a Hayes modem: comN = /dev/ttyS0 (any tty path).  The
// port is raw 8N1 at the speed the driver programs, read and written without
// blocking; DTR and RTS are set with TIOCMBIS/TIOCMBIC, carrier, ring, CTS and
// DSR read with TIOCMGET.  /H adds the kernel's CRTSCTS; the rings, thresholds
// and XON/XOFF rules stay the system's own (node/comm/serial).
//
// A pseudo-terminal has no modem lines.  On one the device reports what the
// lines would say of a cable whose other end is the pty's master: carrier,
// DSR and CTS while the master is open, never a ring.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/line_device.h"

namespace qv::plat {

class SerialTty : public LineDevice {
public:
    // Carrier and ring are read again at least this often while a wait
    // blocks: the descriptor does not wake poll when only they change.
    static constexpr int64_t kStatusPollMs = 250;

    // Opens `path` raw at 2400 bits per second with DTR and RTS up; CTS/RTS
    // flow control in the kernel as well when `hw_flow`.  nullptr when the
    // path cannot be opened or is no terminal (`why` says which).
    static std::unique_ptr<SerialTty> open(const std::string& path, bool hw_flow, std::string* why);
    ~SerialTty() override;
    SerialTty(const SerialTty&) = delete;
    SerialTty& operator=(const SerialTty&) = delete;

    long write(const uint8_t* data, size_t n) override;
    long read(uint8_t* data, size_t n) override;
    ModemStatus status() override;
    void set_dtr(bool on) override;
    void set_rts(bool on) override;
    // The nearest speed the host knows at or above `bps` (the highest it
    // knows for anything faster).
    void set_speed(long bps) override;
    bool drain(int64_t timeout_ms) override;
    Waitable* writable() override { return &writable_; }
    int64_t status_poll_ms() const override { return kStatusPollMs; }
    // A serial line passes every byte as it is: nothing to switch.
    void set_binary(bool) override {}

    int wait_fd() const override { return fd_; }

    // CTS/RTS flow control in the kernel on or off (the /H switch).
    bool set_hw_flow(bool on);
    // The speed the port runs at now, in bits per second (0 when unknown).
    long speed() const;
    // The port has modem lines (false for a pseudo-terminal).
    bool has_modem_lines() const { return lines_; }
    const std::string& path() const { return path_; }

private:
    struct Writable : Waitable {
        const SerialTty* tty = nullptr;
        int wait_fd() const override { return tty->fd_; }
        bool wait_for_write() const override { return true; }
    };

    SerialTty(int fd, std::string path);
    bool configure(bool hw_flow, std::string* why);
    void set_line(int bit, bool on);
    bool other_side_gone() const;

    int fd_;
    std::string path_;
    bool lines_ = true;             // TIOCMGET works
    bool dtr_ = false, rts_ = false;  // as last set (what a pty keeps of them)
    Writable writable_;
};

// The speed constant of `bps` (B110 ... B38400 and the higher ones the host
// defines), rounded up to the next one there is; 0 for a speed of 0 or less.
long tty_speed_for(long bps);

}  // namespace qv::plat
