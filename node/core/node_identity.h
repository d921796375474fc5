// Which node this is: NODECFG.DAT in the current directory names the node's
// record in NODES.DAT of the common directory (port overrides, minimum speed
// and security, the login message, who is online).  A node also holds locks
// on its number and its own directories for the whole run, so that a second
// node started with the same number or directories stops instead of mixing
// its files with this one's.
#pragma once
#include <string>

namespace qv {

struct Node;

// Reads NODECFG.DAT and this node's NODES.DAT record, claims the node number
// and cleans up the lock files an earlier run of this node left.  Does not
// return on failure (ERRORLEVEL 1).
void load_node(Node& n);

// Claims the startup directory and the work directories (temporary files,
// protocol work files) of SYSTEM.CFG.  Does not return when another running
// node holds one of them (ERRORLEVEL 1).
void claim_node_dirs(Node& n);

// After a logon: 1 when the caller may use this node (minimum security and
// speed; the node's screen NODE<n> is shown and the caller's name recorded in
// NODES.DAT), 0 when MINSEC<n> or MINBD<n> refused the call.
int node_check(Node& n);

// Writes this node's record back to NODES.DAT; a failure is silent.
void save_node(Node& n);

// Host path of the sentinel that stands for node `node_num` in the common
// directory.
std::string node_sentinel_path(Node& n, int node_num);

}  // namespace qv
