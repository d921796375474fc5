// Reading messages: the area choice, the Read question with reading forward,
// reverse and new, the search for visible messages, the per-message prompt
// and the start question.  The Specific search, marked reading and the
// thread walk have files of their own.
#include <array>
#include <climits>
#include <cstdio>
#include <string>

#include "formats/text.h"
#include "node/comm/display.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/msgs/msg_session.h"
#include "node/msgs/entering.h"
#include "node/msgs/message_base.h"
#include "node/msgs/msg_access.h"
#include "node/msgs/msg_input.h"
#include "node/msgs/msg_text.h"
#include "node/msgs/reading.h"

namespace qv {

namespace {

// Lets the caller choose an area and read its messages forward, in reverse or from the first new
// one. A reading alternates two steps: find_visible moves to a message the caller may see and
// shows it, then reading_prompt acts on his key, until one of them returns false. They share
// n.msgs: cur_msg is the position, entry the message last read, and show_deleted must be set
// before a reading starts because the visibility test depends on it. The functions outside the
// unnamed namespace also serve other reading modes.
constexpr int kHelpRead = 6;         // READH
constexpr int kHelpReadPrompt = 10;  // READPH
constexpr int kAreaDigits = 3;
constexpr int kStartDigits = 7;
constexpr int64_t kNoMessagesPauseMs = 1000;

// The button rows of the mouse forms of the prompts.
constexpr std::array<ClickColumns, 9> kMessageButtons = {
    {{1, 9}, {11, 18}, {20, 28}, {30, 37}, {39, 46}, {48, 51}, {52, 55}, {57, 63}, {65, 75}}};
// Letters and column ranges pair by position, and the ranges must match the text read_prompt
// sends: the sixth range, 48 to 51, is '-' and the seventh, 52 to 55, is '+', the two halves of
// the thread button.
constexpr std::string_view kMessageLetters = "ANRHQ-+DF";
constexpr std::array<ClickColumns, 7> kReadButtons = {
    {{7, 13}, {15, 25}, {27, 37}, {39, 50}, {52, 61}, {63, 70}, {72, 79}}};
// Same pairing for the Read question in read_messages: "Read: " fills columns 1 to 6, so [ New ]
// lies at 7 to 13. Changing that text means changing these columns.
constexpr std::string_view kReadLetters = "NFRSMHQ";

std::string title(const MsgSession& n) { return std::string(area_title(current_area(n))); }

// Checks no bounds; both callers test the area's end first, which keeps cur_msg within 0 to
// msg_count - 1.
void step(MsgSession& n, int direction) { n.msgs.cur_msg += direction == kForward ? 1 : -1; }

// ---- reading forward, reverse and new --------------------------------------

// The prompt at a message of a reading; false ends the reading, true goes on
// from the current message (shown again when it is still visible).
bool reading_prompt(MsgSession& n, int direction) {
    MessageBase& mb = n.msgs;
    for (;;) {
        if (!test_cd(n)) return false;
        // In a reverse reading the end is message 0, so the notice below appears there too.
        const bool at_end = at_area_end(n, direction);
        if (at_end) {
            set_color(n, board_color(n, color_marks));
            out_str(n, fmt("Last message in this %s.\r\n",
                           std::string(slot_text(n.cfg.msgarea_term)).c_str()));
        }
        read_prompt(n);
        const int k = message_key(n);
        switch (k) {
        case kKeyLost:
        case 'Q': return false;
        case 'N':
        case kEnter:
            // There is nothing to step to, so Next ends the reading here.
            if (at_end) return false;
            step(n, direction);
            return true;
        case 'A': show_again(n); break;
        case 'H': help_again(n); break;
        case '+':
        case '-':
            // Without a thread link the key only brings the current message up again, as true
            // sends read_from back to find_visible.
            if (mb.has_thread) thread_walk(n, k);
            return true;
        default:
            // Also gets the 0 of a click outside the buttons. If the action left the message
            // hidden from the caller, find_visible passes on to the next one in the reading's
            // direction.
            act_on_message(n, k);
            return true;
        }
    }
}

void read_from(MsgSession& n, int direction, int start) {
    n.msgs.cur_msg = start;
    while (test_cd(n)) {
        if (!find_visible(n, direction, true)) return;
        if (!reading_prompt(n, direction)) return;
    }
}

void read_direction(MsgSession& n, int direction) {
    // A negative start means a refused number or a lost caller, and the reading is dropped without
    // a notice.
    const int start = start_question(n, direction, "read");
    if (start >= 0) read_from(n, direction, start);
}

// The area chosen: its 0-based number, kAreaQuit, or kAreaNone to ask again.
constexpr long kAreaQuit = LONG_MIN;
// Both marks lie far below anything typed: three characters give at least "-99", which becomes
// -100.
constexpr long kAreaNone = LONG_MIN + 1;

long area_choice(MsgSession& n) {
    if (n.call.mouse_mode) {
        showa(n, scr_screens, "M_MSGS");
        const int item = list_click(n, ClickList::msg_areas);
        if (item == kClickQuit) return kAreaQuit;
        return item >= 0 && item < kClickItems ? item : kAreaNone;
    }
    showa(n, scr_screens, "MSGS");
    out_color_str(n, n.call.prompt_color, "\r\nNew message area #, (Enter)=none? ");
    char buf[kAreaDigits + 1];
    get_line_color(n, n.call.input_color, buf, kAreaDigits);
    if (buf[0] == '\0' || upper(buf[0]) == 'Q') return kAreaQuit;
    // "12" becomes area 11. "0" or text without a number becomes -1, which choose_area refuses as
    // out of range.
    return leading_number(buf) - 1;
}

}  // namespace

// ---- shared by the reading modes ------------------------------------------------

void no_messages(MsgSession& n) {
    error_text(n, "\r\nThere are no messages in this area.");
    wait_ms(n, kNoMessagesPauseMs);
}

int message_key(MsgSession& n) { return prompt_key(n, kMessageButtons, kMessageLetters); }

bool at_area_end(const MsgSession& n, int direction) {
    const MessageBase& mb = n.msgs;
    // With 5 messages a forward reading ends at cur_msg 4. In an empty area both directions are at
    // their end.
    return direction == kForward ? mb.cur_msg >= mb.msg_count - 1 : mb.cur_msg <= 0;
}

void show_again(MsgSession& n) { show_message(n, true); }

void help_again(MsgSession& n) {
    show_help(n, kHelpReadPrompt);
    show_again(n);
}

// ---- the message menu's commands --------------------------------------------

void choose_area(MsgSession& n) {
    MessageBase& mb = n.msgs;
    while (test_cd(n)) {
        const long area = area_choice(n);
        if (area == kAreaQuit) return;
        if (area == kAreaNone) continue;
        // The size is cast to a signed type so that a negative area compares as negative. This
        // test must stay ahead of the security test, which indexes areas with the number.
        if (area < 0 || area >= static_cast<long>(mb.areas.size())) {
            error_text(n, "\r\nInput out of range!");
            continue;
        }
        if (n.call.user.security_level < mb.areas[area].min_security) {
            error_text(n, "\r\nYou do not have access to that area!\r\n");
            continue;
        }
        select_area(n, static_cast<int>(area));
        return;
    }
}

void read_messages(MsgSession& n) {
    MessageBase& mb = n.msgs;
    if (mb.msg_count == 0) {
        no_messages(n);
        return;
    }
    // high_read counts from 0: a result of 4 is shown as #5, and read_new then starts at cur_msg
    // 5, the sixth message.
    out_color_str(n, n.call.prompt_color,
                  fmt("\r\n\n%u messages. Highest message read #%u.", static_cast<unsigned>(mb.msg_count),
                      static_cast<unsigned>(high_read(n, mb.cur_area) + 1)));
    while (test_cd(n)) {
        out_color_str(n, n.call.prompt_color,
                      n.call.mouse_mode
                          ? "\r\nRead: [ New ] [ Forward ] [ Reverse ] [ Specific ] [ Marked ] [ Help ] [ Quit ]"
                          : "\r\nRead: (F)orward (R)everse (S)pecific (M)arked (H)elp (N)ew (Enter)=quit? ");
        dumpRbuf(n);
        switch (echoed_key(n, kReadButtons, kReadLetters)) {
        case kKeyLost:
        case kEnter:
        case 'Q': return;
        case 'F': read_direction(n, kForward); break;
        case 'R': read_direction(n, kReverse); break;
        case 'N': read_new(n); break;
        case 'S': specific_search(n); break;
        case 'H': show_help(n, kHelpRead); break;
        case 'M':
            if (!mb.marked.empty())
                read_marked(n);
            else
                error_text(n, "\r\nNo messages marked for reading.");
            break;
        // A click outside the buttons or an unknown key just asks the question again.
        default: break;
        }
    }
}

void read_new(MsgSession& n) {
    MessageBase& mb = n.msgs;
    const int next = high_read(n, mb.cur_area) + 1;
    // Covers an empty area as well as one read to its end: with 5 messages and high_read at 4,
    // next is 5 and nothing is left.
    if (next >= mb.msg_count) {
        error_text(n, fmt("\r\nNo new messages in %s.", title(n).c_str()));
        return;
    }
    // Clears a Y left from an earlier reading; otherwise an area SysOp would see deleted messages
    // here without being asked.
    mb.show_deleted = false;
    read_from(n, kForward, next);
}

// ---- the display and the prompt ---------------------------------------------------

bool find_visible(MsgSession& n, int direction, bool full) {
    MessageBase& mb = n.msgs;
    // Catches an empty area, where no start is valid, before read_entry is called.
    if (mb.cur_msg < 0 || mb.cur_msg >= mb.msg_count) return false;
    for (;;) {
        if (!test_cd(n) || !read_entry(n, mb.cur_msg)) return false;
        // Comes before the visibility test, so messages passed over as hidden are noted just like
        // those shown.
        note_read(n, mb.cur_area, mb.cur_msg);
        if (message_visible(n, mb.entry)) {
            show_message(n, full);
            return true;
        }
        // When nothing visible is left, cur_msg stays on the last message examined and entry holds
        // that hidden message.
        if (at_area_end(n, direction)) return false;
        step(n, direction);
    }
}

void read_prompt(MsgSession& n) {
    const MessageBase& mb = n.msgs;
    const MessageIndexEntry& e = mb.entry;
    const bool prev = e.thread_prev != 0, next = e.thread_next != 0;
    std::string s;
    if (n.call.mouse_mode) {
        s = "[ Again ] [ Next ] ";
        // Ten spaces, as wide as "[ Reply ] ", keep [ Help ] at column 30 where kMessageButtons
        // expects it. The eight spaces for a missing thread button do the same for [ Del ].
        s += may_reply(n) ? "[ Reply ] " : "          ";
        s += "[ Help ] [ Quit ] ";
        if (!mb.marked_reading)
            s += prev && next ? "[ -  + ]" : prev ? "[ -    ]" : next ? "[    + ]" : "        ";
        if (may_delete(n)) s += " [ Del ] [ Forward ] ";
    } else {
        s = "(A)gain (N)ext (H)elp ";
        if (may_reply(n)) s += "(R)eply ";
        if (may_delete(n)) s += "(D)elete (F)orward ";
        if (!mb.marked_reading)
            s += prev && next ? "(-,+)Thread " : prev ? "(-)Thread " : next ? "(+)Thread " : "";
        s += "(Q)uit? ";
    }
    set_color(n, board_color(n, color_read_prompt));
    out_str(n, s);
}

int start_question(MsgSession& n, int direction, const char* word) {
    MessageBase& mb = n.msgs;
    // Reset for each reading, so the answer given for an earlier one does not carry over; only the
    // area's SysOp is asked again.
    mb.show_deleted = false;
    if (area_sysop(n)) {
        out_color_str(n, n.call.prompt_color, "\r\nDisplay deleted messages");
        mb.show_deleted = ask_yes(n, n.call.prompt_color) == 'Y';
    }
    const char* key = n.call.mouse_mode ? "Right" : "Enter";
    const auto count = static_cast<unsigned>(mb.msg_count);
    out_color_str(n, n.call.prompt_color,
                  direction == kForward ? fmt("\r\nStart forward %s at msg# 1-%u (%s)=1? ", word, count, key)
                                        : fmt("\r\nStart reverse %s at msg# 1-%u (%s)=%u? ", word, count,
                                              key, count));
    // Zeroed so that a click or a bare Enter in mouse mode leaves an empty string, which takes the
    // default below.
    char buf[kStartDigits + 1] = {};
    set_color(n, n.call.input_color);
    // The number is read with upper-case echo, which ends it without a CR LF.
    const uint8_t upper_was = n.term.line_upper;
    n.term.line_upper = 1;
    if (n.call.mouse_mode) {
        // A click takes the default; a key begins the number.
        const int k = get_key(n);
        if (k == kKeyMouse) {
            read_mouse_report(n);
        } else if (k > 0 && k <= 0xFF && k != kEnter) {
            out_char(n, upper(k));
            // This key is the first of the seven characters allowed, so get_line may add six more
            // behind it.
            buf[0] = static_cast<char>(k);
            get_line(n, buf + 1, kStartDigits - 1);
        }
    } else {
        get_line(n, buf, kStartDigits);
    }
    // Put back before the connection test, so that every way out leaves the terminal's setting as
    // it was found.
    n.term.line_upper = upper_was;
    set_color(n, 7);
    if (!n.call.connected) return -1;
    // With 40 messages the default is 0 forward and 39 in reverse. In an empty area the reverse
    // default is -1, which read_direction takes as no start.
    if (buf[0] == '\0') return direction == kForward ? 0 : mb.msg_count - 1;
    const long v = leading_number(buf);
    // With 40 messages "40" gives 39, while "0", "41" and text without a number give -1.
    return v < 1 || v > mb.msg_count ? -1 : static_cast<int>(v - 1);
}

}  // namespace qv
