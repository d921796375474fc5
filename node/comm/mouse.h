// Remote mouse support: the click reports of the caller's terminal and the
// SysOp's local mouse, as the terminal routines read them.
#pragma once

namespace qv {

struct Node;

// Reads the rest of a remote mouse report after its lead-in (11) has been read.
// Returns the button (1 left, 2 right, up to 4), 0 when the report is unreadable.
int read_mouse_report(Node& n);

// True when the SysOp's local mouse was pressed and released since the last look
// (the click is then the mouse's click state).
bool local_mouse_click(Node& n);

}  // namespace qv
