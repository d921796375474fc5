// qvcon's session with one node: the node's local screen drawn on this
// terminal as the node sends it (CP437 as Unicode, by the console's own
// renderer), the SysOp's keys sent to the node as the local keyboard's, the
// detach key kept for itself, and the SysOp's shell passed through while it
// runs on this terminal.  The node goes on when the console detaches.
#pragma once
#include <string>

namespace qv::con {

inline constexpr int kDetachKey = 0x1D;  // Ctrl-]
inline constexpr const char* kDetachName = "Ctrl-]";

enum class Ended {
    detached,       // the SysOp pressed the detach key
    node_gone,      // the node closed its console and did not come back
    no_node,        // nobody serves a console there
    terminal_gone,  // this terminal went away
};

struct Outcome {
    Ended how = Ended::no_node;
    int node = 0;     // the node's number, as its hello said
    std::string why;  // for no_node
};

// Attaches to the console socket in `dir` and runs until one of the ends above.
Outcome attach(const std::string& dir);

}  // namespace qv::con
