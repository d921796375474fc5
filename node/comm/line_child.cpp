// The line of a child program.  The relay moves blocks both ways between the
// line (or the local console) and the program's pseudo-terminal, and sleeps
// in one wait on everything that can move; nothing is looked at per byte.
#include "node/comm/line_child.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "node/comm/console.h"
#include "node/comm/comm.h"
#include "node/comm/mouse.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "platform/clock.h"
#include "platform/modem_cable.h"
#include "platform/pty.h"
#include "platform/serial_tty.h"

namespace qv {

namespace {

constexpr size_t kChunk = 16 * 1024;       // one block of the relay
constexpr int64_t kLookMs = 1000;          // carrier is read at least this often
constexpr int64_t kLastOutputMs = 5000;    // what the program wrote last may take this long to leave
constexpr int kCols = 80, kRows = 24;      // the local screen less its status line

// Bytes waiting to move one way.
class Pending {
public:
    bool empty() const { return at_ >= buf_.size(); }
    size_t size() const { return buf_.size() - at_; }
    const uint8_t* data() const { return buf_.data() + at_; }
    void add(const uint8_t* p, size_t k) {
        if (at_ == buf_.size()) {
            buf_.clear();
            at_ = 0;
        }
        buf_.insert(buf_.end(), p, p + k);
    }
    void take(size_t k) { at_ += k; }
    void clear() {
        buf_.clear();
        at_ = 0;
    }

private:
    std::vector<uint8_t> buf_;
    size_t at_ = 0;
};

// The node has the line for a moment while the program runs (a time
// warning, the SysOp's function key): the port is its own meanwhile, except
// that what the caller types stays in the device for the program.  What the
// node still had to send when its turn is over goes on with the program's
// output (`out`), or, on a tty that the program shares, gets its moment to
// leave.  A call at the local keyboard has no port to take.
void node_turn(Terminal& n, plat::LineDevice* dev, Pending* out, const std::function<void()>& act) {
    SerialPort& p = n.port;
    if (!dev) {
        act();
        return;
    }
    p.open = 1;
    p.rx_held = 1;
    act();
    serial_pump(n);
    if (out) {
        uint8_t left[kTxRingSize];
        const int k = ring_peek(p.tx, left, kTxRingSize);
        out->add(left, static_cast<size_t>(k));
        ring_drop(p.tx, k);
    } else {
        plat::Stopwatch sw;
        while (tx_count(n) > 0 && !p.gone && sw.ms() < kLastOutputMs) serial_wait(n, kLastOutputMs - sw.ms());
        dumpXbuf(n);
    }
    p.rx_held = 0;
    p.open = 0;
}

// The node's watch over the call while the program runs, as at its own
// prompts: the caller's time (the warnings, the status line, the end of the
// call) and the SysOp's function keys (what the key handler does with them
// during a program).  Without the node's hooks (a test of the relay alone)
// there is nothing to watch.
class CallWatch {
public:
    CallWatch(Terminal& n, plat::LineDevice* dev, bool on) : n_(n), dev_(dev), on_(on) {}

    // A function key of the local keyboard; true when the SysOp hung up on
    // the caller with it.
    bool function_key(int key, Pending* out) {
        if (!on_ || !n_.hooks.child_key) return false;
        const bool was_on = n_.call.connected;
        node_turn(n_, dev_, out, [&] { (void)n_.hooks.child_key(key); });
        return was_on && !n_.call.connected;
    }
    // The time check, once a second: true when the caller's time is over
    // (the program is ended first; end_call then ends the call).
    bool time_over(Pending* out) {
        if (!timed() || since_.ms() < kLookMs) return false;
        since_.start();
        if (call_secs_left(n_.call.time, plat::clock().now()) <= 0) return true;
        node_turn(n_, dev_, out, n_.hooks.check_time);
        return false;
    }
    // After the program ended for the time: the call ends as the time limit
    // ends it (the caller told, the line hung up, the log).
    void end_call() { node_turn(n_, dev_, nullptr, n_.hooks.check_time); }
    // Until the next time check; -1 when there is none.
    int64_t due_ms() const { return timed() ? std::max<int64_t>(0, kLookMs - since_.ms()) : -1; }

private:
    bool timed() const { return on_ && n_.hooks.check_time && n_.call.logged_on && n_.call.connected; }

