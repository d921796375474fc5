// The SysOp's console keys during a call.
#pragma once

namespace qv {

struct Node;

// Handles a local key: returns the key for the caller's input, or kKeyDone
// (node/comm/terminal.h) when it performed a SysOp function.
int sysop_key(Node& n, int key);

// Shuts the node down as the SysOp's F10 does (logs "System down." and ends
// the program with ERRORLEVEL 0).
[[noreturn]] void sysop_shutdown(Node& n);

}  // namespace qv
