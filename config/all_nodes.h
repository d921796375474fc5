// The settings that are the same on every node, written from one node's
// directory to all the others (quorcon --all-nodes): the protocol table
// (XFERS.DAT in each node's protocols directory), the Main board's file
// areas (FILECTRL.DAT in each node's startup path), each sub-board's file
// areas (into the copy each node reads, NODE<n>\ below the sub-board's
// directory, this node's own included) and the utility settings
// of SYSTEM.CFG (utilities and trash directories, upload testing, the virus
// scanner, the default archive format, the upload space).  What is each
// node's own stays: its paths, port, modem strings and running totals.
// The nodes are those of NODES.DAT in the common directory NODECFG.DAT names;
// their DOS paths are resolved with this directory's HOST.CFG.
#pragma once
#include <string>
#include <vector>

#include "config/quorcon.h"
#include "formats/system_config.h"

namespace qv {

// What one node got.
struct NodeWrite {
    int node = 0;              // 1-based
    std::string dir;           // its startup directory (host path)
    std::vector<std::string> written;  // "XFERS.DAT", "FILECTRL.DAT", "SYSTEM.CFG", "C:\GAMES\NODE2\FILECTRL.DAT"
    std::string problem;       // why something could not be written; empty when all was
};

// Lays this node's shared SYSTEM.CFG fields over `target`.
void copy_shared_settings(const SystemConfig& from, SystemConfig& target);

// Writes the shared settings of the current directory's node to every other
// node; `why` says why nothing could be done (no NODECFG.DAT, no NODES.DAT).
bool write_to_every_node(const Quorcon& q, std::vector<NodeWrite>& out, std::string& why);

}  // namespace qv
