// The locks between the nodes and a message maintenance program: the board's
// MM<bbb>.LOK announces maintenance, this node's OM<nnn><bbb>.LOK that it has
// the board's message base open.
#pragma once

namespace qv {

struct MsgSession;

// True when maintenance runs on the current board; with `show` the caller is
// told.
bool maintenance_active(MsgSession& n, bool show);
// Before the message base is opened: false when maintenance runs or this
// node's lock file cannot be made.
bool lock_message_base(MsgSession& n);
// When the message base is closed, or its opening failed after the lock.
void unlock_message_base(MsgSession& n);

}  // namespace qv
