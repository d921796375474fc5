// SYSTEM.CFG: the node's system settings and running totals, loaded once at
// start-up and written back after every call.
#pragma once

namespace qv {

struct Node;

// Loads SYSTEM.CFG from the current directory into n.cfg; does not return
// when the file cannot be opened.
void load_syscfg(Node& n);
// Writes this node's totals and last caller back into SYSTEM.CFG; does not
// return when another program keeps the file locked for 10 seconds.
void save_syscfg(Node& n);

}  // namespace qv
