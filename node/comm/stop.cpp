// The stop's end of a call: one line for the caller, then the hang-up.
#include "node/comm/stop.h"

#include "node/comm/comm.h"
#include "node/comm/modem.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "platform/clock.h"

namespace qv {

namespace {

// The line gets this long to leave; a caller who holds the output is hung
// up all the same.
constexpr int64_t kNoticeMs = 3000;

void tell_caller(Terminal& n) {
    // Whatever was still on its way is dropped, and a pause let go, so that
    // the line itself reaches the caller.
    dumpXbuf(n);
    if (n.port.paused) {
        n.port.paused = 0;
        set_thre(n, true);
    }
    out_str(n, kGoingDownText);
    plat::Stopwatch sw;
    while (output_left(n) && sw.ms() < kNoticeMs) serial_wait(n, kNoticeMs - sw.ms());
}

}  // namespace

bool watch_stop_signals(Terminal& n) { return n.stop.signal.install(); }

bool stop_requested(const Terminal& n) { return n.stop.signal.signal() != 0; }

plat::Waitable* stop_waitable(Terminal& n) {
    return n.stop.signal.installed() ? &n.stop.signal : nullptr;
}

void stop_noticed(Terminal& n) {
    if (stop_requested(n)) n.stop.signal.take();
}

bool stop_ends_call(const Terminal& n) {
    const NodeStop& s = n.stop;
    if (!stop_requested(n) || s.ending || s.call_ended) return false;
    return n.call.connected || n.call.local_call;
}

bool end_call_for_stop(Terminal& n) {
    if (!stop_ends_call(n)) return false;
    NodeStop& s = n.stop;
    CallState& c = n.call;
    s.ending = 1;
    stop_noticed(n);
    if (c.local_call) {
        out_str(n, kGoingDownText);
        c.logged_off_locally = 1;
        c.connected = 0;
    } else {
        tell_caller(n);
        hangup(n);
    }
    // The node goes down after this call with the level of F10.
    c.exit_level = 0;
    s.ending = 0;
    s.call_ended = 1;
    return true;
}

}  // namespace qv
