// The page bell.  The PC speaker's five rising tones become one terminal bell
// per ring; each ring lasts as long as the tones did, or 1.5 seconds of
// silence while NumLock is off, and the node blocks in the driver's wait for
// that time, so a key from either side is seen at once.
#include "node/users/page.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "node/comm/console.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/users/session.h"
#include "node/users/sysop_keys_internal.h"
#include "platform/clock.h"

namespace qv {

namespace {

constexpr int kEsc = 27;
constexpr int kColorWarn = 12;
constexpr int kColorBright = 15;
constexpr int kOffer = 2;                   // sysop_next while the waiting screen offers
constexpr int64_t kLocalRefusalMs = 1000;
// 1000, 1500, 2000, 2500 and 2800 Hz for 100, 95, 85, 75 and 75 ms, then
// 100 ms of silence.
constexpr int64_t kBellMs = 100 + 95 + 85 + 75 + 75 + 100;
constexpr int64_t kSilentRingMs = 1500;     // a ring with the bell off
constexpr int kRingsPerTenSecs = 15;        // page_bell_secs x 15 / 10 rings

int rings(const Session& n) { return std::max(0, int{n.board().page_bell_secs}) * kRingsPerTenSecs / 10; }

// During a caller's page, anything the caller types aborts it, and so does
// the caller's going.
bool caller_aborts(Session& n) { return !test_cd(n) || rx_count(n) > 0; }

// Blocks until the ring has had its time, or until the SysOp pressed a key or
// (during a caller's page) the caller typed or went.
void ring_wait(Session& n, int64_t ms, bool caller_counts) {
    plat::Clock& clk = plat::clock();
    const int64_t end = clk.now_ms() + ms;
    for (int64_t now = clk.now_ms(); now < end; now = clk.now_ms()) {
        if (local_key_waiting(n)) return;
        if (caller_counts && caller_aborts(n)) return;
        console_flush(n);
        serial_wait(n, end - now, console_waitable(n));
    }
}

void announce_page(Session& n) {
    if (n.call.local_video)
        sysop::local_text(n, "\r\nSysOp page. Press Enter to respond or ESC to abort.\r\n");
    char text[48];
    std::snprintf(text, sizeof text, "\r\nPaging SysOp (%s)=abort",
                  std::string(slot_text(n.call.key_label)).c_str());
    out_color_str(n, kColorBright, text);
}

}  // namespace

int page_sysop(Session& n) {
    CallState& c = n.call;
    if (c.local_call) {
        out_color_str(n, kColorWarn, "\r\nCannot Page SysOp in local mode");
        wait_ms(n, kLocalRefusalMs);
        return -1;
    }
    // Between calls nobody is on the line to see the page or to abort it.
    const bool caller = c.sysop_next != kOffer;
    if (caller) announce_page(n);
    dumpRbuf(n);
    c.input_pending = 0;
    for (int i = 0, k = rings(n); i < k; ++i) {
        if (caller) out_char(n, '.');
        const bool bell = numlock_on(n);
        if (bell) console_bell(n);
        ring_wait(n, bell ? kBellMs : kSilentRingMs, caller);
        if (caller && caller_aborts(n)) {
            dumpRbuf(n);
            return -1;
        }
        const int key = local_get_key(n);
        if (key == kEsc) return 0;
        if (key >= 0) return 1;
    }
    return 0;
}

}  // namespace qv
