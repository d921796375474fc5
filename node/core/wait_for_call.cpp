// Between calls: the waiting box wanders over the local screen so that no
// text burns into the monitor, the screen blanks when the SysOp has not
// touched a key for a while, a due maintenance event runs, and the SysOp's
// keys work, until the modem rings or the SysOp takes the node.
//
// The loop does its work and then blocks in the driver's wait until the next
// moment it has work again; nothing is looked at more often than that.  The
// box's clock and its wandering are for whoever looks at the screen: while
// no terminal shows it and no console is attached, they wake nothing, and
// the box is brought up to date as soon as a console attaches.  A stop of
// the node (SIGTERM) shuts it down at once, as F10 does.
#include "node/core/wait_for_call.h"

#include <algorithm>
#include <cstdint>
#include <random>

#include "node/comm/console.h"
#include "node/comm/modem.h"
#include "node/comm/serial.h"
#include "node/comm/stop.h"
#include "node/comm/terminal.h"
#include "node/core/events.h"
#include "node/core/node.h"
#include "node/core/node_line.h"
#include "node/users/page.h"
#include "node/users/sysop_keys.h"
#include "platform/clock.h"

namespace qv {

namespace {

constexpr int kBoxStartX = 25, kBoxStartY = 7;
constexpr int kBoxMaxX = 48, kBoxMaxY = 17;  // the box moves within 1-48, 1-17
constexpr int kBoxMoveSecs = 15;
constexpr int64_t kSecondMs = 1000;
// While an event is due no wait blocks longer, so that a change of the
// host's date does not make the node miss it.
constexpr int64_t kMaxWaitMs = 60000;
constexpr int kBlack = 0, kLightCyan = 11;

// What the loop keeps between its passes.
struct Waiting {
    int64_t last_key_ms = 0;  // blanking counts from the SysOp's last key
    bool blanked = false;
    bool watched = false;     // a terminal or an attached console shows the screen
};

int64_t now_ms() { return plat::clock().now_ms(); }

bool blanking_on(const Node& n) { return n.cfg.screen_blank_secs > 0; }

int64_t blank_at_ms(const Node& n, const Waiting& w) {
    return w.last_key_ms + int64_t{n.cfg.screen_blank_secs} * kSecondMs;
}

// The box is kept up to date while the screen is not blanked; without
// blanking, while the local screen shows the node at all.
bool box_kept(const Node& n, const Waiting& w) {
    return blanking_on(n) ? !w.blanked : n.call.local_video != 0;
}

void clear_screen(Node& n) {
    local_cls(n);
    n.screen.box_drawn = 0;
}

void blank(Node& n, Waiting& w) {
    cursor_off(n);
    clear_screen(n);
    w.blanked = true;
}

// The event gives the port up and may have used the modem: both are set up
// again.  A blanked screen stays dark afterwards.
void run_due_event(Node& n, const Waiting& w) {
    cursor_on(n);
    clear_screen(n);
    run_maint_event(n);
    clear_screen(n);
    if (box_kept(n, w)) draw_box(n);
    open_port(n, n.cfg.init_baud);
    init_modem(n);
    if (w.blanked) clear_screen(n);
    cursor_off(n);
}

// A new place for the box, anywhere it fits.  The seed is the moment and the
// old place, so that no generator state outlives the call.
void move_box(Node& n) {
    LocalScreen& s = n.screen;
    const uint64_t t = static_cast<uint64_t>(now_ms());
    std::minstd_rand rng(static_cast<uint32_t>(t ^ (t >> 32) ^ (static_cast<uint32_t>(s.box_x) << 16) ^
                                               static_cast<uint32_t>(s.box_y)));
    s.box_x = std::uniform_int_distribution<int>(1, kBoxMaxX)(rng);
    s.box_y = std::uniform_int_distribution<int>(1, kBoxMaxY)(rng);
    s.box_moved = plat::clock().now();
    clear_screen(n);
    draw_box(n);
}

void refresh_box(Node& n) {
    LocalScreen& s = n.screen;
    if (!s.box_drawn) draw_box(n);
    if (plat::clock().now() - s.box_moved >= kBoxMoveSecs) move_box(n);
    box_status(n, box_waiting);
}

// Blanking, the due event and the box.  A due event runs whether or not the
// box is kept: a blanked screen or the mirror turned off must not make the
// node miss its maintenance.
void screen_pass(Node& n, Waiting& w) {
    if (blanking_on(n) && !w.blanked && now_ms() >= blank_at_ms(n, w)) blank(n, w);
    switch (event_window(n)) {
    case EventWindow::due: run_due_event(n, w); break;
    case EventWindow::missed: pass_missed_event(n); break;
    default: break;
    }
    if (box_kept(n, w)) refresh_box(n);
}

// The SysOp pressed F2 during the last call: the node offers him the local
// logon with the page bell.
void sysop_next_offer(Node& n, Waiting& w) {
    CallState& c = n.call;
    clear_screen(n);
    local_color(n, kLightCyan, kBlack);
    local_print(n, 1, 1, "SysOp on next page....");
    local_print(n, 1, 2, "ESC to abort, any other key to Log On.");
    c.sysop_next = 2;
    const int answered = page_sysop(n);
    w.last_key_ms = now_ms();
    if (answered == 1) {
        sysop_local_logon(n);
        return;
    }
    c.sysop_next = 0;
    clear_screen(n);
    draw_box(n);
}

void take_local_key(Node& n, Waiting& w) {
    const int key = local_get_key(n);
    if (key < 0) return;
    w.blanked = false;  // the box comes back at the next pass
    const int16_t video = n.call.local_video;
    sysop_key(n, key);
    // F1 and F5 clear the screen as they turn the mirror off or on.
    if (n.call.local_video != video) n.screen.box_drawn = 0;
    w.last_key_ms = now_ms();
}

// Blocks until the next moment the loop has work: the box clock's next second
// and the box's next move (while the box is kept and somebody sees it), the
// blanking (the same), the next event, a frame of the local screen, and for
// a port whose modem lines do not wake a wait, the next look at them.  With
// none of these the wait has no end: a ring, caller data, a local key, a
// console attaching or a stop wakes it.
void block(Node& n, const Waiting& w) {
    console_tick(n);
    const int64_t now = now_ms();
    int64_t due = -1;
    auto consider = [&](int64_t at) {
        at = std::max(at, now);
        if (due < 0 || at < due) due = at;
    };
    if (w.watched && box_kept(n, w)) {
        consider((now / kSecondMs + 1) * kSecondMs);
        consider((int64_t{n.screen.box_moved} + kBoxMoveSecs) * kSecondMs);
    }
    if (w.watched && blanking_on(n) && !w.blanked) consider(blank_at_ms(n, w));
    if (n.next_event_time != 0) {
        const int64_t at = int64_t{n.next_event_time} * kSecondMs;
        if (at > now) consider(at);
        consider(now + kMaxWaitMs);
    }
    if (const int64_t frame = console_due_ms(n); frame >= 0) consider(now + frame);
    if (n.port.device)
        if (const int64_t look = n.port.device->status_poll_ms(); look >= 0) consider(now + look);
    serial_wait(n, due < 0 ? -1 : due - now, console_waitable(n));
}

// Nothing reads the line while the node waits, and what came is emptied
// before the answer anyway.  A ring left to fill would hold further input,
// and with it a virtual modem's ring message, in the device, and at 1500
// bytes the driver would stop the modem with XOFF.
void discard_idle_input(Node& n) {
    if (rx_count(n) >= kRxResumeAt) dumpRbuf(n);
}

}  // namespace

void wait_for_call(Node& n) {
    CallState& c = n.call;
    LocalScreen& s = n.screen;
    c.ring = 0;
    clear_screen(n);
    s.box_x = kBoxStartX;
    s.box_y = kBoxStartY;
    if (c.local_video) draw_box(n);
    local_color(n, kLightCyan, kBlack);
    dumpRbuf(n);
    Waiting w;
    w.last_key_ms = now_ms();
    s.box_moved = plat::clock().now();
    while (!c.ring) {
        if (stop_requested(n)) sysop_shutdown(n);
        w.watched = console_watched(n);
        screen_pass(n, w);
        check_ring(n);
        if (c.sysop_next) sysop_next_offer(n, w);
        // After a key the screen is brought up to date before the node blocks.
        if (local_key_waiting(n)) {
            take_local_key(n, w);
            continue;
        }
        // A console that attached sees the box as it is now.
        if (console_watched(n) != w.watched) continue;
        if (c.ring) continue;
        discard_idle_input(n);
        // The modem program ended (killed, or its cable broke): a fresh one
        // is started and set up, or no caller could ever ring again.
        if (reopen_gone_line(n)) {
            init_modem(n);
            continue;
        }
        block(n, w);
    }
    wait_ms(n, std::max<int64_t>(0, c.answer_delay_ms));
    cursor_on(n);
    dumpRbuf(n);
}

}  // namespace qv
