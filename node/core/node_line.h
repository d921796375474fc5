// The line behind the node's serial port.  HOST.CFG's com<N> (N the 1-based
// port: SYSTEM.CFG's comm_port + 1, or the node record's port_number) names
// it: telnet:// or tcp:// for the virtual modem, which the node starts when
// none runs, or the path of a tty with a real modem on it.
#pragma once

namespace qv {

struct Node;

// Gives the serial driver its way to the line: open_port opens the line of
// the port it chose.  A driver that has a device or a provider already (a
// test's line) keeps it.  A line that cannot be opened ends the node with
// ERRORLEVEL 0 and an ERROR.LOG entry that says why.
void provide_line(Node& n);

// Before open_port: a comm_port outside COM1-COM4 (with no port in the node
// record) is written to ERROR.LOG; open_port then refuses it on the screen.
void check_port_number(Node& n);

// Between calls: a line whose device went away (its modem program ended) is
// opened again, which starts a fresh modem.  True when it was reopened.
bool reopen_gone_line(Node& n);

}  // namespace qv
