// The line of a child program.  The relay moves blocks both ways between the
// line (or the local console) and the program's pseudo-terminal, and sleeps
// in one wait on everything that can move; nothing is looked at per byte.
#include "node/comm/line_child.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

#include "node/comm/console.h"
#include "node/comm/comm.h"
#include "node/comm/mouse.h"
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
    Relay(Terminal& n, plat::LineDevice* dev, plat::Pty& pty, plat::Child& child, bool watch)
        : n_(n), dev_(dev), pty_(pty), child_(child), watch_(watch) {}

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
    Pending to_pty_, to_line_;
    bool pty_closed_ = false;
    bool ended_ = false;
    bool lost_ = false;
};

void Relay::from_line() {
    if (!line_up() || to_pty_.size() >= kChunk) return;
    uint8_t buf[kChunk];
    const long got = dev_->read(buf, sizeof buf);
    if (got > 0) to_pty_.add(buf, static_cast<size_t>(got));
}

void Relay::from_keyboard() {
    while (local_key_waiting(n_)) {
        const int k = local_get_key(n_);
        if (k < 0 || k > 0xFF) continue;  // extended keys have no byte to give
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
    plat::clock().wait(std::span<plat::Waitable* const>(src, k), look_ms(n_, dev_));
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
    return end;
}

// A real serial port: the program reads and writes the tty itself; the node
// only watches carrier.
LineChildEnd run_on_tty(Terminal& n, plat::SerialTty& tty, plat::SpawnSpec spec, bool watch) {
    LineChildEnd end;
    spec.terminal = tty.path();
    plat::Child child = plat::spawn(spec);
    if (!child.started()) return end;
    while (!child.ready_now()) {
        if (stop_requested(n)) {
            stop_noticed(n);
            child.end_group();
            end.stopped = true;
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
        plat::Waitable* w[] = {&child, stop_waitable(n)};
        plat::clock().wait(w, look_ms(n, &tty));
    }
    end.status = child.wait();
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

LineChildEnd run_on_line(Terminal& n, plat::SpawnSpec spec, bool watch_carrier, bool binary) {
    plat::LineDevice* dev = n.call.local_call ? nullptr : n.port.device;
    const bool watch = watch_carrier && dev;
    end_mouse_reports(n);  // the program gets no mouse reports it did not ask for
    console_flush(n);
    const BinaryStretch stretch(dev, binary);
    if (auto* tty = dynamic_cast<plat::SerialTty*>(dev)) return run_on_tty(n, *tty, std::move(spec), watch);
    int cols = kCols, rows = kRows;
    window_of(dev, cols, rows);
    plat::Pty pty;
    if (pty.open(cols, rows) != plat::IoErr::ok) return {};
    spec.terminal = pty.slave_path();
    spec.stdin_fd = spec.stdout_fd = spec.stderr_fd = -1;
    plat::Child child = plat::spawn(spec);
    if (!child.started()) return {};
    return Relay(n, dev, pty, child, watch).run();
}

}  // namespace qv
