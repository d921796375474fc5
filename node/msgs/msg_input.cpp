// Keys, clicks and numbers of the message prompts.
#include "node/msgs/msg_input.h"

#include <climits>

#include "formats/text.h"
#include "formats/user.h"
#include "node/comm/terminal.h"
#include "node/msgs/msg_session.h"

namespace qv {

namespace {

// The key a click stands for, after the click's lead-in was read.
int click_key(MsgSession& n, std::span<const ClickColumns> columns, std::string_view letters) {
    if (!n.call.mouse_mode) {
        // Outside mouse mode a click counts as no key: the mark is cleared and no report is read.
        n.term.mouse_clicked = 0;
        return 0;
    }
    // The report is read even when the prompt has no buttons, and before choice_click matches it
    // to the columns.
    read_mouse_report(n);
    return columns.empty() ? 0 : choice_click(n, columns, letters);
}

}  // namespace

int prompt_key(MsgSession& n, std::span<const ClickColumns> columns, std::string_view letters) {
    const int k = get_key(n);
    // The connection is tested after the wait as well, so a key that came in as the caller was
    // lost is dropped.
    if (k == kKeyLost || !n.call.connected) return kKeyLost;
    if (k != kKeyMouse) return upper(k);
    return click_key(n, columns, letters);
}

int echoed_key(MsgSession& n, std::span<const ClickColumns> columns, std::string_view letters) {
    const int k = get_key(n);
    if (k == kKeyLost || !n.call.connected) return kKeyLost;
    if (k != kKeyMouse) {
        const int u = upper(k);
        if ((n.call.user.flags & uf_hotkeys) && u > 0 && u <= 0xFF) out_char(n, u);
        return u;
    }
    return click_key(n, columns, letters);
}

long leading_number(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    // The sign is stepped over even when no digit follows: "-5" gives -5, a lone "-" gives 0.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Stops before v * 10 + 9 could pass INT_MAX, which matters where long has 32 bits: with a
        // 32-bit int the limit is 214748363, so the largest value computed below is 2147483639.
        if (v > (INT_MAX - 9) / 10) return negative ? INT_MIN : INT_MAX;
        v = v * 10 + (text[i] - '0');
    }
    return negative ? -v : v;
}

bool printable_only(std::string_view text) {
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b > 0x7E) return false;
    }
    return true;
}

}  // namespace qv
