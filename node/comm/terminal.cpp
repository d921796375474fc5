// Terminal input and output: every character shown goes through out_char to
// the local screen and the transmit ring; every key comes from the receive ring
// or the local keyboard (through the SysOp key handler).  The waits block in the
// serial driver's wait, which moves the line's bytes in blocks.
#include "node/comm/terminal.h"

#include <algorithm>
#include <cstdio>

#include "formats/text.h"
#include "node/comm/console.h"
#include "node/comm/modem.h"
#include "node/comm/mouse.h"
#include "node/comm/serial.h"
#include "node/comm/comm.h"
#include "platform/clock.h"

namespace qv {

namespace {

constexpr int kBackspace = 8;
constexpr int kDel = 127;
constexpr int kCtrlK = 11;   // lead-in of a remote mouse report
constexpr int kFormFeed = 12;
constexpr int kEnter = 13;
constexpr int kCtrlS = 19;
constexpr int kCtrlZ = 26;

constexpr int kColorNormal = 7;
constexpr int kColorBright = 15;
constexpr int kNumWidth = 5;
constexpr int kKeyLineMax = 3;  // the line get_key reads without hot keys

// The time limits are looked at again at these moments before the call's end.
constexpr int kStatusRefreshSecs = 60;
constexpr int kWarn5Secs = 360;
constexpr int kWarn2Secs = 180;
// No wait blocks longer than this, whatever its deadlines.
constexpr int64_t kMaxWaitMs = 60000;
constexpr int64_t kOutputStepMs = 1000;
// Output that does not move for this long (or the inactivity time when that is
// longer) counts as an inactive caller.
constexpr int64_t kMinStallMs = 60000;
// The inactivity notice gets this long to leave before the line is hung up.
constexpr int64_t kDropNoticeMs = 60000;
constexpr int64_t kMouseSettleMs = 100;

// ANSI foreground codes of the PC colors' low three bits.
constexpr int kAnsiFg[8] = {30, 34, 32, 36, 31, 35, 33, 37};

constexpr std::string_view kInactivityText = "\r\nUser inactivity, dropping carrier.\r\n\n";

// A local key through the SysOp key handler; -1 when none waits.  After a
// function that asked for it the caller's line is drawn again as it was
// before the function wrote (kKeyRedraw).
int local_key(Terminal& n) {
    if (!local_key_waiting(n)) return -1;
    int k = local_get_key(n);
    if (k < 0) return -1;
    if (!n.hooks.local_key) return k;
    const PromptLine line = n.term.line;
    const int16_t color = n.term.cur_color, bright = n.term.cur_bright;
    k = n.hooks.local_key(k);
    if (k == kKeyRedraw && n.call.connected) redraw_line(n, line, color, bright);
    return k;
}

// The key of a routine that waits for one key: a function that drew the
// prompt again is one performed.
int function_done(int k) { return k == kKeyRedraw ? kKeyDone : k; }

int64_t stall_limit_ms(const Terminal& n) {
    return std::max(int64_t{n.cfg.inactivity_secs} * 1000, kMinStallMs);
}

// The earliest moment wait_input must look again when no input comes: the end
// of the inactivity allowance, a due status-line refresh and the time-limit
// checkpoints (the two warnings and the end of the call).
int64_t wait_timeout(const Terminal& n, int64_t idle_end_ms, int64_t now_ms) {
    int64_t due = now_ms + kMaxWaitMs;
    auto consider = [&](int64_t t) {
        if (t > now_ms && t < due) due = t;
    };
    if (!n.call.local_call) consider(idle_end_ms);
    if (n.call.logged_on) {
        const CallTime& t = n.call.time;
        consider((int64_t{t.last_status} + kStatusRefreshSecs) * 1000);
        const int64_t end_ms = (int64_t{t.logon_time} + t.time_allowed) * 1000;
        if (!t.warned5) consider(end_ms - kWarn5Secs * 1000);
        if (!t.warned2) consider(end_ms - kWarn2Secs * 1000);
        consider(end_ms);
    }
    return due - now_ms;
}

// The caller sat too long without typing: tell him, count a bad exit, hang up.
// A pause is let go so that the notice can leave, and the notice gets a
// bounded time: a caller who holds the output with XOFF is hung up all the same.
void drop_inactive(Terminal& n) {
    if (n.port.paused) {
        n.port.paused = 0;
        set_thre(n, true);
    }
    out_str(n, kInactivityText);
    plat::Stopwatch sw;
    while (output_left(n) && sw.ms() < kDropNoticeMs) serial_wait(n, kDropNoticeMs - sw.ms());
    n.call.user.bad_exits = add_sat16(n.call.user.bad_exits, 1);
    hangup(n);
    n.call.connected = 0;
}

// How a line read ended.
enum class LineEnd { done, lost, local_click, mouse_report, sysop };

void echo(Terminal& n, int c) {
    if (n.term.pw_echo) {
        if (c != kEnter) out_char(n, '*');
        return;
    }
    out_char(n, n.term.line_upper ? upper(c) : c);
}

// A key that a line takes: text (CP437 from space up), Backspace and Enter.
// Other control characters are neither stored nor echoed, so that no ESC or
// BEL a caller types reaches his screen or the local screen's interpreter.
bool line_char(int c) { return c == kBackspace || c == kEnter || (c >= ' ' && c <= 0xFF && c != kDel); }

// Takes one typed character into the line; true when it was Enter, which ends
// the line.
bool take_char(Terminal& n, char* buf, int& count, int c) {
    if (!line_char(c)) return false;
    if (c == kBackspace) {
        if (count > 0) {
            --count;
            out_str(n, "\b \b");
        }
        return false;
    }
    buf[count++] = static_cast<char>(c);
    echo(n, c);
    if (c != kEnter) return false;
    if (!n.term.line_upper) crlf(n);
    buf[count - 1] = '\0';
    return true;
}

// A key of the caller that leads a mouse click: the lead-in of a click
// report in mouse mode, or a click of the xterm mouse protocol.
bool mouse_key(const Terminal& n, int c) { return c == kKeyMouse || (c == kCtrlK && mouse_lead_in(n)); }

// The line reader of get_line and of get_key without hot keys.  A mouse click or
// report ends it with the report left unread, for the caller to decide.
LineEnd read_line(Terminal& n, char* buf, int max) {
    int count = 0;
    buf[0] = '\0';
    while (count < max) {
        wait_input(n);
        if (n.term.mouse_clicked) {
            buf[0] = '\0';
            return LineEnd::local_click;
        }
        if (!n.call.connected) {
            buf[0] = '\0';
            return LineEnd::lost;
        }
        int c = caller_key(n);
        if (mouse_key(n, c)) {
            buf[0] = '\0';
            return LineEnd::mouse_report;
        }
        if (c >= 0) {
            if (take_char(n, buf, count, c)) return LineEnd::done;
            if (count >= max) break;
        }
        int k = local_key(n);
        if (k == kKeyRedraw) continue;  // the prompt and the line so far are there again
        if (k == kKeyDone || k == kKeyLost) {
            buf[0] = '\0';
            return LineEnd::sysop;
        }
        // 0 is an extended key the handler did not assign: no character.
        if (k > 0 && k <= 0xFF && take_char(n, buf, count, k)) return LineEnd::done;
    }
    buf[count] = '\0';
    return LineEnd::done;
}

// get_key with hot keys: the next key, the rest of the receive ring discarded
// unless the key leads a mouse report.  Outside mouse mode a caller's 11 is a
// key like any other.  A cursor or function key of the caller is no answer to
// a prompt: it is passed over whole, and so is a control character other than
// Enter, Backspace and 11 (the prompts that echo their key would send it on).
int hot_key(Terminal& n) {
    for (;;) {
        wait_input(n);
        if (!n.call.connected) return kKeyLost;
        if (n.term.mouse_clicked) return kKeyMouse;
        int c = caller_key(n);
        if (mouse_key(n, c)) return kKeyMouse;
        if (c > 0xFF || (c >= 0 && c < ' ' && c != kEnter && c != kBackspace && c != kCtrlK)) continue;
        if (c >= 0) {
            dumpRbuf(n);
            n.call.last_key = static_cast<uint8_t>(c);
            return c;
        }
        if (!local_key_waiting(n)) continue;  // the start of a sequence waits for its rest
        int k = function_done(local_key(n));
        return k < 0 ? 0 : k;
    }
}

// get_key without hot keys: a line of up to 3 characters, upper-case echo in
// color 15; its first character counts.
int line_key(Terminal& n) {
    char buf[kKeyLineMax + 1];
    const uint8_t upper_was = n.term.line_upper;
    n.term.line_upper = 1;
    set_color(n, kColorBright);
    LineEnd end = read_line(n, buf, kKeyLineMax);
    set_color(n, kColorNormal);
    n.term.line_upper = upper_was;
    switch (end) {
    case LineEnd::lost: return kKeyLost;
    case LineEnd::local_click:
    case LineEnd::mouse_report: return kKeyMouse;
    case LineEnd::sysop: return kKeyDone;
    case LineEnd::done: break;
    }
    int c = static_cast<uint8_t>(buf[0]);
    if (c == 0) c = kEnter;
    dumpRbuf(n);
    return c;
}

// The answer of a mouse report at a yes/no prompt: the right button says yes.
int mouse_answer(Terminal& n) {
    return read_mouse_report(n) == 2 ? 'Y' : 'N';
}

void yes_no_prompt(Terminal& n, int color, std::string_view text) {
    if (color != 0) set_color(n, color);
    out_str(n, n.call.mouse_mode ? " (Right)=yes (Left)=no?" : text);
    set_color(n, kColorNormal);
}

}  // namespace

void wait_tx_empty(Terminal& n) {
    OutputWait w(n);
    while (w.pending()) serial_wait(n, kOutputStepMs);
}

// ---- Output ---------------------------------------------------------------

void out_char(Terminal& n, int c) {
    c &= 0xFF;
    if (c == kCtrlZ) return;
    if (n.call.local_video) local_putc(n, c);
    if (!n.call.local_call) send_char(n, c);
    n.term.line.note(c, n.term.cur_color);
}

void out_str(Terminal& n, std::string_view s) {
    for (char c : s) {
        if (c == '\0') break;
        out_char(n, static_cast<uint8_t>(c));
    }
}

void crlf(Terminal& n) { out_str(n, "\r\n"); }

void set_color(Terminal& n, int color) {
    if (color < 1 || color > 15) color = kColorNormal;
    if (!ansi_color(n.call.user)) return;
    n.term.cur_color = static_cast<int16_t>(color);
    const bool bright = color >= 8;
    char seq[16];
    int len = std::snprintf(seq, sizeof seq, "\033[%s%d;40m",
                            bright ? (n.term.cur_bright != 1 ? "1;" : "")
                                   : (n.term.cur_bright != 0 ? "0;" : ""),
                            kAnsiFg[color & 7]);
    n.term.cur_bright = bright ? 1 : 0;
    out_str(n, std::string_view(seq, static_cast<size_t>(len)));
}

void reset_color(Terminal& n) {
    if (!ansi_color(n.call.user)) return;
    out_str(n, "\033[0m");
    n.term.cur_bright = 3;
}

void out_color_str(Terminal& n, int color, std::string_view s) {
    set_color(n, color);
    out_str(n, s);
    set_color(n, kColorNormal);
}

// Today's terminals do not move the cursor on ESC [2J: the home position
// goes with it, so that every screen starts at the top.
void cls(Terminal& n) {
    if (ansi_any(n.call.user))
        out_str(n, "\033[2J\033[H");
    else
        out_char(n, kFormFeed);
    n.term.line.begin(n.term.cur_color);
}

void pad(Terminal& n, int len, int width) {
    for (int i = len; i < width; ++i) out_char(n, ' ');
}

void out_num(Terminal& n, unsigned v) {
    char text[16];
    int len = std::snprintf(text, sizeof text, "%u", v);
    out_str(n, std::string_view(text, static_cast<size_t>(len)));
    pad(n, len, kNumWidth);
}

// ---- Labels ---------------------------------------------------------------

const char* graphics_label(const UserRecord& u) {
    if (u.flags & uf_ansi_color) return "ANSI Color   ";
    if (u.flags & uf_ansi_mono) return "ANSI no Color";
    return "ASCII        ";
}

const char* on_off(bool on) { return on ? "ON " : "OFF"; }

const char* editor_label(const UserRecord& u) {
    return (u.flags & uf_fse) ? "Full Screen Editor" : "Line Editor       ";
}

std::string_view first_name(const UserRecord& u) {
    std::string_view name = slot_text(u.name);
    size_t start = name.find_first_not_of(' ');
    if (start == std::string_view::npos) return {};
    name.remove_prefix(start);
    return name.substr(0, name.find(' '));
}

// ---- Input ----------------------------------------------------------------

void wait_input(Terminal& n) {
    plat::Clock& clk = plat::clock();
    int64_t start = clk.now_ms();
    for (;;) {
        const int64_t now = clk.now_ms();
        if (n.call.local_call) start = now;  // no inactivity limit at the local keyboard
        note_window(n);
        sync_mouse_reports(n);
        const int16_t was_connected = n.call.connected;
        if (n.hooks.check_time) n.hooks.check_time();  // may end the call when its time is up
        if (was_connected && !n.call.connected) return;
        test_cd(n);
        if (!n.call.connected) return;
        if (caller_input_waiting(n)) return;
        if (n.call.mouse_driver && local_mouse_click(n)) {
            n.term.mouse_clicked = 1;
            return;
        }
        if (local_key_waiting(n)) return;
        const int64_t idle_end = start + int64_t{n.cfg.inactivity_secs} * 1000;
        if (!n.call.local_call && idle_end <= now) {
            drop_inactive(n);
            return;
        }
        int64_t timeout = wait_timeout(n, idle_end, now);
        const int64_t frame_due = console_due_ms(n);  // the local screen has changes to draw
        if (frame_due >= 0 && frame_due < timeout) timeout = frame_due;
        const int64_t key_due = caller_key_due_ms(n);  // a lone ESC is a key once nothing follows
        if (key_due >= 0 && key_due < timeout) timeout = key_due;
        serial_wait(n, timeout, console_waitable(n));
        console_tick(n);
    }
}

int get_key(Terminal& n) { return hot_keys(n.call.user) ? hot_key(n) : line_key(n); }

int poll_key(Terminal& n) {
    if (rx_count(n) == 0) serial_poll_input(n);
    int c = caller_key(n);
    if (mouse_key(n, c)) {
        switch (read_mouse_report(n)) {
        case 1: return 'S';
        case 2: return 'P';
        default: return 0;
        }
    }
    if (c >= 0) return c;
    return function_done(local_key(n));
}

void get_line(Terminal& n, char* buf, int max) {
    switch (read_line(n, buf, max)) {
    case LineEnd::local_click:
        n.term.mouse_clicked = 0;
        crlf(n);
        break;
    case LineEnd::mouse_report:
        read_mouse_report(n);
        crlf(n);
        break;
    default: break;
    }
}

void get_line_color(Terminal& n, int color, char* buf, int max) {
    set_color(n, color);
    get_line(n, buf, max);
    set_color(n, kColorNormal);
}

int ask_yes(Terminal& n, int color) {
    yes_no_prompt(n, color, " (Enter)=yes? ");
    for (;;) {
        if (!n.call.connected) return 0;
        int k = get_key(n);
        if (k == kKeyLost) return 0;
        if (k == kKeyMouse) {
            if (n.call.mouse_mode) return mouse_answer(n);
            n.term.mouse_clicked = 0;
            continue;
        }
        if (k == kEnter) return 'Y';
        k = upper(k);
        if (k == 'Y' || k == 'N') return k;
    }
}

int ask_no(Terminal& n, int color) {
    yes_no_prompt(n, color, " (Enter)=no? ");
    int k = get_key(n);
    if (k == kKeyLost) return 0;
    if (k == kKeyMouse) {
        if (n.call.mouse_mode) return mouse_answer(n);
        n.term.mouse_clicked = 0;
        return 'N';
    }
    if (k == 0 || k == kEnter || k > 0xFF) return 'N';
    return upper(k);
}

void any_key(Terminal& n) {
    out_color_str(n, kColorBright,
                  n.call.mouse_mode ? "\r\nClick any button to continue...."
                                    : "\r\nAny key to continue....");
    wait_input(n);
    if (!n.call.connected) return;
    n.term.mouse_clicked = 0;
    int k = poll_key(n);
    if (k > 0 && k <= 0xFF) n.call.abort_key = static_cast<uint8_t>(k);
    if (n.call.mouse_mode) wait_ms(n, kMouseSettleMs);
    dumpRbuf(n);
}

void pause_to_read(Terminal& n) {
    if (!n.call.connected || n.term.display_paused) return;
    if (n.call.abort_key == 'S' || n.call.abort_key == 'A') return;
    any_key(n);
}

// The transmitter is held (not RTS: under CTS/RTS a lowered RTS would keep the
// very key that ends the pause in the modem).
void pause_output(Terminal& n) {
    n.port.paused = 1;
    set_thre(n, false);
    wait_input(n);
    n.port.paused = 0;
    set_thre(n, true);
    dumpRbuf(n);
    if (local_key_waiting(n)) local_get_key(n);
}

// The S key empties the transmit ring before the screen is cleared, so that
// the clear itself reaches the caller.
void drain_output(Terminal& n) {
    OutputWait w(n);
    while (w.pending()) {
        serial_wait(n, kOutputStepMs, console_waitable(n));
        int k = poll_key(n);
        if (k < 0) continue;
        if (k == kCtrlS) {
            wait_input(n);
            w.restart();
        } else if (upper(k) == 'P') {
            pause_output(n);
            w.restart();
        } else if (upper(k) == 'S' && !n.term.stop_locked) {
            dumpXbuf(n);
            cls(n);
            n.call.abort_key = 'S';
            return;
        } else {
            dumpRbuf(n);
        }
    }
}

bool output_left(Terminal& n) {
    serial_pump(n);
    return tx_pending(n) > 0;
}

int tx_pending(Terminal& n) {
    test_cd(n);
    if (!n.call.connected) return 0;
    return tx_count(n);
}

OutputWait::OutputWait(Terminal& n) : n_(n), moved_ms_(plat::clock().now_ms()), left_(tx_count(n)) {}

bool OutputWait::pending() {
    if (!output_left(n_)) return false;
    const int64_t now = plat::clock().now_ms();
    const int left = tx_count(n_);
    if (left != left_) {
        left_ = left;
        moved_ms_ = now;
    }
    if (now - moved_ms_ < stall_limit_ms(n_)) return true;
    drop_inactive(n_);
    return false;
}

void OutputWait::restart() {
    moved_ms_ = plat::clock().now_ms();
    left_ = tx_count(n_);
}

int more_prompt(Terminal& n) {
    wait_tx_empty(n);
    const bool typed_ahead = caller_input_waiting(n) || local_key_waiting(n);
    out_str(n, "More ");
    int k = 0;
    if (typed_ahead) {
        k = upper(get_key(n));
        if (k == kEnter) k = 'Y';
        if (k == kKeyLost) k = 'N';
        if (k != 'Y' && k != 'N' && k != 'S' && k != 'A') k = 0;
    }
    if (k == 0) k = ask_yes(n, 0);
    switch (k) {
    case 'Y':
        out_str(n, ansi_any(n.call.user) ? "\r\033[K" : "\r");
        return 'Y';
    case 'S':
        cls(n);
        n.call.abort_key = 'S';
        return 'S';
    case 'A':
        n.call.abort_key = 'A';
        return 'A';
    default: return 'N';
    }
}

void wait_ms(Terminal& n, int64_t ms) {
    plat::Clock& clk = plat::clock();
    const int64_t end = clk.now_ms() + ms;
    for (int64_t now = clk.now_ms(); now < end; now = clk.now_ms()) serial_wait(n, end - now);
}

}  // namespace qv
