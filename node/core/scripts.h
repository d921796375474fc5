// The node's side of the script language: runs one script for the node
// (login.osl, newuser.osl, mainmenu.osl, goodbye.osl, event scripts).
#pragma once
#include <string_view>

namespace qv {

struct Node;

// Runs the script at `dos_path` with the node's built-ins; the script's
// return value, 0 when it could not be run.
int run_node_script(Node& n, std::string_view dos_path);

}  // namespace qv
