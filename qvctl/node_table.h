// The nodes of a system as qvctl sees them: NODES.DAT of its common
// directory, each record's startup directory (through the HOST.CFG there),
// the caller the record names, and whether the node program runs.
#pragma once
#include <string>
#include <vector>

namespace qv::ctl {

struct NodeEntry {
    int number = 0;       // 1-based: record number + 1
    std::string dos_dir;  // the record's node_path, "C:\NODE1\"
    std::string dir;      // its host directory; empty when it does not resolve
    std::string caller;   // the record's online user (written at logon)
};

struct NodeTable {
    std::string common;  // host directory of NODES.DAT
    std::vector<NodeEntry> nodes;
};

// Finds NODES.DAT in `sys_dir`/common or in `sys_dir` itself and reads its
// records.  False with `why` when there is none or it cannot be read.
bool read_node_table(const std::string& sys_dir, NodeTable& t, std::string& why);

// The node program of node `number` runs: it holds its number's sentinel in
// the common directory (on this machine or another one sharing it).
bool node_program_runs(const NodeTable& t, int number);

}  // namespace qv::ctl
