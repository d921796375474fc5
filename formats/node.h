// Node records: NODECFG.DAT (which node a directory is) and NODES.DAT (one
// record per node, in the common directory).
#pragma once
#include "formats/common.h"

namespace qv {

#pragma pack(push, 1)

// NODECFG.DAT: which node this directory is, and where the shared files live.
struct NodeConfig {
    int16_t node_index;      // 0-based record in NODES.DAT; the node number is + 1
    char    common_dir[80];  // ends in a backslash
};
static_assert(sizeof(NodeConfig) == 82);
static_assert(offsetof(NodeConfig, node_index) == 0);
static_assert(offsetof(NodeConfig, common_dir) == 2);

// The sentinel that a running node n holds locked in the common directory
// ("%d" is n): a second node of that number, and the node setup program
// before it moves records, know from it that node n runs.
inline constexpr const char* kNodeSentinelName = ".NODE%d.RUN";

// NODES.DAT: record i belongs to node i + 1.  An all-zero record uses the port
// of SYSTEM.CFG and has no minimum speed or security.
struct NodeRecord {
    int16_t  port_number;          // 1-based serial port; 0 = comm_port of SYSTEM.CFG
    uint16_t port_address;         // I/O base address of the port; 0 = not given
    int16_t  irq;                  // IRQ line of the port, 0-15
    int16_t  int_vector;           // interrupt vector of the port: irq + 8
    uint16_t int_enable_mask;      // 8259 mask enabling the IRQ
    uint16_t int_disable_mask;     // 8259 mask disabling it: 1 << irq
    uint16_t min_baud;             // lowest connect speed accepted; 0 = no minimum
                                   //   (unsigned, so 38400 and 57600 fit the slot)
    uint16_t min_security;         // lowest security level accepted; 0 = no minimum
    char     login_message[81];    // shown to callers at logon here, at most 80 characters
    char     notes[81];            // the SysOp's notes on this node
    char     node_path[80];        // the node's startup directory as its machine sees it
    char     online_user[36];      // the caller now on the node, written at logon
    uint8_t  reserved1[89];        // zero
};
static_assert(sizeof(NodeRecord) == 383);
static_assert(offsetof(NodeRecord, port_number) == 0);
static_assert(offsetof(NodeRecord, port_address) == 2);
static_assert(offsetof(NodeRecord, irq) == 4);
static_assert(offsetof(NodeRecord, int_vector) == 6);
static_assert(offsetof(NodeRecord, int_enable_mask) == 8);
static_assert(offsetof(NodeRecord, int_disable_mask) == 10);
static_assert(offsetof(NodeRecord, min_baud) == 12);
static_assert(offsetof(NodeRecord, min_security) == 14);
static_assert(offsetof(NodeRecord, login_message) == 16);
static_assert(offsetof(NodeRecord, notes) == 97);
static_assert(offsetof(NodeRecord, node_path) == 178);
static_assert(offsetof(NodeRecord, online_user) == 258);
static_assert(offsetof(NodeRecord, reserved1) == 294);

#pragma pack(pop)

}  // namespace qv
