// The node's side of message maintenance: a maintenance program announces
// itself with MM<bbb>.LOK in the common directory and keeps the node out of
// that board's message base; the node announces with OM<nnn><bbb>.LOK that it
// has the base open.  The node's OM file stays locked by it while it exists,
// so a maintenance program can tell a live node from one that died.  An MM
// file is obeyed whenever it is there: maintenance programs from outside the
// system make it without holding any lock, and a base they are rewriting must
// never be written by callers.
#include "node/msgs/maint_locks.h"

#include <cstdio>
#include <string>

#include "formats/message.h"
#include "node/comm/terminal.h"
#include "node/comm/log.h"
#include "node/msgs/msg_session.h"
#include "node/msgs/msg_text.h"
#include "platform/file.h"

namespace qv {

namespace {

// The Main board's number in the lock names.  Sub-boards count from 000 (at
// most 250 of them), so the Main board gets a number of its own instead of
// sharing 000 with the first sub-board.
int board_number(const MsgSession& n) {
    return n.call.on_main_board ? kMainBoardLockNumber : n.call.cur_subboard;
}

std::string mm_name(const MsgSession& n) {
    char name[32];
    std::snprintf(name, sizeof name, kMaintLockName, board_number(n));
    return name;
}

std::string om_name(const MsgSession& n) {
    char name[32];
    std::snprintf(name, sizeof name, kOpenLockName, n.call.node_num, board_number(n));
    return name;
}

std::string common_path(MsgSession& n, const std::string& name) {
    return n.paths.resolve(n.common_dir() + name);
}

}  // namespace

bool maintenance_active(MsgSession& n, bool show) {
    const std::string name = mm_name(n);
    const std::string path = common_path(n, name);
    if (!plat::file_exists(path)) return false;
    if (show) {
        error_text(n, "\r\nMessage maintenance active. Try again later.\r\n");
        any_key(n);
    }
    return true;
}

// The node's OM file is made before the MM file is looked for again: a
// maintenance program makes its MM file before it looks for OM files, so
// of the two that start at once one always sees the other.
bool lock_message_base(MsgSession& n) {
    if (maintenance_active(n, true)) return false;
    if (n.msgs.om_lock.create(common_path(n, om_name(n))) != plat::IoErr::ok) return false;
    if (!maintenance_active(n, true)) return true;
    n.msgs.om_lock.remove();
    return false;
}

// The lock file keeps its own path, so the file removed is the one made for
// the base now closing, whatever board the node has moved to since.
void unlock_message_base(MsgSession& n) { n.msgs.om_lock.remove(); }

}  // namespace qv
