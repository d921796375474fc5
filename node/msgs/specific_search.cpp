// The Specific search of the Read question: the messages whose addressee,
// author or whole subject equals what the caller typed, ignoring case.
#include <string>

#include "formats/text.h"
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

// Columns of the buttons in the mouse form of the Specific question, paired by position with
// kSpecificLetters: "Specific: " takes 10 columns, so "[ To ]" lies in 11 to 16.
constexpr std::array<ClickColumns, 4> kSpecificButtons = {{{11, 16}, {19, 26}, {29, 39}, {42, 49}}};
constexpr std::string_view kSpecificLetters = "TFSQ";

// With none, matches() is false for every entry, so a search made with it shows no message.
enum class Field { none, to, from, subject };

bool matches(const MessageIndexEntry& e, Field field, std::string_view want) {
    switch (field) {
    case Field::to: return same_text(slot_text(e.to), want);
    case Field::from: return same_text(slot_text(e.from), want);
    case Field::subject: return same_text(slot_text(e.subject), want);
    case Field::none: break;
    }
    return false;
}

// The text searched for; false when the search is not made.
bool search_text(MsgSession& n, int key, Field& field, char (&want)[kSubjectLen + 1]) {
    const std::string name(slot_text(n.call.user.name));
    const char* label = n.call.key_label;
    switch (key) {
    case 'T':
    case 'F':
        field = key == 'T' ? Field::to : Field::from;
        out_color_str(n, n.call.prompt_color,
                      fmt(key == 'T' ? "\r\nRead messages To: (%s)=%s? " : "\r\nRead messages From: (%s)=%s? ",
                          label, name.c_str()));
        get_line_color(n, n.call.input_color, want, kToLen);
        // Enter alone takes the default shown in the prompt, the caller's own name. A line dropped
        // during input can leave the text empty too, so the result is the connection's state and
        // not whether there is text.
        if (want[0] == '\0') set_slot(want, name);
        return n.call.connected;
    case 'S':
        field = Field::subject;
        out_color_str(n, n.call.prompt_color, fmt("\r\nRead messages by Subj: (%s)=none? ", label));
        get_line_color(n, n.call.input_color, want, kSubjectLen);
        // A subject has no default: an empty line means that no search is made.
        return want[0] != '\0';
    default:
        field = Field::none;
        return true;
    }
}

enum class Next { message, end };

// The prompt at a message found by the search.
Next search_prompt(MsgSession& n) {
    MessageBase& mb = n.msgs;
    for (;;) {
        if (!test_cd(n)) return Next::end;
        read_prompt(n);
        const int k = message_key(n);
        switch (k) {
        case kKeyLost:
        case 'Q': return Next::end;
        case 'N':
        // On the area's last message there is nothing left to search, so N or Enter ends at once,
        // without the closing "End of specified messages."
        case kEnter: return mb.cur_msg >= mb.msg_count - 1 ? Next::end : Next::message;
        case 'A': show_again(n); break;
        case '+':
        case '-':
            // Without a thread to walk, + and - simply go on to the next match.
            if (!mb.has_thread) return Next::message;
            walk_and_show(n, k);
            break;
        default:
            act_on_message(n, k);
            return Next::message;
        }
    }
}

}  // namespace

void specific_search(MsgSession& n) {
    MessageBase& mb = n.msgs;
    if (mb.msg_count == 0) {
        no_messages(n);
        return;
    }
    out_color_str(n, n.call.prompt_color,
                  n.call.mouse_mode ? "\r\nSpecific: [ To ]  [ From ]  [ Subject ]  [ Quit ]"
                                    : "\r\nSpecific: (T)o,  (F)rom,  (S)ubject, (Enter)=none? ");
    const int k = echoed_key(n, kSpecificButtons, kSpecificLetters);
    // A 0 ends the question only in mouse mode; otherwise it goes on to search_text like any other
    // key.
    if (k == kKeyLost || k == kEnter || k == 'Q' || (k == 0 && n.call.mouse_mode)) return;
    Field field = Field::none;
    char want[kSubjectLen + 1] = {};
    if (!search_text(n, k, field, want)) return;
    // The marks are dropped only now that the search is certain to run; a caller who backs out of
    // either question keeps his list.
    mb.marked.clear();
    mb.show_deleted = false;
    // The position is kept in i and not in cur_msg, so whatever is done at the prompt cannot shift
    // the search. msg_count is read again on each pass.
    for (int i = 0; i < mb.msg_count; ++i) {
        if (!test_cd(n) || !read_entry(n, i)) return;
        mb.cur_msg = i;
        // Noted before the tests below, so messages the search passes over count here as well as
        // those it shows.
        note_read(n, mb.cur_area, i);
        if (!message_visible(n, mb.entry) || !matches(mb.entry, field, want)) continue;
        show_message(n, true);
        if (search_prompt(n) == Next::end) return;
    }
    error_text(n, "\r\nEnd of specified messages.\r\n");
    // Reached only when the search has run through the area; after an early return cur_msg stays
    // at the message where it stopped.
    mb.cur_msg = 0;
}

}  // namespace qv
