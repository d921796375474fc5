// What is new for the caller: the New Scan through the selected areas, the
// selection of those areas, and the mail check for unread messages addressed
// to him (at log-on also in the sub-boards).
#pragma once
#include <span>

#include "formats/board.h"

namespace qv {

struct MsgSession;

// Message menu command 6.
void new_scan(MsgSession& n);
// Message menu command 13.
void new_scan_config(MsgSession& n);
// Opens the current board's message base, finds the caller's mail, closes it.
void mail_check(MsgSession& n);
// Lists the unread messages to the caller in the areas with new mail and
// offers to read them.
void find_mail(MsgSession& n);
// At log-on on the Main board: a note for every sub-board of `boards` (the
// loaded SUBS.DAT) where mail waits.
void mail_waiting(MsgSession& n, std::span<const SubBoardRecord> boards);

}  // namespace qv
