// What the sub-board files share among themselves.  Private to node/boards.
#pragma once

namespace qv {

struct BoardSession;

// The steps after a sub-board has become current: the caller's SUBUSER.DAT
// record found or created, then (unless reloading) newuser.osl for a first
// visit, the welcome screens, login.osl and the mail and bulletin question.
void sub_board_entry(BoardSession& n, bool reload);

// The two writes of a caller leaving a sub-board: the caller's record in
// SUBUSER.DAT, and this node's SUBSYS.CFG with its counters.
void store_sub_user(BoardSession& n);
void save_board_config(BoardSession& n);

}  // namespace qv
