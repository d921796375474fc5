// The split-screen chat of an ANSI caller.  The SysOp types into rows 1-12,
// the caller into rows 14 to the last row of his screen, and the bar on row
// 13 shows who is where and the minutes of the chat.  Both sides' text goes
// to the caller and is mirrored on the local screen; every keystroke first
// puts the cursor where its window left it, so the two can type at once.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "formats/text.h"
#include "formats/user.h"
#include "node/comm/console.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/users/session.h"
#include "node/users/chat_internal.h"
#include "node/users/sysop_keys.h"
#include "platform/clock.h"

namespace qv {

namespace {

constexpr int kSysopTop = 1, kSysopBottom = 12;
constexpr int kBarRow = 13;
constexpr int kCallerTop = 14, kCallerBottomMax = 24;
constexpr int kWrapColumn = 77;   // a row holds this many characters
constexpr size_t kWordMax = 90;   // the word carried to the next row
constexpr size_t kBarWidth = 80;
constexpr size_t kCallerHalf = 31;   // " name <down arrow>", then the chat time
constexpr size_t kSysopHalfAt = 56;  // "<up arrow> SysOp name" starts after this
constexpr int kMinutesColumn = 46;   // the number of "Time in Chat: 0  mins."
constexpr char kArrowDown = 25, kArrowUp = 24;
constexpr int kTab = 9, kBackspace = 8, kCr = 13, kCtrlR = 18, kCtrlW = 23, kEsc = 27;
constexpr int64_t kMinuteMs = 60000;
constexpr int64_t kMinuteSecs = 60;

constexpr std::string_view kHelpRow =
    " ^W to Clear Window  (Sysop: ^R to Reset, ESC to Quit)  All Sysop Keys Active   ";
static_assert(kHelpRow.size() == kBarWidth);
constexpr uint8_t kHelpAttr = 0x1F;   // white on blue
constexpr uint8_t kNormalAttr = 0x07;

// One side's window: its rows, its cursor and the word being typed there
// (sysop_row, sysop_col and sysop_word for the SysOp's, caller_row,
// caller_col and caller_word for the caller's, whose last row is win_bottom).
struct Window {
    int top, bottom;
    int row, col;
    std::string word;
};

struct SplitScreen {
    Window sysop;
    Window caller;
    int64_t chat_secs_shown = 0;  // chat seconds when the minutes were last shown
};

void cursor_to(Session& n, int row, int col) {
    char seq[16];
    std::snprintf(seq, sizeof seq, "\033[%d;%df", row, col);
    out_str(n, seq);
}

// The bar's bright white on blue (reverse without color), and back to the
// chat's text color.  The caller's terminal is in normal brightness after it.
void bar_color(Session& n) { out_str(n, ansi_color(n.call.user) ? "\033[0;1;44m" : "\033[7m"); }
void text_color(Session& n) {
    out_str(n, ansi_color(n.call.user) ? "\033[0;36m" : "\033[0;37m");
    n.term.cur_color = ansi_color(n.call.user) ? 3 : 7;
    n.term.cur_bright = 0;
}

// The caller's name and a down arrow, the chat time, an up arrow and the
// SysOp's name, 80 columns.  A long name is cut so that the chat time keeps
// its place.
std::string chat_bar(const Session& n) {
    std::string bar = " ";
    bar += std::string(slot_text(n.call.user.name)).substr(0, kCallerHalf - 3);
    bar += ' ';
    bar += kArrowDown;
    bar.resize(kCallerHalf, ' ');
    bar += "Time in Chat: 0  mins.";
    bar.resize(kSysopHalfAt, ' ');
    bar += kArrowUp;
    bar += ' ';
    bar += n.main_sysop;
    bar.resize(kBarWidth, ' ');
    return bar;
}

// Row 25 of the local screen tells the SysOp his keys.
void local_help_row(Session& n) {
    LocalScreen& s = n.screen;
    const int col = s.cur_col, row = s.cur_row;
    const uint8_t attr = s.local_attr;
    s.local_attr = n.call.mono_local ? kNormalAttr : kHelpAttr;
    local_print(n, 1, Screen::kStatusRow, kHelpRow);
    s.cur_col = col;
    s.cur_row = row;
    s.local_attr = attr;
}

void draw_chat_screen(Session& n, const SplitScreen& sp) {
    cls(n);
    bar_color(n);
    cursor_to(n, kBarRow, 1);
    out_str(n, chat_bar(n));
    cursor_to(n, sp.caller.bottom, 1);
    local_help_row(n);
    text_color(n);
}

void clear_window(Session& n, Window& w) {
    cursor_to(n, w.top, 1);
    for (int row = w.top; row <= w.bottom; ++row) out_str(n, "\033[K\033[1B");
    w.row = w.top;
    w.col = 1;
    w.word.clear();
    cursor_to(n, w.top, 1);
}

// The next row of a window; a full window is cleared and starts again.
void next_row(Session& n, Window& w) {
    if (w.row >= w.bottom) {
        clear_window(n, w);
        return;
    }
    out_str(n, "\r\n");
    ++w.row;
    w.col = 1;
}

// A row is full: the word being typed moves to the next row, unless it fills
// the whole row itself.
void wrap(Session& n, Window& w) {
    const std::string word = w.word;
    const bool carry = !word.empty() && word.size() < static_cast<size_t>(w.col - 1);
    if (carry)
        for (size_t i = 0; i < word.size(); ++i) out_str(n, "\b \b");
    next_row(n, w);
    w.word.clear();
    if (!carry) return;
    out_str(n, word);
    w.col += static_cast<int>(word.size());
    w.word = word;
}

void type_into(Session& n, Window& w, int c) {
    cursor_to(n, w.row, w.col);
    switch (c) {
    case kTab: return;
    case kBackspace:
        if (w.col > 1) {
            out_str(n, "\b \b");
            --w.col;
            if (!w.word.empty()) w.word.pop_back();
        }
        return;
    case kCr:
        w.word.clear();
        next_row(n, w);
        return;
    default: break;
    }
    out_char(n, c);
    ++w.col;
    if (c == ' ')
        w.word.clear();
    else if (w.word.size() < kWordMax)
        w.word += static_cast<char>(c);
    if (w.col > kWrapColumn) wrap(n, w);
}

// The minutes of the chat in the bar, once a minute.
void show_chat_time(Session& n, SplitScreen& sp, const plat::Stopwatch& watch) {
    const int64_t secs = watch.secs();
    if (secs < kMinuteSecs || secs - sp.chat_secs_shown < kMinuteSecs) return;
    cursor_to(n, kBarRow, kMinutesColumn);
    bar_color(n);
    out_str(n, std::to_string(secs / kMinuteSecs));
    text_color(n);
    sp.chat_secs_shown = secs;
}

// How long the chat may wait before the minutes are due in the bar.
int64_t until_chat_time(const SplitScreen& sp, const plat::Stopwatch& watch) {
    const int64_t due_secs = std::max(kMinuteSecs, sp.chat_secs_shown + kMinuteSecs);
    return std::max<int64_t>(1, due_secs * 1000 - watch.ms());
}

// A key of the SysOp, through the SysOp key handler: false when it ends the
// chat.
bool sysop_types(Session& n, SplitScreen& sp, int key) {
    const int k = sysop_key(n, key);
    if (k == kEsc) return false;
    if (k == kKeyDone || k == kCtrlR)
        draw_chat_screen(n, sp);
    else if (k == kCtrlW)
        clear_window(n, sp.sysop);
    else if (k > 0 && k <= 0xFF)
        type_into(n, sp.sysop, k);
    return true;
}

void caller_types(Session& n, SplitScreen& sp, int c) {
    if (c == kCtrlW)
        clear_window(n, sp.caller);
    else
        type_into(n, sp.caller, c);
}

// The caller's window ends at the last row of his screen, at most row 24, and
// holds one row at least.
int win_bottom(const Session& n) {
    return std::clamp(int{n.call.user.screen_lines}, kCallerTop, kCallerBottomMax);
}

}  // namespace

bool split_screen_chat(Session& n, const plat::Stopwatch& watch) {
    CallState& c = n.call;
    SplitScreen sp{
        Window{kSysopTop, kSysopBottom, kSysopTop, 1, {}},
        Window{kCallerTop, win_bottom(n), kCallerTop, 1, {}},
    };
    draw_chat_screen(n, sp);
    c.in_chat = 1;
    cursor_to(n, kCallerTop, 1);
    for (;;) {
        if (!test_cd(n)) {
            c.in_chat = 0;
            cls(n);
            return false;
        }
        bool typed = false;
        if (local_key_waiting(n)) {
            typed = true;
            if (!sysop_types(n, sp, local_get_key(n))) break;
        }
        if (const int ch = chat_caller_char(n); ch >= 0) {
            typed = true;
            caller_types(n, sp, ch);
        }
        show_chat_time(n, sp, watch);
        if (!typed) chat_idle(n, std::min(until_chat_time(sp, watch), kMinuteMs));
    }
    c.in_chat = 0;
    cls(n);
    return true;
}

}  // namespace qv
