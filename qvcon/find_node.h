// Which node's console qvcon attaches to: the directory of node N of a
// system, found as qvctl finds it (NODES.DAT of DIR/common or DIR, each
// record's directory through the common directory's HOST.CFG), or a node's
// directory given as it is.
#pragma once
#include <string>

namespace qv::con {

// The directory of node `number` of the system in `sys_dir`; false with
// `why` when there is no such node or its directory does not resolve.
bool node_dir_of(const std::string& sys_dir, int number, std::string& dir, std::string& why);

}  // namespace qv::con
