// The chat: the caller's page within the board's hours and pages per call,
// the chat in the form the caller's terminal takes, and the chat time given
// back to the caller.
#include "node/users/chat.h"

#include <cstdio>
#include <string>

#include "formats/user.h"
#include "node/comm/console.h"
#include "node/comm/display.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/users/limits.h"
#include "node/comm/log.h"
#include "node/users/session.h"
#include "node/users/chat_internal.h"
#include "node/users/page.h"
#include "node/users/sysop_keys.h"
#include "platform/clock.h"
#include "platform/dirsearch.h"

namespace qv {

namespace {

constexpr int kEsc = 27;
constexpr int kCr = 13;
constexpr int kLf = 10;
constexpr int kColorWarn = 12;
constexpr int kHoursPaging = 1;           // hours_ok kind
constexpr int kTimeAdd = 1;               // adjust_time kind
constexpr int kEventText = 21;
constexpr int64_t kRefundLeastSecs = 61;  // a chat of a minute or less is not given back
constexpr int64_t kMaxPagesShowMs = 2000;
constexpr int64_t kNotAvailableShowMs = 500;
constexpr int64_t kIdleLookMs = 60000;    // an idle line chat looks again after this

// The status line shows the mark while the caller pages.
void set_chat_mark(Session& n, int on) {
    n.call.chat_mark = static_cast<int16_t>(on);
    status_line(n);
}

// A screen of the Main board's screens directory, when the SysOp made one.
bool main_screen_shown(Session& n, const char* name) {
    if (plat::find_files(n.paths, n.main_screens + name + ".*").empty()) return false;
    showa(n, scr_main_screens, name);
    return true;
}

void refuse_max_pages(Session& n) {
    if (main_screen_shown(n, "MAXPAGE")) return;
    char text[64];
    std::snprintf(text, sizeof text, "\r\nYou may only page the Sysop %d times per call.",
                  int{n.board().max_pages});
    out_color_str(n, kColorWarn, text);
    wait_ms(n, kMaxPagesShowMs);
}

void not_available(Session& n) {
    if (main_screen_shown(n, "NOTAVAIL")) return;
    out_color_str(n, kColorWarn, "\r\nSysop is not available for chat.");
    wait_ms(n, kNotAvailableShowMs);
}

// The caller's page: what page_sysop returned, or -1 when the hours or the
// pages of this call refuse it.  A caller who already paged as often as the
// board allows (the count may exceed the allowance of a sub-board joined
// later) is refused.
int caller_page(Session& n) {
    CallState& c = n.call;
    if (!hours_ok(n, kHoursPaging)) return -1;
    if (c.pages_this_call >= n.board().max_pages) {
        refuse_max_pages(n);
        return -1;
    }
    syslog(n, kEventText, "Sysop paged.");
    ++c.pages_this_call;
    const int answer = page_sysop(n);
    c.time.last_status = 0;  // the status line is refreshed at the next time check
    return answer;
}

// Either side's character goes to both; a CR is followed by a LF.
void echo(Session& n, int c) {
    out_char(n, c);
    if (c == kCr) out_char(n, kLf);
}

// The chat of an ASCII caller, until the SysOp presses ESC.  False when the
// caller was lost.  It is a running chat like the split screen, so that F4
// inside it starts no second chat (whose time would be given back twice).
bool line_chat(Session& n) {
    out_str(n, "\r\nHello ");
    out_str(n, first_name(n.call.user));
    out_str(n, ", this is the Sysop.\r\n");
    n.call.in_chat = 1;
    for (;;) {
        if (!test_cd(n)) {
            n.call.in_chat = 0;
            return false;
        }
        bool typed = false;
        if (local_key_waiting(n)) {
            typed = true;
            const int k = sysop_key(n, local_get_key(n));
            if (k == kEsc) break;
            if (k > 0 && k <= 0xFF) echo(n, k);
        }
        if (const int c = chat_caller_char(n); c >= 0) {
            typed = true;
            echo(n, c);
        }
        if (!typed) chat_idle(n, kIdleLookMs);
    }
    n.call.in_chat = 0;
    cls(n);
    return true;
}

// The minutes left and the status line, after the time given back.
void refresh_status(Session& n) {
    n.call.time.last_status = 0;
    check_time(n);
}

}  // namespace

// What the caller types into the chat: text, Backspace, Tab, Enter and
// Ctrl-W (which clears his window).  Other control characters, cursor keys
// and clicks are passed over.
int chat_caller_char(Session& n) {
    if (rx_count(n) == 0) serial_poll_input(n);
    for (int c = caller_key(n); c >= 0; c = caller_key(n))
        if (c == 8 || c == 9 || c == 13 || c == 23 || (c >= ' ' && c <= 0xFF)) return c;
    return -1;
}

void chat_idle(Session& n, int64_t ms) {
    console_flush(n);
    const int64_t key_due = caller_key_due_ms(n);  // a lone ESC is read once nothing follows
    if (key_due >= 0 && key_due < ms) ms = key_due;
    serial_wait(n, ms > 0 ? ms : 1, console_waitable(n));
}

void chat(Session& n, int sysop_started) {
    CallState& c = n.call;
    if (c.in_chat) return;
    set_chat_mark(n, 1);
    if (!sysop_started) {
        const int answer = caller_page(n);
        if (answer != 1) {
            set_chat_mark(n, 0);
            if (answer == 0) not_available(n);
            return;
        }
    }
    set_chat_mark(n, 0);
    const plat::Stopwatch watch;
    const bool stayed = ansi_any(n.call.user) ? split_screen_chat(n, watch) : line_chat(n);
    if (!stayed) return;
    const int64_t secs = watch.secs();
    if (secs >= kRefundLeastSecs) adjust_time(n, kTimeAdd, static_cast<long>(secs));
    refresh_status(n);
}

}  // namespace qv
