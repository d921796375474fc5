// A program that talks to the caller (a protocol driver): it gets a
// pseudo-terminal that the node relays to the caller's line while it watches
// carrier, whatever the line is (a serial port, a virtual modem, a test's
// line).  When the caller hangs up the program and all it started are ended.
#pragma once
#include "platform/spawn.h"

namespace qv {

struct Node;

// Starts `spec` on the caller's line and waits for it to end; its exit
// status, plat::kSpawnFailed when it could not be started.  Without a line
// (a call at the local keyboard) its standard handles stay the node's.
int run_on_line(Node& n, plat::SpawnSpec spec);

}  // namespace qv
