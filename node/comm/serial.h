// The serial driver: a receive ring of 2000 and a transmit ring of 4000 bytes
// over a line device, with CTS/RTS or XON/XOFF flow control, carrier detect,
// ring and DTR.  The rings and rules are the system's own; the device (a real
// port, the virtual modem's cable, a test's fake line) only moves bytes.  What
// the UART's interrupt handler did is done by serial_pump, which the waits run.
#pragma once
#include <cstdint>

#include "platform/line_device.h"

namespace qv {

struct Node;

inline constexpr int kRxRingSize = 2000;
inline constexpr int kTxRingSize = 4000;
inline constexpr int kRxStopAt = 1500;    // stop the caller at this many buffered
inline constexpr int kRxResumeAt = 500;   // let the caller go on again at this many

// A ring buffer with the driver's put and get rules.
struct Ring {
    int16_t count = 0;
    int16_t head = -1;  // next to read; -1 when empty
    int16_t tail = -1;  // last written; -1 when empty
    int16_t size = 0;
    uint8_t* data = nullptr;
};

struct SerialPort {
    plat::LineDevice* device = nullptr;  // nullptr: no port open (local calls)
    uint8_t rx_store[kRxRingSize] = {};
    uint8_t tx_store[kTxRingSize] = {};
    Ring rx{0, -1, -1, kRxRingSize, nullptr};
    Ring tx{0, -1, -1, kTxRingSize, nullptr};
    uint8_t tx_allowed = 1;   // XON/XOFF: 0 after the caller sent XOFF
    uint8_t rx_open = 1;      // the caller may send (RTS up, or XON sent)
    uint8_t send_xoff = 0;    // XOFF to be sent
    uint8_t send_xon = 0;     // XON to be sent
    uint8_t cts_low = 0;      // output held by CTS
    uint8_t paused = 0;       // output held by pause_output
    uint8_t thre_on = 0;      // the transmitter is running
    plat::ModemStatus msr{};  // last modem status read
    int port_index = 0;       // 0-based port of the open device

    SerialPort() { rx.data = rx_store; tx.data = tx_store; }
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;
};

// Ring rules: put fails when full; get returns -1 when empty.
bool ring_put(Ring& r, uint8_t c);
int ring_get(Ring& r);
void ring_reset(Ring& r);

void open_port(Node& n, long speed);
void close_port(Node& n);
void release_port_vector(Node& n);
void set_speed(Node& n, long speed);
void send_char(Node& n, int c);
void send_now(Node& n, int c);
int read_char(Node& n);
int rx_count(Node& n);
int tx_count(Node& n);
void dumpRbuf(Node& n);
void dumpXbuf(Node& n);
void set_dtr(Node& n, bool on);
void set_thre(Node& n, bool on);
int test_cd(Node& n);
void check_ring(Node& n);
// Moves what the device has received into the receive ring and what the
// transmit ring holds to the device, in blocks, with the flow-control rules.
void serial_pump(Node& n);
// Blocks until the line has input, the transmit ring can move, `also` (the
// local keyboard, when given) is ready, or `timeout_ms` passes; pumps before
// returning.
void serial_wait(Node& n, int64_t timeout_ms, plat::Waitable* also = nullptr);

}  // namespace qv
