// Node records: NODECFG.DAT (which node a directory is) and NODES.DAT.
#pragma once
#include "formats/common.h"

namespace qv {

#pragma pack(push, 1)

// NODECFG.DAT: which node this directory is, and where the shared files live.
struct NodeConfig {
    int16_t node_index;      // 0-based record in NODES.DAT
    char    common_dir[80];  // ends in a backslash
};
static_assert(sizeof(NodeConfig) == 82 && offsetof(NodeConfig, common_dir) == 2);

#pragma pack(pop)

}  // namespace qv
