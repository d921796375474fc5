// Interim bodies of routines whose full versions are still being written.
// Each owner removes its routine from here when its own file lands.
#include <algorithm>

#include "node/comm/console.h"
#include "node/comm/modem.h"
#include "node/comm/mouse.h"
#include "node/comm/terminal.h"
#include "node/core/events.h"
#include "node/core/log.h"
#include "node/core/node.h"
#include "node/users/callback.h"
#include "node/users/sysop_keys.h"
#include "platform/clock.h"

namespace qv {

// The remote mouse lands later: until then no report can be read and the
// SysOp's mouse never clicks.
int read_mouse_report(Node&) { return 0; }
bool local_mouse_click(Node&) { return false; }
// No click position is known yet, so a click chooses nothing.
int choice_click(Node&, std::span<const ClickColumns>, std::string_view) { return 0; }
// No click maps onto a list yet: Q (typed, or the caller lost) leaves it,
// anything else chooses nothing.
int list_click(Node& n, ClickList) {
    const int k = get_key(n);
    if (k == kKeyLost || k == 'Q' || k == 'q') return kClickQuit;
    if (k == kKeyMouse) {
        n.term.mouse_clicked = 0;
        (void)read_mouse_report(n);
    }
    return kClickNone;
}

// Call-back verification lands later: until then a new user's number is
// taken as given.
int callback_verify(Node&) { return 1; }

// --- for the start-up and the call cycle ---

// The remote and local mouse land later: no mouse is found.
int local_mouse_init(Node&) { return 0; }
void mouse_setup(Node&) {}

// Running maintenance events lands later: until then the due event is passed
// over and the next one is found.
void run_maint_event(Node& n) { compute_next_event(n); }

// Paging and chat land later: until then the page is the bell alone.  The
// waiting screen's offer (sysop_next = 2) rings page_bell_secs x 1.5 times
// until the SysOp presses a key: ESC refuses, any other key answers.  A
// caller's page finds nobody yet.
int page_sysop(Node& n) {
    constexpr int kEsc = 27;
    constexpr int64_t kBellMs = 530;     // the five tones and the pause after them
    constexpr int64_t kSilentMs = 1500;  // a ring with the bell off (NumLock off)
    if (n.call.local_call) return -1;
    if (n.call.sysop_next != 2) return 0;
    dumpRbuf(n);
    n.call.input_pending = 0;
    const int rings = std::max(0, int{n.board().page_bell_secs}) * 15 / 10;
    for (int i = 0; i < rings; ++i) {
        const bool bell = numlock_on(n);
        if (bell) console_bell(n);
        console_flush(n);
        plat::Clock& clk = plat::clock();
        const int64_t end = clk.now_ms() + (bell ? kBellMs : kSilentMs);
        while (!local_key_waiting(n) && clk.now_ms() < end)
            serial_wait(n, end - clk.now_ms(), console_waitable(n));
        const int k = local_get_key(n);
        if (k == kEsc) return 0;
        if (k >= 0) return 1;
    }
    return 0;
}

// The mail check lands later: no mail waits.
void mail_check(Node&) {}
void mail_waiting(Node&) {}

}  // namespace qv
