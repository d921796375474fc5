// NODECFG.DAT, this node's NODES.DAT record, and the sentinels that keep two
// running nodes from sharing a number or a directory.
#include "node/core/node_identity.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "formats/node.h"
#include "platform/record_io.h"
#include "node/comm/console.h"
#include "node/comm/display.h"
#include "node/comm/terminal.h"
#include "node/comm/log.h"
#include "node/core/node.h"
#include "node/core/startup.h"
#include "platform/dirsearch.h"
#include "platform/file.h"

namespace qv {

namespace {

constexpr const char* kNodeCfg = "NODECFG.DAT";
constexpr const char* kNodesDat = "NODES.DAT";
// The sentinel inside each of the node's own directories.  Host files whose
// name starts with a dot are hidden from directory searches, so clearing a
// work directory never touches it.
constexpr const char* kDirSentinel = ".QVNODE.RUN";
constexpr int64_t kSaveWindowMs = 10000;
constexpr int64_t kRefusalPauseMs = 2000;
constexpr int kMaxLockSweeps = 1000;  // lock files removed at start-up, at most

[[noreturn]] void identity_fatal(Node& n, std::string_view text) {
    local_cls(n);
    local_message(n, text);
    node_exit(n, 1);
}

std::string nodes_dat_dos(Node& n) { return n.common_dir() + kNodesDat; }

// Deletes what an earlier run of this node left in the common directory: its
// index-rebuild lock and its message-maintenance locks.  Safe because this
// node's number is claimed: no live node of that number can own them.
void remove_own_locks(Node& n) {
    char name[32];
    std::snprintf(name, sizeof name, "USERN%d.LOK", n.call.node_num);
    (void)plat::remove_file(n.paths.resolve(n.common_dir() + name));
    std::snprintf(name, sizeof name, "OM%.3d???.LOK", n.call.node_num);
    const std::string pattern = n.common_dir() + name;
    for (int sweep = 0; sweep < kMaxLockSweeps; ++sweep) {
        const std::vector<plat::DirEntry> found = plat::find_files(n.paths, pattern);
        if (found.empty()) break;
        if (plat::remove_file(found.front().host_path) != plat::IoErr::ok) break;
    }
}

// Takes the sentinel of `host_path` for the rest of the run.  False only when
// another running node holds it; a sentinel that cannot be made (a directory
// missing or read-only) is not a second node and is let pass.
bool claim(Node& n, const std::string& host_path) {
    if (host_path.empty()) return true;
    plat::Sentinel s;
    bool held_elsewhere = false;
    if (s.acquire(host_path, &held_elsewhere)) {
        n.sentinels.push_back(std::move(s));
        return true;
    }
    return !held_elsewhere;
}

[[noreturn]] void already_in_use(Node& n, const std::string& what) {
    local_message(n, "\r\n" + what);
    errlog(n, 3, what);
    node_exit(n, 1);
}

void claim_dir(Node& n, std::string_view dos_dir, std::string_view label) {
    if (dos_dir.empty()) return;
    if (!claim(n, n.paths.resolve(std::string(dos_dir) + kDirSentinel)))
        already_in_use(n, "Another node is using the " + std::string(label) + " directory " +
                              std::string(dos_dir));
}

}  // namespace

std::string node_sentinel_path(Node& n, int node_num) {
    char name[32];
    std::snprintf(name, sizeof name, kNodeSentinelName, node_num);
    return n.paths.resolve(n.common_dir() + name);
}

void load_node(Node& n) {
    plat::File f;
    if (plat::open_file(f, n.paths.resolve(kNodeCfg), plat::Access::read, plat::Share::deny_none) !=
        plat::IoErr::ok)
        identity_fatal(n, "\r\nUnable to open NODECFG.DAT");
    n.nodecfg = NodeConfig{};
    (void)f.read_zero_fill(&n.nodecfg, sizeof n.nodecfg);
    f.close();
    n.call.node_num = static_cast<int16_t>(n.nodecfg.node_index + 1);

    const std::string nodes = nodes_dat_dos(n);
    if (plat::open_file(f, n.paths.resolve(nodes), plat::Access::read, plat::Share::deny_none) !=
        plat::IoErr::ok)
        identity_fatal(n, "\r\nUnable to open " + nodes);
    // A node whose record is not in the file (a negative index, or one past
    // the last record) has no settings to run with.
    const int64_t index = n.nodecfg.node_index;
    if (index < 0 || index >= record_count(f, sizeof(NodeRecord)) ||
        !read_record_at(f, record_offset<NodeRecord>(index), n.node_rec))
        identity_fatal(n, "\r\nUnable to read node record!");
    f.close();

    n.port.node_port.port_number = n.node_rec.port_number;
    n.port.node_port.port_address = n.node_rec.port_address;
    n.port.node_port.int_vector = n.node_rec.int_vector;
    n.port.node_port.int_enable_mask = n.node_rec.int_enable_mask;
    n.port.node_port.int_disable_mask = n.node_rec.int_disable_mask;

    char what[48];
    std::snprintf(what, sizeof what, "Node %d is already running", n.call.node_num);
    if (!claim(n, node_sentinel_path(n, n.call.node_num))) already_in_use(n, what);
    remove_own_locks(n);
}

void claim_node_dirs(Node& n) {
    claim_dir(n, n.startup_dir(), "startup");
    claim_dir(n, slot_text(n.cfg.temp_dir), "work");
    claim_dir(n, slot_text(n.cfg.protocols_dir), "protocol");
}

int node_check(Node& n) {
    const UserRecord& u = n.call.user;
    char screen[24];
    if (u.security_level < n.node_rec.min_security) {
        std::snprintf(screen, sizeof screen, "MINSEC%d", n.call.node_num);
        showa(n, scr_screens, screen);
        drain_output(n);
        wait_ms(n, kRefusalPauseMs);
        return 0;
    }
    if (n.call.baud >= n.node_rec.min_baud || n.call.local_call) {
        std::snprintf(screen, sizeof screen, "NODE%d", n.call.node_num);
        showa(n, scr_screens, screen);
        std::memcpy(n.node_rec.online_user, u.name, sizeof n.node_rec.online_user);
        save_node(n);
        return 1;
    }
    std::snprintf(screen, sizeof screen, "MINBD%d", n.call.node_num);
    showa(n, scr_screens, screen);
    drain_output(n);
    wait_ms(n, kRefusalPauseMs);
    return 0;
}

// The record is read again under its lock and only the online user is
// changed, so that what the node setup program changed meanwhile is kept.
void save_node(Node& n) {
    plat::File f;
    if (plat::open_file_retry(f, n.paths.resolve(nodes_dat_dos(n)), plat::Access::read_write,
                              plat::Share::deny_write, plat::Create::no, kSaveWindowMs) !=
        plat::IoErr::ok)
        return;
    const int64_t off = record_offset<NodeRecord>(n.nodecfg.node_index);
    const int64_t len = sizeof(NodeRecord);
    if (n.nodecfg.node_index < 0 || record_count(f, sizeof(NodeRecord)) <= n.nodecfg.node_index)
        return;
    const bool locked = plat::lock_region_retry(f, off, len) == plat::IoErr::ok;
    NodeRecord rec{};
    if (read_record_at(f, off, rec)) {
        std::memcpy(rec.online_user, n.node_rec.online_user, sizeof rec.online_user);
        if (write_record_at(f, off, rec) == plat::IoErr::ok) n.node_rec = rec;
    }
    if (locked) (void)f.unlock_region(off, len);
}

}  // namespace qv
