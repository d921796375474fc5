// The line editor: numbered lines of at most 72 characters, words carried to
// the next line when they do not fit, and the command prompt of an empty line
// (abort, continue, delete, edit, list, help, save).
#include <cstdio>
#include <cstring>
#include <string>

#include "node/comm/display.h"
#include "node/comm/console.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/msgs/msg_session.h"
#include "node/msgs/editors.h"
#include "node/msgs/entering.h"
#include "node/msgs/message_base.h"
#include "node/msgs/msg_input.h"
#include "node/msgs/msg_text.h"
#include "node/users/sysop_keys.h"

namespace qv {

namespace {

constexpr int kLineWidth = 72;
constexpr int kLineDigits = 3;
constexpr int kHelpEditor = 4;  // LEDH
constexpr int kBackspace = 8;
constexpr int kColorInfo = 10;
constexpr int kColorNumber = 15;
constexpr int kColorLabel = 13;
constexpr int kColorEdit = 14;

int text_color(const MsgSession& n) { return n.board().colors[color_text]; }

int slots(const MsgSession& n) { return static_cast<int>(n.msgs.draft.lines.size()); }

void opening(MsgSession& n) {
    Draft& d = n.msgs.draft;
    cls(n);
    decide_private(n);
    if (d.is_private)
        out_color_str(n, n.call.prompt_color,
                      fmt("  This will be a private message to %s.\r\n", std::string(slot_text(d.to)).c_str()));
    out_color_str(n, kColorInfo,
                  fmt("\r\n    Enter message text (%d lines maximum/72 characters per line).", slots(n)) +
                      "\r\n    Words will wrap automatically.  (Enter) on blank line for commands.\r\n");
    out_color_str(n, kColorNumber, "   [" + std::string(kLineWidth, '-') + "]\r\n");
}

// A line number typed at the Delete and Edit questions; 0 when none.
int ask_line_number(MsgSession& n, const char* question) {
    out_color_str(n, n.call.prompt_color, question);
    char buf[kLineDigits + 1];
    get_line_color(n, n.call.input_color, buf, kLineDigits);
    if (buf[0] == '\0') return 0;
    const long v = leading_number(buf);
    return v >= 1 && v <= n.msgs.draft.line_count ? static_cast<int>(v) : 0;
}

void delete_line(MsgSession& n) {
    Draft& d = n.msgs.draft;
    const int k = ask_line_number(n, "Line # to delete (Enter)=None? ");
    if (k == 0) return;
    for (int i = k - 1; i + 1 < d.line_count; ++i) d.lines[i] = d.lines[i + 1];
    d.lines[--d.line_count] = TextLine{};
}

void store_line(TextLine& slot, const char* text) {
    // The CR LF is kept in the slot, so edit_line and list_lines can send a slot as it is and
    // still end the line.
    set_slot(slot.text, std::string(text) + "\r\n");
}

void edit_line(MsgSession& n) {
    Draft& d = n.msgs.draft;
    const int k = ask_line_number(n, "Line # to edit (Enter)=None ?");
    if (k == 0) return;
    out_color_str(n, kColorLabel, "Old Line:\r\n");
    out_color_str(n, kColorEdit, slot_text(d.lines[k - 1].text));
    out_color_str(n, kColorLabel, "New Line:\r\n");
    char buf[kLineWidth + 1];
    input_line(n, kColorEdit, buf, kLineWidth);
    store_line(d.lines[k - 1], buf);
}

void list_lines(MsgSession& n) {
    const Draft& d = n.msgs.draft;
    cls(n);
    for (int i = 0; i < d.line_count; ++i) {
        out_color_str(n, kColorNumber, fmt("%.2d: ", i + 1));
        out_color_str(n, text_color(n), slot_text(d.lines[i].text));
    }
}

// `commands`: the command prompt again at once (a save that failed).
enum class Command { type, save, abandon, commands };

Command command_prompt(MsgSession& n) {
    out_color_str(n, kColorInfo, "\r\nEditor Commands: (A)bort (C)ont. (D)elete (E)dit (L)ist (H)elp (S)ave ? ");
    const int k = echoed_key(n);
    if (k == kKeyLost) return Command::abandon;
    out_str(n, "\r\n");
    switch (k) {
    case 'A': {
        out_color_str(n, kColorError, "Abort message (y/n)? ");
        const int answer = prompt_key(n);
        if (answer == 'Y' || answer == kKeyLost) return Command::abandon;
        out_str(n, "\r\n");
        return Command::type;
    }
    case 'C': out_str(n, "\r\n"); return Command::type;
    case 'D': delete_line(n); return Command::type;
    case 'E': edit_line(n); return Command::type;
    case 'H':
        show_help(n, kHelpEditor);
        list_lines(n);
        return Command::type;
    case 'L': list_lines(n); return Command::type;
    case 'S':
        if (save_message(n)) return Command::save;
        // Nothing typed is lost without a word: the text stays, and the
        // caller may save again or abort.
        out_color_str(n, kColorInfo, "\r\nYour text is kept.");
        return Command::commands;
    default: return Command::type;
    }
}

// The typed part of input_line.
struct LineInput {
    // The caller's buffer, without a terminator until input_line ends; count is both the length
    // and the next index to write.
    char* buf;
    int count;
};

void rub_out(MsgSession& n, LineInput& in) {
    if (in.count == 0) return;
    --in.count;
    out_str(n, "\b \b");
}

// Takes one character into the line; true when it was Enter.  Other control
// characters are neither stored nor echoed.
bool take(MsgSession& n, LineInput& in, int c) {
    if (c < ' ' && c != kBackspace && c != kEnter) return false;
    if (c == kBackspace) {
        rub_out(n, in);
        return false;
    }
    if (c == kEnter) {
        out_str(n, "\r\n");
        return true;
    }
    in.buf[in.count++] = static_cast<char>(c);
    out_char(n, c);
    return false;
}

// The last word of a full line moves to the carry-over; the space before it
// stays.  A line that is one word moves whole, unless it came from the
// carry-over itself, which would move it again for ever.
void wrap(MsgSession& n, LineInput& in, bool typed) {
    Draft& d = n.msgs.draft;
    int start = in.count;
    while (start > 0 && in.buf[start - 1] != ' ') --start;
    const int moved = in.count - start;
    if (moved > 0 && (start > 0 || typed)) {
        std::memcpy(d.carry, in.buf + start, static_cast<size_t>(moved));
        d.carry[moved] = '\0';
        d.carry_waiting = true;
        for (int i = 0; i < moved; ++i) out_str(n, "\b \b");
        in.count = start;
    }
    // The full line ends as Enter would end it.
    out_str(n, "\r\n");
}

}  // namespace

void input_line(MsgSession& n, int color, char* buf, int max) {
    Draft& d = n.msgs.draft;
    LineInput in{buf, 0};
    set_color(n, color);
    if (d.carry_waiting) {
        const std::string_view carry = slot_text(d.carry);
        in.count = static_cast<int>(std::min<size_t>(carry.size(), static_cast<size_t>(max)));
        std::memcpy(buf, carry.data(), static_cast<size_t>(in.count));
        set_color(n, text_color(n));
        out_str(n, std::string_view(buf, static_cast<size_t>(in.count)));
        set_color(n, color);
        d.carry_waiting = false;
    }
    bool typed = false;
    bool ended = false;
    while (!ended && in.count < max) {
        wait_input(n);
        if (!n.call.connected) {
            in.count = 0;
            break;
        }
        n.term.mouse_clicked = 0;
        const int c = caller_key(n);
        if (c >= 0) {
            // Cursor keys, clicks and the like (read whole by the key
            // decoder) type nothing.
            if (c > 0xFF) continue;
            typed = true;
            ended = take(n, in, c);
            continue;
        }
        if (!local_key_waiting(n)) continue;
        const int lk = local_get_key(n);
        const int k = lk < 0 ? -1 : sysop_key(n, lk);
        if (k > 0 && k <= 0xFF) {
            typed = true;
            ended = take(n, in, k);
        }
    }
    if (!ended && in.count >= max) wrap(n, in, typed);
    buf[in.count] = '\0';
    set_color(n, 7);
}

int line_editor(MsgSession& n) {
    Draft& d = n.msgs.draft;
    d.line_count = 0;
    for (TextLine& l : d.lines) l = TextLine{};
    opening(n);
    bool commands = false;
    while (test_cd(n)) {
        if (commands) {
            commands = false;
        } else if (d.line_count < slots(n)) {
            out_color_str(n, kColorNumber, fmt("%.2d: ", d.line_count + 1));
            char buf[kLineWidth + 1];
            input_line(n, text_color(n), buf, kLineWidth);
            if (!n.call.connected) return 0;
            if (buf[0] != '\0') {
                store_line(d.lines[d.line_count++], buf);
                continue;
            }
        } else {
            out_str(n, "\rLast line in this message\r");
        }
        switch (command_prompt(n)) {
        case Command::save: return 1;
        case Command::abandon: return 0;
        case Command::type: break;
        case Command::commands: commands = true; break;
        }
    }
    return 0;
}

}  // namespace qv
