// Starting and stopping one node: through systemd when its unit there runs
// this node's directory, else by qvctl itself (the start script in a session
// of its own, headless, its output in run.out).
#pragma once
#include <string>

#include "qvctl/node_table.h"

namespace qv::ctl {

struct Control {
    const NodeTable& table;
    bool use_systemd = true;  // --no-systemd: never
    int start_wait_ms = 10000;
    int stop_wait_ms = 30000;
};

// Each prints what it did; true when the node ended up as asked.
bool start_node(const Control& c, const NodeEntry& e);
bool stop_node(const Control& c, const NodeEntry& e);
bool restart_node(const Control& c, const NodeEntry& e);

// "running", "starting" (the start script runs, the node program not yet or
// not now) or "stopped"; `pid` is the script's or the program's, or -1;
// `manager` is "systemd", "qvctl" or "" (started by hand).
struct NodeState {
    std::string state;
    long pid = -1;
    std::string manager;
};
NodeState node_state(const Control& c, const NodeEntry& e);

}  // namespace qv::ctl
