// The serial driver over a line device.  The UART's interrupt handler becomes
// serial_pump, run by every wait: it takes received bytes into the receive ring
// with the flow-control rules and hands the transmit ring to the device in
// blocks.  Nothing here spins: a full ring, a held transmitter or a wait for
// carrier all block in the clock's wait.
#include "node/comm/serial.h"

#include <algorithm>
#include <array>

#include "node/comm/console.h"
#include "node/comm/comm.h"
#include "platform/clock.h"

namespace qv {

const PortDefaults kPortTable[kComPorts] = {
    {0x3F8, 0x0C, 0xEF, 0x10},  // COM1, IRQ4
    {0x2F8, 0x0B, 0xF7, 0x08},  // COM2, IRQ3
    {0x3E8, 0x0C, 0xEF, 0x10},  // COM3 shares IRQ4 with COM1
    {0x2E8, 0x0B, 0xF7, 0x08},  // COM4 shares IRQ3 with COM2
};

namespace {

constexpr int64_t kDumpSettleMs = 50;     // after emptying a ring
constexpr int64_t kHeldRecheckMs = 100;   // a held transmitter is looked at again this often
constexpr int64_t kCarrierSettleMs = 10;  // the UART's carrier was read 2000 times before giving up
constexpr int64_t kSendNowLimitMs = 1000; // send_now gives up on a line that takes nothing
constexpr int kDiscardBlocks = 64;        // dumpRbuf reads away at most this many blocks

bool hw_flow(const Terminal& n) { return n.call.cts_rts != 0; }

// Output of buffered characters may go now.
bool data_may_go(const Terminal& n) {
    const SerialPort& p = n.port;
    if (!p.thre_on || p.paused || p.cts_low) return false;
    return hw_flow(n) || p.tx_allowed;
}

// An XON or XOFF request waits to go out (XON/XOFF mode only).
bool flow_char_waiting(const Terminal& n) {
    return !hw_flow(n) && (n.port.send_xoff || n.port.send_xon);
}

// The line can carry output now or later: a device that is there, with carrier.
bool line_alive(Terminal& n) {
    SerialPort& p = n.port;
    if (!p.device || p.gone || !p.open) return false;
    p.msr = p.device->status();
    return p.msr.dcd;
}

// Transmitter update from the modem status: CTS low or a pause holds output.
// `fresh` reads the status from the device; send_char uses the status the
// last pump read, so that no character costs a call to the device.
void tx_update(Terminal& n, bool fresh) {
    SerialPort& p = n.port;
    if (!p.device) return;
    if (fresh) p.msr = p.device->status();
    p.cts_low = p.msr.cts ? 0 : 1;
    set_thre(n, !(p.cts_low || p.paused));
}

// The receive flow update: let the caller send again once the ring is down to 500.
void rx_flow_update(Terminal& n) {
    SerialPort& p = n.port;
    if (p.rx.count > kRxResumeAt || p.rx_open) return;
    if (hw_flow(n)) {
        if (p.device) p.device->set_rts(true);
        p.rx_open = 1;
    } else {
        p.send_xon = 1;
        set_thre(n, true);
    }
}

// A received byte under CTS/RTS: into the ring, RTS down at 1500.
void receive_hw(Terminal& n, uint8_t c) {
    SerialPort& p = n.port;
    if (ring_put(p.rx, c)) n.call.input_pending = 1;
    if (p.rx.count >= kRxStopAt && p.rx_open) {
        p.device->set_rts(false);
        p.rx_open = 0;
    }
}

// A received byte under XON/XOFF: the caller's XOFF holds output, and while it
// is held the next byte only resumes output; at 1500 an XOFF is requested.
void receive_sw(Terminal& n, uint8_t c) {
    SerialPort& p = n.port;
    if (p.tx_allowed) {
        if (c == kXoff) {
            p.tx_allowed = 0;
            set_thre(n, false);
        } else {
            if (ring_put(p.rx, c)) n.call.input_pending = 1;
            if (p.rx.count >= kRxStopAt && p.rx_open) p.send_xoff = 1;
        }
    } else {
        p.tx_allowed = 1;
    }
    set_thre(n, true);
}

// Reads what the device has, no more than the ring can take (the rest waits
// in the device rather than being lost).  Returns the bytes read.
int receive(Terminal& n) {
    SerialPort& p = n.port;
    if (!p.device || p.gone || !p.open || p.rx_held) return 0;
    std::array<uint8_t, kRxRingSize + 1> buf;
    int total = 0;
    for (;;) {
        int want = p.rx.size - p.rx.count;
        // While output is held the next byte is swallowed, so it needs no room.
        if (!hw_flow(n) && !p.tx_allowed) ++want;
        if (want <= 0) break;
        long got = p.device->read(buf.data(), static_cast<size_t>(want));
        if (got < 0) p.gone = 1;
        if (got <= 0) break;
        for (long i = 0; i < got; ++i) {
            if (hw_flow(n)) receive_hw(n, buf[i]);
            else receive_sw(n, buf[i]);
        }
        total += static_cast<int>(got);
        if (got < want) break;
    }
    return total;
}

// One write to the device: a waiting XON/XOFF request first, then as much of
// the transmit ring as output allows.  Returns the bytes the device took.
int transmit(Terminal& n) {
    SerialPort& p = n.port;
    if (!p.device || p.gone || !p.open) return 0;
    std::array<uint8_t, kTxRingSize + 1> buf;
    int len = 0;
    uint8_t flow = 0;
    if (flow_char_waiting(n) && !p.cts_low) {
        flow = p.send_xoff ? kXoff : kXon;
        buf[len++] = flow;
    }
    int data = data_may_go(n) ? ring_peek(p.tx, buf.data() + len, kTxRingSize) : 0;
    len += data;
    if (len == 0) return 0;
    long took = p.device->write(buf.data(), static_cast<size_t>(len));
    if (took < 0) {
        p.gone = 1;
        return 0;
    }
    if (took == 0) return 0;
    if (flow == kXoff) {
        p.send_xoff = 0;
        p.rx_open = 0;
    } else if (flow == kXon) {
        p.send_xon = 0;
        p.rx_open = 1;
    }
    ring_drop(p.tx, static_cast<int>(took) - (flow ? 1 : 0));
    return static_cast<int>(took);
}

// The handler's work: input in, modem status, output out.  Returns the bytes moved.
int pump(Terminal& n) {
    SerialPort& p = n.port;
    if (!p.device || !p.open) return 0;
    int moved = receive(n);
    tx_update(n, true);
    return moved + transmit(n);
}

// The receive ring can take a byte (while output is held by XOFF the next
// byte is swallowed, so it needs no room).  A full ring leaves further input
// in the device, so a wait does not wake for it.
bool rx_can_take(const Terminal& n) {
    const SerialPort& p = n.port;
    if (p.rx_held) return false;
    return p.rx.count < p.rx.size || (!hw_flow(n) && !p.tx_allowed);
}

// The transmit ring can move (or a flow request go out) once the device takes bytes.
bool tx_can_move(const Terminal& n) {
    const SerialPort& p = n.port;
    if (flow_char_waiting(n) && !p.cts_low) return true;
    return p.tx.count > 0 && data_may_go(n);
}

}  // namespace

// ---- rings -----------------------------------------------------------------

bool ring_put(Ring& r, uint8_t c) {
    if (r.count == r.size) return false;
    r.tail = static_cast<int16_t>(r.tail >= r.size - 1 ? 0 : r.tail + 1);
    r.data[r.tail] = c;
    ++r.count;
    if (r.head == -1) r.head = 0;
    return true;
}

int ring_get(Ring& r) {
    if (r.head == -1) return -1;
    int c = r.data[r.head];
    --r.count;
    if (r.count == 0) {
        r.head = r.tail = -1;
    } else {
        r.head = static_cast<int16_t>(r.head >= r.size - 1 ? 0 : r.head + 1);
    }
    return c;
}

void ring_reset(Ring& r) {
    r.count = 0;
    r.head = r.tail = -1;
}

int ring_peek(const Ring& r, uint8_t* out, int max) {
    if (r.head == -1) return 0;
    int k = std::min<int>(r.count, max);
    int first = std::min(k, r.size - r.head);
    std::copy_n(r.data + r.head, first, out);
    std::copy_n(r.data, k - first, out + first);
    return k;
}

void ring_drop(Ring& r, int k) {
    k = std::clamp<int>(k, 0, r.count);
    if (k == 0) return;
    r.count = static_cast<int16_t>(r.count - k);
    if (r.count == 0) {
        r.head = r.tail = -1;
    } else {
        r.head = static_cast<int16_t>((r.head + k) % r.size);
    }
}

// ---- opening and closing ---------------------------------------------------

// The port of the node record when it names one, else SYSTEM.CFG's comm_port,
// which must be COM1-COM4.
static int choose_port(Terminal& n) {
    const PortOverride& o = n.port.node_port;
    if (o.port_number != 0) return o.port_number - 1;
    int port = n.cfg.comm_port;
    if (port < 0 || port >= kComPorts) {
        local_cls(n);
        local_print(n, 1, 1, "Invalid port, only 1-4 supported");
        node_exit(n, 0);
    }
    return port;
}

static void set_port_address(Terminal& n, int port) {
    SerialPort& p = n.port;
    const PortOverride& o = n.port.node_port;
    const PortDefaults* d = (port >= 0 && port < kComPorts) ? &kPortTable[port] : nullptr;
    p.port_base = o.port_address ? o.port_address : (d ? d->base : 0);
    if (o.port_number != 0) {
        p.irq_vector = o.int_vector;
        p.pic_enable_mask = o.int_enable_mask;
        p.pic_disable_mask = o.int_disable_mask;
    } else if (d) {
        p.irq_vector = d->irq_vector;
        p.pic_enable_mask = d->pic_enable_mask;
        p.pic_disable_mask = d->pic_disable_mask;
    }
}

void open_port(Terminal& n, long speed) {
    SerialPort& p = n.port;
    int port = choose_port(n);
    set_port_address(n, port);
    // The line stays attached across close_port: reopening at another speed
    // keeps the same port, as the UART did.
    if (!p.device && p.open_device) p.device = p.open_device(n, port);
    p.port_index = port;
    p.gone = 0;
    p.open = 1;
    if (n.call.preset_baud == 0) set_speed(n, n.call.locked_baud ? n.call.locked_baud : speed);
    p.tx_allowed = 1;
    p.send_xon = p.rx_open ? 0 : 1;
    if (p.device) {
        p.device->set_dtr(true);
        p.device->set_rts(true);
    }
    set_thre(n, true);
}

void close_port(Terminal& n) {
    SerialPort& p = n.port;
    set_thre(n, false);
    if (p.device) {
        p.device->set_dtr(false);
        p.device->set_rts(false);
    }
    p.open = 0;
}

bool reopen_gone_port(Terminal& n, long speed) {
    SerialPort& p = n.port;
    if (!p.gone || !p.open_device) return false;
    close_port(n);
    p.device = nullptr;
    open_port(n, speed);
    return true;
}

void release_port_vector(Terminal& n) {
    // The line keeps DTR and RTS: the caller stays on for the door.
    n.port.open = 0;
}

void set_speed(Terminal& n, long speed) {
    // A speed of 0 would divide by zero on the UART; such a speed is left alone.
    if (speed <= 0) return;
    n.port.divisor = uart_divisor(speed);
    if (n.port.device) n.port.device->set_speed(speed);
}

// ---- characters ------------------------------------------------------------

// How long a full transmit ring may stand still (the caller holding XOFF,
// the modem holding CTS) before new output is dropped: the inactivity time,
// at least a minute.
static int64_t tx_stall_limit_ms(const Terminal& n) {
    return std::max<int64_t>(60, n.cfg.inactivity_secs) * 1000;
}

void send_char(Terminal& n, int c) {
    SerialPort& p = n.port;
    if (ring_put(p.tx, static_cast<uint8_t>(c))) {
        p.tx_stalled = 0;  // the ring had room: output moves
        tx_update(n, false);
        return;
    }
    int16_t seen = p.tx.count;
    plat::Stopwatch still;  // only a full ring reads the clock
    while (!ring_put(p.tx, static_cast<uint8_t>(c))) {
        // A full ring with nobody to take it (no line, carrier gone) would
        // never drain: the character is dropped rather than the node hung.
        if (!line_alive(n) || p.tx_stalled) return;
        // A stop ends the call in the middle of the output.
        if (stop_ends_call(n)) {
            test_cd(n);
            return;
        }
        if (p.tx.count != seen) {
            seen = p.tx.count;
            still.start();
        } else if (still.ms() >= tx_stall_limit_ms(n)) {
            // Held that long, the caller is as good as inactive: output is
            // dropped until the line moves again, and the input waits end
            // the call for inactivity.
            p.tx_stalled = 1;
            return;
        }
        serial_wait(n, kHeldRecheckMs);
    }
    tx_update(n, false);
}

void send_now(Terminal& n, int c) {
    SerialPort& p = n.port;
    if (!p.device || p.gone) return;
    uint8_t b = static_cast<uint8_t>(c);
    plat::Stopwatch sw;
    for (;;) {
        long took = p.device->write(&b, 1);
        if (took < 0) p.gone = 1;
        if (took != 0 || sw.ms() >= kSendNowLimitMs) return;
        plat::Waitable* w[] = {p.device->writable()};
        plat::clock().wait(w, kSendNowLimitMs - sw.ms());
    }
}

int read_char(Terminal& n) {
    rx_flow_update(n);
    return ring_get(n.port.rx);
}

int rx_count(Terminal& n) { return n.port.rx.count; }
int tx_count(Terminal& n) { return n.port.tx.count; }

void dumpRbuf(Terminal& n) {
    // Everything received so far is pending input, also what still waits in
    // the device.
    uint8_t pending = n.call.input_pending;
    for (int i = 0; i < kDiscardBlocks; ++i) {
        ring_reset(n.port.rx);
        if (receive(n) == 0) break;
    }
    ring_reset(n.port.rx);
    forget_caller_keys(n);  // and what was decoded of it
    n.call.input_pending = pending;
    // With the ring empty the caller may send again; otherwise a caller held
    // at 1500 would stay held with nothing left to read.
    rx_flow_update(n);
    plat::clock().sleep_ms(kDumpSettleMs);
}

void dumpXbuf(Terminal& n) {
    // Color codes that were still waiting are gone with the rest, so the
    // caller's terminal may not be in the brightness the terminal routines
    // believe: the next color says it again.
    if (n.port.tx.count > 0) n.term.cur_bright = 3;
    ring_reset(n.port.tx);
    plat::clock().sleep_ms(kDumpSettleMs);
}

void set_dtr(Terminal& n, bool on) {
    if (n.port.device) n.port.device->set_dtr(on);
}

void set_rts(Terminal& n, bool on) {
    if (n.port.device) n.port.device->set_rts(on);
}

void set_thre(Terminal& n, bool on) { n.port.thre_on = on ? 1 : 0; }

// ---- modem signals ---------------------------------------------------------

int test_cd(Terminal& n) {
    // A stop that was asked for ends the call as a hang-up does.
    end_call_for_stop(n);
    CallState& c = n.call;
    if (c.local_call) {
        c.connected = c.logged_off_locally ? 0 : 1;
        return c.connected;
    }
    if (line_alive(n)) {
        c.connected = 1;
        return 1;
    }
    if (n.port.device && !n.port.gone && n.port.open) {
        plat::Waitable* w[] = {n.port.device};
        plat::clock().wait(w, kCarrierSettleMs);
        if (line_alive(n)) {
            c.connected = 1;
            return 1;
        }
    }
    c.connected = 0;
    dumpRbuf(n);
    dumpXbuf(n);
    plat::clock().sleep_ms(std::max<int64_t>(0, n.cfg.response_delay_ms));
    return 0;
}

void check_ring(Terminal& n) {
    SerialPort& p = n.port;
    if (!p.device) {
        n.call.ring = 0;
        return;
    }
    p.msr = p.device->status();
    n.call.ring = p.msr.ri ? 1 : 0;
}

// ---- the pump and the wait -------------------------------------------------

void serial_poll_input(Terminal& n) { receive(n); }

void serial_pump(Terminal& n) { pump(n); }

void serial_wait(Terminal& n, int64_t timeout_ms, plat::Waitable* also) {
    SerialPort& p = n.port;
    // Bytes moved already are what a waiter waits for (input, room, output gone).
    if (pump(n) > 0) return;
    std::array<plat::Waitable*, 4> src{};
    size_t k = 0;
    bool line = p.device && p.open && !p.gone;
    if (line && rx_can_take(n)) src[k++] = p.device;
    if (line && tx_can_move(n)) src[k++] = p.device->writable();
    if (also) src[k++] = also;
    if (k == 0 && timeout_ms < 0) return;  // nothing could ever wake it
    // A stop wakes every wait.
    if (plat::Waitable* stop = stop_waitable(n)) src[k++] = stop;
    // A real port's descriptor does not wake the wait when carrier or ring
    // changes, so the wait is cut to the device's status interval: a caller
    // who hangs up is noticed at once, not when the wait runs out.
    if (line) {
        const int64_t look = p.device->status_poll_ms();
        if (look >= 0 && (timeout_ms < 0 || timeout_ms > look)) timeout_ms = look;
    }
    // Every wait keeps the local screen up to date: what was shown before a
    // timed wait (a notice, a warning that stays a moment) is drawn while the
    // node waits, not only at the next input wait, by when it may be gone.
    console_tick(n);
    if (const int64_t frame = console_due_ms(n); frame >= 0 && (timeout_ms < 0 || frame < timeout_ms))
        timeout_ms = frame;
    plat::clock().wait(std::span<plat::Waitable* const>(src.data(), k), timeout_ms);
    stop_noticed(n);
    pump(n);
    console_tick(n);
}

}  // namespace qv
