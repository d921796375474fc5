#include "node/comm/caller_window.h"

#include <algorithm>

#include "node/comm/comm.h"
#include "platform/modem_cable.h"

namespace qv {

namespace {

constexpr int kLeastLines = 10;  // a shorter screen counts as this
constexpr int kMostLines = 25;   // the longest screen length the system takes

const plat::CallInfo* line_terminal(const Terminal& n) {
    if (n.call.local_call || !n.port.device) return nullptr;
    return n.port.device->caller_terminal();
}

}  // namespace

int window_lines(Terminal& n) {
    const plat::CallInfo* info = line_terminal(n);
    if (!info || info->rows <= 0) return 0;
    return std::clamp(info->rows, kLeastLines, kMostLines);
}

void note_window(Terminal& n) {
    CallerWindow& w = n.term.window;
    const plat::CallInfo* info = line_terminal(n);
    const int rows = info ? info->rows : 0;
    UserRecord& u = n.call.user;
    if (!n.call.logged_on) {
        // A new call: what a window change set belongs to the last one.
        w.rows_seen = static_cast<int16_t>(rows);
        w.lines_set = w.lines_chosen = 0;
        if (rows > 0 && u.screen_lines == 0) u.screen_lines = static_cast<int16_t>(window_lines(n));
        return;
    }
    if (rows <= 0 || rows == w.rows_seen) return;
    const bool first = w.rows_seen == 0;  // told late (or after a restart): the caller's own length stays
    w.rows_seen = static_cast<int16_t>(rows);
    if (first) return;
    if (w.lines_set == 0 || u.screen_lines != w.lines_set) w.lines_chosen = u.screen_lines;
    w.lines_set = static_cast<int16_t>(window_lines(n));
    u.screen_lines = w.lines_set;
}

int16_t chosen_screen_lines(const Terminal& n) {
    const CallerWindow& w = n.term.window;
    const int16_t now = n.call.user.screen_lines;
    return w.lines_set != 0 && now == w.lines_set ? w.lines_chosen : now;
}

std::string terminal_text(Terminal& n) {
    const plat::CallInfo* info = line_terminal(n);
    if (!info || (info->ttype.empty() && info->cols <= 0)) return {};
    std::string s = "Terminal: " + (info->ttype.empty() ? std::string("unknown") : info->ttype);
    if (info->cols > 0 && info->rows > 0)
        s += ", window " + std::to_string(info->cols) + " x " + std::to_string(info->rows);
    return s;
}

}  // namespace qv
