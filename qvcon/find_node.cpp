/*
 * Looks a node number up in a freshly read node table and hands back its host directory; `dir` is
 * written only on success, so a failed call leaves the caller's value alone.
 */
#include "qvcon/find_node.h"

#include "qvctl/node_table.h"

namespace qv::con {

bool node_dir_of(const std::string& sys_dir, int number, std::string& dir, std::string& why) {
    ctl::NodeTable t;
    if (!ctl::read_node_table(sys_dir, t, why)) return false;
    if (number < 1 || number > static_cast<int>(t.nodes.size())) {
        why = "the system has no node " + std::to_string(number) + " (NODES.DAT has " +
              std::to_string(t.nodes.size()) + ")";
        return false;
    }
    // Entries follow record order, so node 3 is t.nodes[2].
    const ctl::NodeEntry& e = t.nodes[static_cast<size_t>(number) - 1];
    if (e.dir.empty()) {
        why = "node " + std::to_string(number) + "'s directory " + e.dos_dir + " is not there (HOST.CFG of " +
              t.common + " maps its drive)";
        return false;
    }
    dir = e.dir;
    return true;
}

}  // namespace qv::con
