// The line under the serial driver: a real serial port (termios), the cable to
// a virtual modem (qvmodem over a Unix socket), or a test's fake line.  The
// driver's rings, thresholds and flow control rules are the system's own code
// (node/comm/serial); the device only moves bytes and modem signals.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/waitable.h"

namespace qv::plat {

struct CallInfo;  // what a virtual modem tells of the call (platform/modem_cable.h)

// Modem status as the UART's modem status register reports it.
struct ModemStatus {
    bool cts = true;   // clear to send
    bool dsr = true;
    bool ri = false;   // ring indicator
    bool dcd = false;  // data carrier detect
};

class LineDevice : public Waitable {
public:
    // Accepts up to `n` bytes without blocking; returns the count taken (0 when
    // the device cannot take more now), -1 when the device is gone.
    virtual long write(const uint8_t* data, size_t n) = 0;
    // Takes up to `n` received bytes without blocking; 0 when none, -1 when gone.
    virtual long read(uint8_t* data, size_t n) = 0;
    virtual ModemStatus status() = 0;
    virtual void set_dtr(bool on) = 0;
    virtual void set_rts(bool on) = 0;
    // Programs the line speed (a real port); a virtual modem ignores it.
    virtual void set_speed(long bps) = 0;
    // Blocks until everything written has left the device or `timeout_ms` of
    // clock time passed; true when drained.
    virtual bool drain(int64_t timeout_ms) = 0;
    // A second waitable that is ready when the device can take output (for the
    // driver's wait while its transmit ring is not empty).
    virtual Waitable* writable() = 0;
    // A binary stretch begins (true) or ends: a file transfer or a binary
    // door, whose bytes the line must pass exactly as they are.  A virtual
    // modem translates the character set of a UTF-8 caller outside such
    // stretches; a real serial port passes every byte anyway.
    virtual void set_binary(bool /*on*/) {}
    // How long a waiter may block before it reads status() again to see the
    // modem lines change: a real port's descriptor does not wake a wait when
    // only carrier or ring changes.  -1: every change wakes the wait.
    virtual int64_t status_poll_ms() const { return -1; }
    // What the line was told of the caller's terminal (a virtual modem's NAWS
    // window and TTYPE); nullptr when it knows nothing (a serial port).
    virtual const CallInfo* caller_terminal() const { return nullptr; }
};

}  // namespace qv::plat
