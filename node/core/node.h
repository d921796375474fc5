// Node: one running node program.  The layers' state is built up from the
// terminal (node/comm/comm.h) through the session of the users layer, the
// message and file sessions and the board session; the node adds what only
// its start-up, call cycle and event scheduler keep, and fills in the hooks
// through which the lower layers reach up.  Every routine of a layer takes the
// part of the node its layer sees, so that a test can build a fresh one.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/system_config.h"
#include "node/boards/board_session.h"
#include "node/core/events.h"
#include "platform/file.h"
#include "script/node_api.h"

namespace qv {

struct Node : BoardSession {
    Node();
    ~Node();

    SystemConfig cfg_file{};     // SYSTEM.CFG as this node last read or wrote it
    // Locks held for the whole run on the node number, the startup directory
    // and the work directories, so that a second node cannot share them.
    std::vector<plat::Sentinel> sentinels;
    MaintSchedule events;        // the enabled maintenance events
    // The scripts' way into the node (a NodeScriptHost, node/core/script_host.h),
    // made by the first script run; the interpreter keeps its tables in it.
    std::unique_ptr<script::ScriptHost> script_host;

    // How the node program starts itself afresh (the restart after a
    // maintenance event); tests replace it.
    std::function<void()> restart_fn;
};

}  // namespace qv
