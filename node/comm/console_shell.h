// The SysOp's shell on the terminal of a console attached to the node's
// socket (the one whose Alt-J asked for it): the shell gets a
// pseudo-terminal of that console's size, and the node relays between it and
// the console while it keeps serving the line, so that what the caller types
// meanwhile comes into the receive ring as it does while a shell runs on the
// node's own terminal.
#pragma once
#include "platform/spawn.h"

namespace qv {

struct Terminal;

// Runs `spec` on console `id`'s terminal and waits for it; its exit status
// (kSpawnFailed when it could not start).  The shell ends when the console
// goes away or the node is stopped.
int run_on_attached_console(Terminal& n, int id, plat::SpawnSpec spec);

}  // namespace qv
