// The display of one message: the header in the board's message colors, the
// thread links, the stored text with its More prompts, and the received mark
// of a message the addressee has read.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "node/comm/time_text.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/comm/call_state.h"
#include "node/users/limits.h"
#include "node/msgs/msg_session.h"
#include "node/msgs/message_base.h"
#include "node/msgs/msg_access.h"
#include "node/msgs/msg_input.h"
#include "node/msgs/msg_text.h"
#include "node/msgs/reading.h"

namespace qv {

namespace {

constexpr int kHeaderLines = 6;  // the header counts as this many lines for the More prompt
constexpr int kMinScreenLines = 10;
constexpr int kMarkGap = 3;      // spaces before **PRIVATE** and **RECEIVED** at the least

void header_line(MsgSession& n, const MessageIndexEntry& e) {
    const MessageBase& mb = n.msgs;
    set_color(n, board_color(n, color_header));
    if (n.call.graphics == gfx_ascii) out_str(n, "\r\n");
    out_str(n, fmt("Message #%u of %u  \"%s\" ", static_cast<unsigned>(mb.cur_msg + 1),
                   static_cast<unsigned>(mb.msg_count),
                   std::string(area_title(current_area(n))).c_str()));
    if (mb.show_deleted && (e.msg_flags & msg_deleted)) {
        set_color(n, board_color(n, color_marks));
        out_str(n, " **DELETED**");
    }
    out_str(n, "\r\n");
}

// From and To, with **PRIVATE** and **RECEIVED** starting in one column.
void names_lines(MsgSession& n, const MessageIndexEntry& e) {
    const std::string_view from = slot_text(e.from), to = slot_text(e.to);
    const int from_len = static_cast<int>(from.size()), to_len = static_cast<int>(to.size());
    set_color(n, board_color(n, color_from));
    out_str(n, "From: ");
    out_str(n, from);
    if (e.msg_flags & msg_private) {
        set_color(n, board_color(n, color_marks));
        pad(n, 0, from_len >= to_len ? kMarkGap : to_len - from_len + kMarkGap);
        out_str(n, "**PRIVATE**");
    }
    out_str(n, "\r\n");
    set_color(n, board_color(n, color_to));
    out_str(n, "To  : ");
    out_str(n, to);
    if (e.msg_flags & msg_received) {
        pad(n, 0, from_len < to_len ? kMarkGap : from_len - to_len + kMarkGap);
        set_color(n, board_color(n, color_marks));
        out_str(n, "**RECEIVED**");
    }
    out_str(n, "\r\n");
}

void thread_line(MsgSession& n, const MessageIndexEntry& e) {
    MessageBase& mb = n.msgs;
    mb.has_thread = e.thread_prev != 0 || e.thread_next != 0;
    if (!mb.has_thread) return;
    set_color(n, board_color(n, color_marks));
    const unsigned prev = e.thread_prev + 1u, next = e.thread_next + 1u;
    if (e.thread_prev != 0 && e.thread_next != 0)
        out_str(n, fmt("#%u <- thread -> #%u\r\n", prev, next));
    else if (e.thread_prev != 0)
        out_str(n, fmt("#%u <- thread\r\n", prev));
    else
        out_str(n, fmt("thread -> #%u\r\n", next));
}

// With hot keys, S or Enter typed during the text stops it.
bool stopped_by_key(MsgSession& n) {
    if (!(n.call.user.flags & uf_hotkeys)) return false;
    const int k = poll_key(n);
    if (k != 'S' && k != 's' && k != kEnter) return false;
    dumpXbuf(n);
    return true;
}

// The More prompt inside the text; false when the caller said N.
bool more_text(MsgSession& n) {
    set_color(n, n.call.prompt_color);
    out_str(n, "More");
    const int k = ask_yes(n, n.call.prompt_color);
    out_str(n, "\r\033[K");
    if (k != 'Y') return false;
    set_color(n, board_color(n, color_text));
    return true;
}

void text_lines(MsgSession& n, const MessageIndexEntry& e) {
    if (!seek_text(n, e.text_offset)) return;
    set_color(n, board_color(n, color_text));
    const bool more = n.call.user.flags & uf_more;
    const int screen = std::max<int>(n.call.user.screen_lines, kMinScreenLines);
    int count = kHeaderLines;
    char line[kStoredLineMax + 1];
    for (int i = 0; i < e.line_count; ++i) {
        if (!n.call.connected) return;
        if (read_text_line(n, line) == 0) return;
        if (i == 0 && (line[0] == '\r' || line[0] == '\n')) continue;
        out_str(n, line);
        if (stopped_by_key(n)) return;
        if (more && count + 2 == screen) {
            if (!more_text(n)) return;
            count = 0;
        } else {
            ++count;
        }
    }
}

}  // namespace

// The C library's asctime fields in the order weekday, month, day, year, time.
void date_line(char* out, size_t size, int written) {
    char wday[8] = {}, month[8] = {}, day[8] = {}, time[16] = {}, year[8] = {};
    std::sscanf(clock_text(written).c_str(), "%7s %7s %7s %15s %7s", wday, month, day, time, year);
    std::snprintf(out, size, "Date: %s %s %s %s %s", wday, month, day, year, time);
}

void show_message(MsgSession& n, bool full) {
    MessageBase& mb = n.msgs;
    const MessageIndexEntry e = mb.entry;
    if (full) cls(n);
    header_line(n, e);
    char date[64];
    date_line(date, sizeof date, e.written);
    set_color(n, board_color(n, color_date));
    out_str(n, date);
    out_str(n, "\r\n");
    names_lines(n, e);
    set_color(n, board_color(n, color_subject));
    out_str(n, "Subj: ");
    out_str(n, slot_text(e.subject));
    out_str(n, "\r\n");
    thread_line(n, e);
    out_str(n, "\n");
    if (!full) return;
    text_lines(n, e);
    out_str(n, "\r\n");
    if (is_caller(n, slot_text(e.to)) && !(e.msg_flags & msg_received)) {
        mb.entry.msg_flags |= msg_received;
        update_entry(n);
    }
}

}  // namespace qv
