// Session: the call as the users layer and the layers above it see it: the
// terminal (node/comm/comm.h) and what the logon, the user files, the SysOp's
// keys and the time limits keep besides.  The message, file and board layers
// extend it with their own state.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "formats/node.h"
#include "node/comm/comm.h"
#include "node/users/protocols.h"

namespace qv {

// What the users layer asks of the core.  Core installs it when the node
// starts; an empty hook does nothing.
struct SessionHooks {
    // Runs a script of the board (a DOS path) with the node's built-ins: 0
    // when no file matched, 1 when it ran, 2 when it could not be read.
    std::function<int(std::string_view dos_path)> run_script;
};

struct Session : Terminal {
    NodeRecord   node_rec{};       // this node's record of NODES.DAT
    std::string  main_sysop;       // the Main board's sysop_name at start-up
    std::string  shell;            // the command interpreter (HOST.CFG shell); empty = /bin/sh
    Protocols    protocols;        // XFERS.DAT
    // When the next maintenance event is due; 0 = none.  No call may run into
    // the five minutes before it.
    time32       next_event_time = 0;
    SessionHooks session_hooks;
};

// Runs a script of the board through the core's hook; 0 (no script ran)
// when none is installed.
int run_node_script(Session& n, std::string_view dos_path);

}  // namespace qv
