// The serial driver: a receive ring of 2000 and a transmit ring of 4000 bytes
// over a line device, with CTS/RTS or XON/XOFF flow control, carrier detect,
// ring and DTR.  The rings and rules are the system's own; the device (a real
// port, the virtual modem's cable, a test's fake line) only moves bytes.  What
// the UART's interrupt handler did is done by serial_pump, which the waits run:
// output collects in the transmit ring and leaves in blocks whenever the node
// waits (for input, for room in the ring, for output to drain).
#pragma once
#include <cstdint>
#include <functional>

#include "platform/line_device.h"

namespace qv {

struct Terminal;

inline constexpr int kRxRingSize = 2000;
inline constexpr int kTxRingSize = 4000;
inline constexpr int kRxStopAt = 1500;    // stop the caller at this many buffered
inline constexpr int kRxResumeAt = 500;   // let the caller go on again at this many
inline constexpr uint8_t kXon = 17;
inline constexpr uint8_t kXoff = 19;
inline constexpr long kUartClock = 1843200;  // the UART's crystal; divisor = clock / (16 x speed)
inline constexpr int kComPorts = 4;          // COM1-COM4 have default addresses

// A ring buffer with the driver's put and get rules.
struct Ring {
    int16_t count = 0;
    int16_t head = -1;  // next to read; -1 when empty
    int16_t tail = -1;  // last written; -1 when empty
    int16_t size = 0;
    uint8_t* data = nullptr;
};

// The default address, interrupt vector and 8259 masks of COM1-COM4.
struct PortDefaults {
    uint16_t base;
    uint8_t irq_vector;
    uint8_t pic_enable_mask;   // ANDed into the 8259 mask register
    uint8_t pic_disable_mask;  // ORed into it
};
extern const PortDefaults kPortTable[kComPorts];

// The port settings of the node's NODES.DAT record; the node start-up copies
// them here before the port is opened.  All zero: use SYSTEM.CFG's comm_port.
struct PortOverride {
    int16_t  port_number = 0;       // 1-based; 0 = not given
    uint16_t port_address = 0;      // base address; 0 = not given
    int16_t  int_vector = 0;
    uint16_t int_enable_mask = 0;
    uint16_t int_disable_mask = 0;
};

struct SerialPort {
    plat::LineDevice* device = nullptr;  // nullptr: no port open (local calls)
    // Where open_port finds the device of a port (0-based index) when none is
    // attached: a real port or the virtual modem's cable.  The provider keeps
    // the device alive for the rest of the run; nullptr = the port cannot open.
    std::function<plat::LineDevice*(Terminal&, int port_index)> open_device;
    PortOverride node_port{};  // from the node record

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

    uint16_t port_base = 0;         // I/O address of the chosen port
    int16_t  irq_vector = 0;        // its interrupt vector
    uint16_t pic_enable_mask = 0;
    uint16_t pic_disable_mask = 0;
    long     divisor = 0;           // last divisor written by set_speed
    uint8_t  open = 0;              // open_port done, handler installed
    uint8_t  gone = 0;              // the device reported itself gone
    uint8_t  rx_held = 0;           // the caller's input stays in the device (a program on the line reads it)
    uint8_t  tx_stalled = 0;        // output held past the stall limit: new output is dropped

    SerialPort() { rx.data = rx_store; tx.data = tx_store; }
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;
};

// Ring rules: put fails when full; get returns -1 when empty.
bool ring_put(Ring& r, uint8_t c);
int ring_get(Ring& r);
void ring_reset(Ring& r);
// Copies up to `max` bytes from the head without taking them; returns the count.
int ring_peek(const Ring& r, uint8_t* out, int max);
// Takes `k` bytes (at most count) from the head.
void ring_drop(Ring& r, int k);

// Divisor latch value for `speed` bits per second: 2400 gives 48, 38400 gives 3.
constexpr long uart_divisor(long speed) { return speed > 0 ? kUartClock / (16 * speed) : 0; }

void open_port(Terminal& n, long speed);
void close_port(Terminal& n);
// A device that reported itself gone (its modem program ended, killed or
// with its machine) is replaced: the port is opened again at `speed` on a
// device from open_device, which starts a fresh modem program.  True when
// that was done; false when the device is there or no provider can replace it.
bool reopen_gone_port(Terminal& n, long speed);
void release_port_vector(Terminal& n);
void set_speed(Terminal& n, long speed);
void send_char(Terminal& n, int c);
void send_now(Terminal& n, int c);
int read_char(Terminal& n);
int rx_count(Terminal& n);
int tx_count(Terminal& n);
void dumpRbuf(Terminal& n);
void dumpXbuf(Terminal& n);
void set_dtr(Terminal& n, bool on);
// RTS (modem control bit 1); pause_output holds it low under CTS/RTS.
void set_rts(Terminal& n, bool on);
// The transmitter on or off.  Output held for a while must also set `paused`:
// the next transmitter update (send_char, a modem status change) restarts a
// transmitter that only set_thre(false) stopped, as on the UART.
void set_thre(Terminal& n, bool on);
int test_cd(Terminal& n);
void check_ring(Terminal& n);
// Moves what the device has received into the receive ring and what the
// transmit ring holds to the device, in blocks, with the flow-control rules.
void serial_pump(Terminal& n);
// The receive half of serial_pump, for routines that look for input without
// waiting (no write to the device).
void serial_poll_input(Terminal& n);
// Pumps; when that moved nothing, blocks until the line has input, the
// transmit ring can move, `also` (the local keyboard, when given) is ready, or
// `timeout_ms` passes, and pumps again.  Callers loop on their own condition.
void serial_wait(Terminal& n, int64_t timeout_ms, plat::Waitable* also = nullptr);

}  // namespace qv
