// Marked reading: the messages of the marked list, in its order and in
// their own areas, each once; the area the caller was in is current again
// afterwards.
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

enum class Marked { next, quit };

Marked marked_prompt(MsgSession& n) {
    for (;;) {
        if (!test_cd(n)) return Marked::quit;
        read_prompt(n);
        const int k = message_key(n);
        switch (k) {
        case kKeyLost:
        case 'Q': return Marked::quit;
        case 'N':
        case kEnter: return Marked::next;
        case 'A': show_again(n); break;
        case 'H': help_again(n); break;
        case '+':
        case '-':
            if (!n.msgs.has_thread) break;
            walk_and_show(n, k);
            return Marked::next;
        default:
            if (act_on_message(n, k)) return Marked::next;
            break;
        }
    }
}

// One entry of the marked list; false ends marked reading.
bool read_one_marked(MsgSession& n, MarkedMsg& m) {
    MessageBase& mb = n.msgs;
    m.done = 1;
    if (m.area != mb.cur_area && !select_area(n, m.area)) return false;
    mb.cur_msg = m.msg;
    if (!find_visible(n, kForward, true)) return false;
    return marked_prompt(n) == Marked::next;
}

}  // namespace

void read_marked(MsgSession& n) {
    MessageBase& mb = n.msgs;
    const int remembered = mb.cur_area;
    mb.show_deleted = false;
    mb.marked_reading = true;
    mb.track_high = false;
    bool to_the_end = true;
    for (size_t i = 0; i < mb.marked.size(); ++i) {
        if (mb.marked[i].done) continue;
        if (!test_cd(n) || !read_one_marked(n, mb.marked[i])) {
            to_the_end = false;
            break;
        }
    }
    if (mb.cur_area != remembered) select_area(n, remembered);
    if (to_the_end) mb.marked.clear();
    mb.marked_reading = false;
    mb.track_high = true;
}

}  // namespace qv