    Terminal& n_;
    plat::LineDevice* dev_;
    bool on_;
    plat::Stopwatch since_;
};

int64_t look_ms(Terminal& n, plat::LineDevice* dev) {
    int64_t ms = kLookMs;
    if (dev)
        if (const int64_t poll = dev->status_poll_ms(); poll >= 0) ms = std::min(ms, poll);
    if (const int64_t frame = console_due_ms(n); frame >= 0) ms = std::min(ms, frame);
    return ms;
}

bool carrier(plat::LineDevice* dev) { return dev && dev->status().dcd; }

// A binary stretch of the line for the length of a program's run.  What the
// node sent before it has gone to the line already (the callers drain the
// transmit ring), so the start comes after the last text.
class BinaryStretch {
public:
    BinaryStretch(plat::LineDevice* dev, bool on) : dev_(on ? dev : nullptr) {
        if (dev_) dev_->set_binary(true);
    }
    ~BinaryStretch() {
        if (dev_) dev_->set_binary(false);
    }
    BinaryStretch(const BinaryStretch&) = delete;
    BinaryStretch& operator=(const BinaryStretch&) = delete;

private:
    plat::LineDevice* dev_;
};

// The relay between the program's terminal and the call.
class Relay {
public:
    Relay(Terminal& n, plat::LineDevice* dev, plat::Pty& pty, plat::Child& child, bool watch, bool watch_call)
        : n_(n), dev_(dev), pty_(pty), child_(child), watch_(watch), call_(n, dev, watch_call) {}

    LineChildEnd run();

private:
    void from_line();
    void from_keyboard();
    void to_pty();
    bool from_pty();
    void to_line();
    void block();
    void last_output();
    void hang_up();
    bool line_up() const { return dev_ && !lost_; }

