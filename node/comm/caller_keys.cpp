// The caller's keys, decoded from the receive ring one key at a time.
#include "node/comm/caller_keys.h"

#include "node/comm/comm.h"
#include "node/comm/mouse.h"
#include "node/comm/serial.h"
#include "platform/clock.h"

namespace qv {

namespace {

// A click the decoder read: the mouse caller's click report, announced by
// kKeyMouse.  Without the mouse in use it means nothing.
void note_click(Terminal& n, CallerKeys& k) {
    LocalClick c;
    if (!k.decoder.take_click(c) || !mouse_lead_in(n)) return;
    k.click = c;
    k.click_waiting = true;
    k.keys.push_back(kKeyMouse);
}

// Feeds one byte of the ring to the decoder and notes when it began to hold
// the start of a sequence.
void feed(Terminal& n, CallerKeys& k, uint8_t b) {
    const bool held = k.decoder.pending();
    k.decoder.feed(&b, 1, k.keys);
    note_click(n, k);
    if (!k.decoder.pending()) k.held_since_ms = -1;
    else if (!held) k.held_since_ms = plat::clock().now_ms();
}

}  // namespace

int caller_key(Terminal& n) {
    CallerKeys& k = n.term.keys;
    k.click_waiting = false;  // a click not read before the next key is forgotten
    while (k.keys.empty()) {
        const int c = read_char(n);
        if (c >= 0) {
            feed(n, k, static_cast<uint8_t>(c));
            continue;
        }
        if (caller_key_due_ms(n) == 0) {  // what is held was typed as it is
            k.decoder.timeout(k.keys);
            k.held_since_ms = -1;
        }
        break;
    }
    if (k.keys.empty()) return -1;
    const int key = k.keys.front();
    k.keys.pop_front();
    if (key == kKeyMouse) k.click_waiting = true;
    return key;
}

bool caller_input_waiting(Terminal& n) {
    const CallerKeys& k = n.term.keys;
    return !k.keys.empty() || rx_count(n) > 0 || caller_key_due_ms(n) == 0;
}

int64_t caller_key_due_ms(Terminal& n) {
    const CallerKeys& k = n.term.keys;
    if (!k.decoder.pending() || k.held_since_ms < 0) return -1;
    const int64_t left = k.held_since_ms + kSequenceWaitMs - plat::clock().now_ms();
    return left > 0 ? left : 0;
}

void forget_caller_keys(Terminal& n) {
    CallerKeys& k = n.term.keys;
    k.keys.clear();
    k.decoder.drop_held();
    k.held_since_ms = -1;
    k.click_waiting = false;
}

bool take_caller_click(Terminal& n, LocalClick& c) {
    CallerKeys& k = n.term.keys;
    if (!k.click_waiting) return false;
    c = k.click;
    k.click_waiting = false;
    return true;
}

}  // namespace qv
