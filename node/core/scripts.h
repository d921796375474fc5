// The node's side of the script language: runs one script for the node
// (login.osl, newuser.osl, mainmenu.osl, goodbye.osl, event scripts).
#pragma once
#include <string_view>

namespace qv {

struct Node;

// Runs the script at `dos_path` with the node's built-ins, to its end or to a
// script error (shown to the caller).  Nothing is shown when no file matches.
// Returns what script::run_script does: 0 when no file matched, 1 when the
// script ran, 2 when it could not be read (an ERROR.LOG entry).  The node
// installs it as the session's run_script hook, through which every layer
// runs scripts (run_node_script, node/users/session.h).
int run_script_on_node(Node& n, std::string_view dos_path);

}  // namespace qv
