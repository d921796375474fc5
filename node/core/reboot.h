// The restart of the computer that a maintenance event may ask for.  The node
// is one program among many on its host, so it is the node program, not the
// host, that starts again: afresh, in its own place, with the switches it was
// given, as it would have come up after the DOS machine's restart.
#pragma once

namespace qv {

struct Node;

// Hands the local terminal back, lets the port go (the modem keeps the line
// as the event left it) and starts the node program again.  Returns only
// when it could not be started again (an ERROR.LOG entry); the node then
// goes on as it was.
void reboot_node(Node& n);

}  // namespace qv