    Terminal& n_;
    plat::LineDevice* dev_;  // nullptr: the call is at the local keyboard
    plat::Pty& pty_;
    plat::Child& child_;
    bool watch_;
    CallWatch call_;
    Pending to_pty_, to_line_;
    bool pty_closed_ = false;
    bool ended_ = false;
    bool lost_ = false;
    bool hung_up_ = false;  // the SysOp hung up on the caller
};

void Relay::from_line() {
    if (!line_up() || to_pty_.size() >= kChunk) return;
    uint8_t buf[kChunk];
    const long got = dev_->read(buf, sizeof buf);
    if (got > 0) to_pty_.add(buf, static_cast<size_t>(got));
}

// The SysOp's typing goes to the program; his function keys to the node.
void Relay::from_keyboard() {
    while (!hung_up_ && local_key_waiting(n_)) {
        const int k = local_get_key(n_);
        if (k < 0) continue;
        if (k > 0xFF) {
            hung_up_ = call_.function_key(k, line_up() ? &to_line_ : nullptr);
            continue;
        }
        const uint8_t c = static_cast<uint8_t>(k);
        to_pty_.add(&c, 1);
    }
}

void Relay::to_pty() {
    while (!to_pty_.empty() && !pty_closed_) {
        const long put = pty_.write(to_pty_.data(), to_pty_.size());
        if (put < 0) pty_closed_ = true;
        if (put <= 0) break;
        to_pty_.take(static_cast<size_t>(put));
    }
    if (pty_closed_) to_pty_.clear();
}

// True when something came.
bool Relay::from_pty() {
    bool any = false;
    while (!pty_closed_ && to_line_.size() < kChunk) {
        uint8_t buf[kChunk];
        const long got = pty_.read(buf, sizeof buf);
        if (got < 0) pty_closed_ = true;
        if (got <= 0) break;
        any = true;
        if (n_.call.local_video)
            for (long i = 0; i < got; ++i) local_putc(n_, buf[i]);
        if (line_up()) to_line_.add(buf, static_cast<size_t>(got));
    }
    return any;
}

void Relay::to_line() {
    while (!to_line_.empty() && line_up()) {
        const long put = dev_->write(to_line_.data(), to_line_.size());
        if (put < 0) to_line_.clear();
        if (put <= 0) return;
        to_line_.take(static_cast<size_t>(put));
    }
    if (!line_up()) to_line_.clear();
}

void Relay::block() {
    plat::Waitable* src[7];
    size_t k = 0;
    if (plat::Waitable* stop = stop_waitable(n_)) src[k++] = stop;
    if (line_up()) src[k++] = dev_;  // input and carrier come this way
    if (line_up() && !to_line_.empty()) src[k++] = dev_->writable();
    if (!pty_closed_ && to_line_.size() < kChunk) src[k++] = &pty_;
    if (!pty_closed_ && !to_pty_.empty()) src[k++] = pty_.writable();
    if (!ended_) src[k++] = &child_;
    if (plat::Waitable* kb = console_waitable(n_)) src[k++] = kb;
    console_tick(n_);
    int64_t ms = look_ms(n_, dev_);
    if (const int64_t t = call_.due_ms(); t >= 0 && t < ms) ms = t;
    plat::clock().wait(std::span<plat::Waitable* const>(src, k), ms);
}

// Carrier is gone and no watch ends the program: its terminal hangs up, as a
// modem line's does, so that a program waiting for the caller learns he left
// (its reads end, and its session has the hang-up signal) and can end itself.
void Relay::hang_up() {
    pty_.close();
    pty_closed_ = true;
    to_pty_.clear();
}

// The program has ended: what it wrote last still goes to the caller, for a
// while (a program it left behind on the terminal may write on).
void Relay::last_output() {
    plat::Stopwatch sw;
    while (sw.ms() < kLastOutputMs) {
        if (dev_ && !lost_ && !carrier(dev_)) lost_ = true;
        const bool came = from_pty();
        to_line();
        if (!came && to_line_.empty()) return;
        if (!to_line_.empty()) {
            plat::Waitable* w[] = {dev_->writable()};
            plat::clock().wait(w, kLastOutputMs - sw.ms());
        }
    }
}

LineChildEnd Relay::run() {
    LineChildEnd end;
    for (;;) {
        // First: once it has ended, all it wrote is there to read.
        ended_ = child_.ready_now();
        from_line();
        from_keyboard();
        to_pty();
        from_pty();
        to_line();
        // The node ended the call (the SysOp's hang-up): the program goes
        // with everything it started, as when carrier drops under the watch.
        if (hung_up_) {
            child_.end_group();
            end.hung_up = true;
            break;
        }
        if (!ended_ && call_.time_over(line_up() ? &to_line_ : nullptr)) {
            child_.end_group();
            end.time_over = end.hung_up = true;
            break;
        }
        if (dev_ && !lost_ && !carrier(dev_)) {
            lost_ = true;
            end.carrier_lost = true;
            to_line_.clear();
            if (watch_) {
                child_.end_group();
                end.ended_by_watch = true;
                break;
            }
            hang_up();
        }
        if (ended_) {
            last_output();
            break;
        }
        if (stop_requested(n_)) {
            stop_noticed(n_);
            child_.end_group();
            end.stopped = true;
            break;
        }
        block();
    }
    console_flush(n_);
    end.status = child_.wait();
    if (end.time_over) {
        to_line();
        call_.end_call();
    }
    return end;
}

// A real serial port: the program reads and writes the tty itself; the node
// watches carrier, and the call as at its prompts.  What the SysOp types
// cannot reach the program there (the tty's input is the caller's), so only
// his function keys count.
LineChildEnd run_on_tty(Terminal& n, plat::SerialTty& tty, plat::SpawnSpec spec, bool watch, bool watch_call) {
    LineChildEnd end;
    spec.terminal = tty.path();
    plat::Child child = plat::spawn(spec);
    if (!child.started()) return end;
    CallWatch call(n, &tty, watch_call);
    while (!child.ready_now()) {
        if (stop_requested(n)) {
            stop_noticed(n);
            child.end_group();
            end.stopped = true;
            break;
        }
        bool hung_up = false;
        while (!hung_up && local_key_waiting(n))
            if (const int k = local_get_key(n); k > 0xFF) hung_up = call.function_key(k, nullptr);
        if (hung_up) {
            child.end_group();
            end.hung_up = true;
            break;
        }
        if (call.time_over(nullptr)) {
            child.end_group();
            end.time_over = end.hung_up = true;
            break;
        }
        if (!end.carrier_lost && !tty.status().dcd) {
            end.carrier_lost = true;
            if (watch) {
                child.end_group();
                end.ended_by_watch = true;
                break;
            }
        }
        console_tick(n);
        plat::Waitable* w[3] = {&child};
        size_t k = 1;
        if (plat::Waitable* stop = stop_waitable(n)) w[k++] = stop;
        if (plat::Waitable* kb = console_waitable(n)) w[k++] = kb;
        int64_t ms = look_ms(n, &tty);
        if (const int64_t t = call.due_ms(); t >= 0 && t < ms) ms = t;
        plat::clock().wait(std::span<plat::Waitable* const>(w, k), ms);
    }
    end.status = child.wait();
    if (end.time_over) call.end_call();
    return end;
}

// The window the caller's terminal reported, else the local screen's.
void window_of(plat::LineDevice* dev, int& cols, int& rows) {
    cols = kCols;
    rows = kRows;
    if (auto* cable = dynamic_cast<plat::ModemCable*>(dev)) {
        const plat::CallInfo& info = cable->call_info();
        if (info.cols > 0 && info.rows > 0) {
            cols = info.cols;
            rows = info.rows;
        }
    }
}

}  // namespace

LineChildEnd run_on_line(Terminal& n, plat::SpawnSpec spec, bool watch_carrier, bool binary, bool watch_call) {
    plat::LineDevice* dev = n.call.local_call ? nullptr : n.port.device;
    const bool watch = watch_carrier && dev;
    end_mouse_reports(n);  // the program gets no mouse reports it did not ask for
    console_flush(n);
    const BinaryStretch stretch(dev, binary);
    if (auto* tty = dynamic_cast<plat::SerialTty*>(dev))
        return run_on_tty(n, *tty, std::move(spec), watch, watch_call);
    int cols = kCols, rows = kRows;
    window_of(dev, cols, rows);
    plat::Pty pty;
    if (pty.open(cols, rows) != plat::IoErr::ok) return {};
    spec.terminal = pty.slave_path();
    spec.stdin_fd = spec.stdout_fd = spec.stderr_fd = -1;
    plat::Child child = plat::spawn(spec);
    if (!child.started()) return {};
    return Relay(n, dev, pty, child, watch, watch_call).run();
}

}  // namespace qv
