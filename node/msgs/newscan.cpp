// The New Scan: the new messages of every selected area, each followed by
// the offer to write there; and the New Scan configuration that selects the
// areas.
#include <cstdio>
#include <string>

#include "formats/text.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/msgs/msg_session.h"
#include "node/msgs/entering.h"
#include "node/msgs/message_base.h"
#include "node/msgs/msg_access.h"
#include "node/msgs/msg_input.h"
#include "node/msgs/msg_text.h"
#include "node/msgs/newscan.h"
#include "node/msgs/reading.h"

namespace qv {

namespace {

constexpr int kColorList = 10;
constexpr int kColorBright = 15;
constexpr int kListWidth = 40;      // the right column starts at column 41
constexpr int kFirstListRow = 3;
constexpr int kToggleLen = 31;
constexpr int kMaxToggles = 10;
constexpr int64_t kNoneSelectedPauseMs = 2000;
constexpr ClickColumns kQuitNewScan[] = {{1, 16}};

std::string term(const MsgSession& n) { return std::string(slot_text(n.cfg.msgarea_term)); }

bool may_enter(const MsgSession& n, int area) {
    return n.call.user.security_level >= n.msgs.areas[area].min_security;
}

// "Enter message(s) in ... now": 'Y', 'Q' or anything else for no.  In mouse
// mode a click on [ Quit NewScan ] is Q.
int offer_to_write(MsgSession& n, const std::string& title) {
    if (!n.call.mouse_mode) {
        out_str(n, fmt("\r\nEnter message(s) in \"%s\" now (Q)uit,", title.c_str()));
        return ask_no(n, 0);
    }
    out_str(n, fmt("\r\n\n[ Quit NewScan ]\r\nEnter message(s) in \"%s\" now ", title.c_str()));
    out_str(n, " (Right)=yes (Left)=no?");
    set_color(n, 7);
    const int k = get_key(n);
    if (k == kKeyLost) return 0;
    if (k != kKeyMouse) return upper(k);
    const int button = read_mouse_report(n);
    if (choice_click(n, kQuitNewScan, "Q") == 'Q') return 'Q';
    return button == 2 ? 'Y' : 'N';
}

void write_messages(MsgSession& n, const std::string& title) {
    int more = 'Y';
    while (more == 'Y' && n.call.connected) {
        new_message(n);
        out_color_str(n, n.call.prompt_color, fmt("\r\nEnter more messages in \"%s\", ", title.c_str()));
        set_color(n, n.call.prompt_color);
        more = ask_no(n, 0);
        out_str(n, "\r\n");
        set_color(n, 7);
    }
}

// One selected area: its new messages and the offer; false when the caller
// quits the New Scan.
bool scan_area(MsgSession& n, int area) {
    select_area(n, area);
    read_new(n);
    set_color(n, n.call.prompt_color);
    if (!may_post(n)) {
        out_str(n, "\r\n");
        return true;
    }
    const std::string title(area_title(current_area(n)));
    const int k = offer_to_write(n, title);
    out_str(n, "\r\n");
    set_color(n, 7);
    if (k == 'Y') write_messages(n, title);
    return k != 'Q';
}

std::string list_entry(const MsgSession& n, int area) {
    const MessageBase& mb = n.msgs;
    return fmt("%.2d: %-20s %c", area + 1, std::string(area_title(mb.areas[area])).c_str(),
               area_bit(mb.state.scan_bits, area) ? 'X' : ' ');
}

// An entry at its screen place: with ANSI the cursor is put there, in ASCII
// the line is filled with spaces up to it (each row starts a line).
void entry_at(MsgSession& n, int row, bool right, const std::string& text, int& column) {
    if (n.call.user.flags & (uf_ansi_color | uf_ansi_mono)) {
        out_str(n, fmt("\033[%d;%dH", row, right ? kListWidth + 1 : 1));
    } else if (right) {
        pad(n, column, kListWidth);
    }
    out_str(n, text);
    column += static_cast<int>(text.size());
}

// The areas in two columns: n / 2 rows, the right column starting with area
// n / 2, and with an odd count the last area below the right column.
void list_areas(MsgSession& n) {
    const int count = static_cast<int>(n.msgs.areas.size());
    const int rows = count == 1 ? 1 : count / 2;
    const bool ascii = !(n.call.user.flags & (uf_ansi_color | uf_ansi_mono));
    set_color(n, kColorList);
    if (ascii) out_str(n, "\r\n");
    for (int r = 0; r < rows; ++r) {
        int column = 0;
        entry_at(n, r + kFirstListRow, false, list_entry(n, r), column);
        if (count == 1) {
            out_str(n, "\r\n");
            continue;
        }
        entry_at(n, r + kFirstListRow, true, list_entry(n, r + rows) + "\r\n", column);
    }
    if (count > 1 && count % 2 == 1) {
        int column = 0;
        entry_at(n, rows + kFirstListRow, true, list_entry(n, count - 1) + "\r\n", column);
    }
}

bool is_digit(std::string_view s, size_t at) { return at < s.size() && s[at] >= '0' && s[at] <= '9'; }

// Up to ten numbers separated by spaces, up to the first 0 or gap; a signed
// number is a number too (one below 1 toggles nothing).
void toggle_areas(MsgSession& n, std::string_view typed) {
    MessageBase& mb = n.msgs;
    const int count = static_cast<int>(mb.areas.size());
    size_t at = 0;
    for (int i = 0; i < kMaxToggles; ++i) {
        while (at < typed.size() && typed[at] == ' ') ++at;
        size_t digits = at;
        if (digits < typed.size() && (typed[digits] == '-' || typed[digits] == '+')) ++digits;
        if (!is_digit(typed, digits)) return;
        const long k = leading_number(typed.substr(at));
        for (at = digits; is_digit(typed, at);) ++at;
        if (k == 0) return;
        if (k >= 1 && k <= count && may_enter(n, static_cast<int>(k - 1))) {
            const int area = static_cast<int>(k - 1);
            set_area_bit(mb.state.scan_bits, area, !area_bit(mb.state.scan_bits, area));
        }
    }
}

}  // namespace

void new_scan(MsgSession& n) {
    MessageBase& mb = n.msgs;
    const int remembered = mb.cur_area;
    bool found = false;
    for (int i = 0; i < static_cast<int>(mb.areas.size()) && test_cd(n); ++i) {
        if (!may_enter(n, i) || !area_bit(mb.state.scan_bits, i)) continue;
        found = true;
        if (!scan_area(n, i)) break;
    }
    if (!found) {
        out_color_str(n, kColorError,
                      fmt("\r\nNo Message %ss selected for NewScan, go to NewScan config.", term(n).c_str()));
        wait_ms(n, kNoneSelectedPauseMs);
    }
    if (mb.cur_area != remembered) select_area(n, remembered);
}

void new_scan_config(MsgSession& n) {
    while (test_cd(n)) {
        cls(n);
        out_color_str(n, kColorBright, fmt("Message %ss: X = selected.\r\n", term(n).c_str()));
        list_areas(n);
        set_color(n, kColorBright);
        if (n.call.mouse_mode) out_str(n, "\r\nMouse users: Enter input from keyboard ONLY.");
        out_str(n, fmt("\r\nEnter %s(s) to toggle. (Enter)=none? ", term(n).c_str()));
        char typed[kToggleLen + 1];
        get_line_color(n, kColorBright, typed, kToggleLen);
        if (typed[0] == '\0') return;
        toggle_areas(n, typed);
    }
}

}  // namespace qv
