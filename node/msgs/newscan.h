// What is new for the caller: the New Scan through the selected areas, the
// selection of those areas, and the mail check for unread messages addressed
// to him (at log-on also in the sub-boards).
#pragma once

namespace qv {

struct Node;

// Message menu command 6.
void new_scan(Node& n);
// Message menu command 13.
void new_scan_config(Node& n);
// Opens the current board's message base, finds the caller's mail, closes it.
void mail_check(Node& n);
// Lists the unread messages to the caller in the areas with new mail and
// offers to read them.
void find_mail(Node& n);
// At log-on on the Main board: a note for every sub-board where mail waits.
void mail_waiting(Node& n);

}  // namespace qv
