// The walk along a thread from + or - at a message: the links are followed
// in one direction (turned round at the thread's end), with a prompt of its
// own, and the message the walk began at is current again afterwards.
#include <string>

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

bool further(const MessageIndexEntry& e, bool forward) {
    return forward ? e.thread_next != 0 : e.thread_prev != 0;
}

void thread_prompt(MsgSession& n, bool forward) {
    const MessageIndexEntry& e = n.msgs.entry;
    std::string s = "(A)gain (H)elp ";
    if (may_reply(n)) s += "(R)eply ";
    if (may_delete(n)) s += "(D)el (F)wd ";
    if (forward && e.thread_prev != 0) s += "(-)Reverse ";
    if (!forward && e.thread_next != 0) s += "(+)Reverse ";
    s += "(Q)uit thread, ";
    set_color(n, board_color(n, color_read_prompt));
    if (further(e, forward)) {
        out_str(n, s + "(Enter)=next? ");
        return;
    }
    out_str(n, s);
    set_color(n, board_color(n, color_marks));
    out_str(n, forward ? "Last message in this thread.\r\n" : "First message in this thread.\r\n");
    set_color(n, board_color(n, color_read_prompt));
    out_str(n, "(Enter)=quit? ");
}

// The prompt at a message of a thread walk; true goes on along the thread.
bool walk_prompt(MsgSession& n, bool& forward) {
    for (;;) {
        if (!test_cd(n)) return false;
        if (n.call.mouse_mode)
            read_prompt(n);
        else
            thread_prompt(n, forward);
        const int k = message_key(n);
        switch (k) {
        case kKeyLost:
        case 'Q': return false;
        case '+':
        case '-': forward = k == '+'; return further(n.msgs.entry, forward);
        case 'A': show_again(n); break;
        case 'H': help_again(n); break;
        default:
            // With no further message in the direction the walk ends: there
            // is no link to follow.
            act_on_message(n, k);
            return further(n.msgs.entry, forward);
        }
    }
}

}  // namespace

void thread_walk(MsgSession& n, int key) {
    MessageBase& mb = n.msgs;
    const int start = mb.cur_msg;
    bool forward = key == '+';
    if (forward && mb.entry.thread_next == 0) forward = false;
    else if (!forward && mb.entry.thread_prev == 0) forward = true;
    mb.track_high = false;
    for (;;) {
        const int next = forward ? mb.entry.thread_next : mb.entry.thread_prev;
        if (next == 0 || !test_cd(n)) break;
        mb.cur_msg = next;
        if (!find_visible(n, forward ? kForward : kReverse, true)) break;
        if (!walk_prompt(n, forward)) break;
    }
    mb.track_high = !mb.marked_reading;
    mb.cur_msg = start;
    read_entry(n, start);
    mb.has_thread = mb.entry.thread_prev != 0 || mb.entry.thread_next != 0;
}

void walk_and_show(MsgSession& n, int key) {
    thread_walk(n, key);
    show_again(n);
}

}  // namespace qv
