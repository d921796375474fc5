// Sending a display file: the paged display of screens and the text viewer
// (control codes, a More prompt per screen, the S, P and A keys), and the menu
// screen that a hot key cuts short.
#include <cstdint>

#include "formats/text.h"
#include "node/comm/console.h"
#include "node/comm/display.h"
#include "node/comm/display_codes.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/comm/comm.h"
#include "platform/clock.h"

namespace qv {

namespace {

constexpr uint8_t kCtrlA = 1;  // wait for a key, then end the display
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kFormFeed = 12;  // shown as a space
constexpr int64_t kLocalLookMs = 10;  // a display reads the local keyboard at most this often
constexpr int kMinScreenLines = 10;
constexpr int kColorNormal = 7;
constexpr int64_t kDrainStepMs = 1000;

// Lines per page: one less than the caller's screen, which counts as at least
// 10 lines whatever the record says (his window, when his line tells it and
// he has none yet, or when he changed it during the call).
int page_lines(Terminal& n) {
    note_window(n);
    int lines = n.call.user.screen_lines;
    if (lines < kMinScreenLines) lines = kMinScreenLines;
    return lines - 1;
}

// The local keyboard has no interrupt to raise input_pending; a display looks
// at it once a line, but at most every few milliseconds, so that a fast line
// does not pay a read of the terminal for every line it is sent.
void note_local_input(Terminal& n) {
    const int64_t now = plat::clock().now_ms();
    if (now - n.term.local_look_ms < kLocalLookMs && now >= n.term.local_look_ms) return;
    n.term.local_look_ms = now;
    if (local_key_waiting(n)) n.call.input_pending = 1;
}

// Stopping or aborting empties the transmit ring first, so that the caller
// still receives the clear screen.
void stop_display(Terminal& n, char key) {
    n.call.abort_key = static_cast<uint8_t>(key);
    dumpXbuf(n);
    cls(n);
}

// A full page: the More prompt, or with More prompts off a wait for the output
// to leave that a key cuts short.  False when the display ends.
bool page_break(Terminal& n) {
    if (n.call.user.flags & uf_more) return more_prompt(n) == 'Y';
    OutputWait w(n);
    for (;;) {
        note_local_input(n);
        if (n.call.input_pending || !w.pending()) return true;
        serial_wait(n, kDrainStepMs, console_waitable(n));
    }
}

// A key typed during the display.  False when it ends the display.
bool display_key(Terminal& n) {
    n.call.input_pending = 0;
    const int k = poll_key(n);
    if (k < 0) return true;
    switch (upper(k)) {
    case 'S':
        if (n.term.stop_locked) break;
        stop_display(n, 'S');
        return false;
    case 'A':
        stop_display(n, 'A');
        return false;
    case 'P':
        pause_output(n);
        return true;
    default: break;
    }
    dumpRbuf(n);
    return true;
}

// The index of the command a hot key selects, -1 when it selects none the
// caller's level allows.
int menu_command(const Terminal& n, std::span<const MenuKey> keys, int k) {
    if (k < 0 || k > 0xFF) return -1;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].key == '\0') continue;  // a command without a key
        if (upper(static_cast<uint8_t>(keys[i].key)) != upper(k)) continue;
        if (n.call.user.security_level >= keys[i].min_level) return static_cast<int>(i);
    }
    return -1;
}

// The command key ends the screen: what is still unsent is dropped and the key
// is echoed straight to the line.
int take_menu_key(Terminal& n, int k, int index) {
    dumpXbuf(n);
    send_now(n, k);
    set_color(n, kColorNormal);
    dumpRbuf(n);
    return index;
}

}  // namespace

int menu_display(Terminal& n, std::string_view text, std::span<const MenuKey> keys) {
    const bool ascii = ascii_caller(n.call);
    const bool hot = (n.call.user.flags & uf_hotkeys) && !n.call.mouse_mode;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        if (c == kCodeUser || c == kCodeSystem) {
            i += display_control(n, text, i) - 1;
        } else if (ascii && (c == 0 || c >= 0x80)) {
            out_char(n, ' ');
        } else {
            out_char(n, c);
            if (c == kLineFeed) note_local_input(n);
        }
        if (!n.call.connected) return kKeyLost;
        if (!n.call.input_pending || !hot) continue;
        n.call.input_pending = 0;
        const int k = poll_key(n);
        if (k == kKeyDone || k == '_') return k;
        const int index = menu_command(n, keys, k);
        if (index >= 0) return take_menu_key(n, k, index);
    }
    if (n.call.mouse_mode) set_color(n, kColorNormal);
    return -1;
}

void paged_display(Terminal& n, std::string_view text) {
    const int page = page_lines(n);
    int lines = 0;
    n.call.input_pending = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        if (c == kCodeUser || c == kCodeSystem) {
            i += display_control(n, text, i) - 1;
        } else if (c == kCtrlA) {
            any_key(n);
            n.term.display_paused = true;
            return;
        } else if (c == kFormFeed) {
            out_char(n, ' ');
        } else {
            out_char(n, c);
            if (c == kLineFeed) {
                note_local_input(n);
                if (++lines >= page) {
                    lines = 0;
                    if (!page_break(n)) return;
                }
            }
        }
        if (n.call.input_pending && !display_key(n)) return;
        if (!n.call.connected) return;
    }
    drain_output(n);
}

}  // namespace qv
