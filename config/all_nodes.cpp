// One node's shared settings to all.
#include "config/all_nodes.h"

#include <cstring>
#include <filesystem>

#include "config/data_files.h"
#include "formats/board.h"
#include "formats/file_area.h"
#include "formats/node.h"
#include "formats/protocol.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

// Copies this node's shared settings, protocol table and file areas to the other nodes in the
// common directory's node table. The sources are read first; then each node's turn gathers the
// files written and a problem, if there was one, in a NodeWrite, and a failure there does not stop
// the nodes after it. Only a missing SYSTEM.CFG, NODECFG.DAT or node table of its own ends the run
// with false, before anything is written.
constexpr const char* kNodeCfgName = "NODECFG.DAT";
constexpr const char* kNodesDatName = "NODES.DAT";
constexpr uint16_t kUploadBits = 0x7;  // upload_flags bits 0-2: the testing level, delete bad uploads

// Both arrays must have the same length N or the call does not compile, so the whole slot is
// copied without looking for the end of its text.
template <size_t N>
void copy_slot(char (&to)[N], const char (&from)[N]) {
    std::memcpy(to, from, N);
}

// The same directory, however it is spelled.
bool same_dir(const std::string& a, const std::string& b) {
    std::error_code ec1, ec2;
    const fs::path x = fs::weakly_canonical(a, ec1), y = fs::weakly_canonical(b, ec2);
    // A path that cannot be resolved counts as different.
    return !ec1 && !ec2 && x == y;
}

// Writes a whole table into a node's directory; its name on success.
template <class T>
bool write_table(const std::string& path, const std::vector<T>& recs, const char* name, NodeWrite& w) {
    if (save_records(path, recs)) {
        w.written.push_back(name);
        return true;
    }
    // The first failure is kept; later ones do not replace it.
    if (w.problem.empty()) w.problem = std::string("cannot write ") + path;
    return false;
}

// Each sub-board's FILECTRL.DAT (as quorcon saves it, in the sub-board's
// directory) into the node's own copy, NODE<n>\ below it.
void write_sub_board_areas(const Quorcon& q, const std::vector<SubBoardRecord>& subs, NodeWrite& w) {
    for (const SubBoardRecord& sub : subs) {
        const std::string dir(slot_text(sub.startup_path));
        std::vector<FileArea> areas;
        // A sub-board with no startup path, or whose table cannot be loaded, is passed over
        // without noting a problem.
        if (dir.empty() || !load_records(in_dir(q, dir, kFileCtrlDatName), areas)) continue;
        const std::string copy = "NODE" + std::to_string(w.node) + "\\";
        const std::string name = dir + copy + kFileCtrlDatName;
        std::error_code ec;
        // `ec` is not tested: if the directory could not be made, the write below fails and
        // records the problem.
        fs::create_directories(q.paths.resolve(dir + copy), ec);
        write_table(q.paths.resolve(name), areas, name.c_str(), w);
    }
}

}  // namespace

void copy_shared_settings(const SystemConfig& from, SystemConfig& target) {
    copy_slot(target.utils_dir, from.utils_dir);
    copy_slot(target.trashcan_dir, from.trashcan_dir);
    copy_slot(target.default_archive, from.default_archive);
    copy_slot(target.main_board.virus_scanner, from.main_board.virus_scanner);
    // The target's other bits stay: 0x15 with 0x0A from the source gives 0x10 | 0x02 = 0x12.
    target.upload_flags = static_cast<uint16_t>((target.upload_flags & ~kUploadBits) | (from.upload_flags & kUploadBits));
    target.min_upload_space_k = from.min_upload_space_k;
}

bool write_to_every_node(const Quorcon& q, std::vector<NodeWrite>& out, std::string& why) {
    out.clear();
    SystemConfig mine{};
    if (!read_system_config(q, mine)) {
        why = "no SYSTEM.CFG here";
        return false;
    }
    NodeConfig nc{};
    if (!load_record(here(q, kNodeCfgName), nc) || slot_text(nc.common_dir).empty()) {
        why = "no NODECFG.DAT here naming the common directory";
        return false;
    }
    std::vector<NodeRecord> nodes;
    if (!load_records(in_dir(q, slot_text(nc.common_dir), kNodesDatName), nodes) || nodes.empty()) {
        why = "no node records in " + std::string(slot_text(nc.common_dir)) + kNodesDatName;
        return false;
    }
    std::vector<ProtocolRecord> protocols;
    // The flag keeps a table that did not load from being written over the other nodes' tables.
    const bool have_protocols = load_records(in_dir(q, slot_text(mine.protocols_dir), kXfersDatName), protocols);
    std::vector<FileArea> areas;
    const bool have_areas = load_records(in_dir(q, slot_text(mine.main_board.startup_path), kFileCtrlDatName), areas);
    std::vector<SubBoardRecord> subs;
    (void)load_records(here(q, kSubsDatName), subs);
    const std::string self = q.paths.current_dir();
    for (size_t i = 0; i < nodes.size(); ++i) {
        NodeWrite w;
        w.node = static_cast<int>(i) + 1;
        w.dir = q.paths.resolve(slot_text(nodes[i].node_path));
        if (w.dir.empty()) continue;
        // On a sub-board each node reads its own copy of the file areas.
        write_sub_board_areas(q, subs, w);
        // This node is known by its index in the table or by its directory. Its sub-board copies
        // are already written by now, and it is reported only if they gave a result; its own
        // settings need no copying.
        if (static_cast<int>(i) == nc.node_index || same_dir(w.dir, self)) {
            if (!w.written.empty() || !w.problem.empty()) out.push_back(w);
            continue;
        }
        const std::string cfg_path = q.paths.resolve(std::string(slot_text(nodes[i].node_path)) + kSystemCfgName);
        SystemConfig theirs{};
        // The target directories below come from this record, so without it nothing more can be
        // written for the node.
        if (!load_record(cfg_path, theirs)) {
            w.problem = "no SYSTEM.CFG in " + w.dir;
            out.push_back(w);
            continue;
        }
        if (have_protocols)
            write_table(in_dir(q, slot_text(theirs.protocols_dir), kXfersDatName), protocols, kXfersDatName, w);
        if (have_areas)
            write_table(in_dir(q, slot_text(theirs.main_board.startup_path), kFileCtrlDatName), areas, kFileCtrlDatName,
                        w);
        // Only the shared fields are laid over the node's file as it is when written.
        SystemConfig edited = theirs;
        copy_shared_settings(mine, edited);
        if (write_system_config_at(cfg_path, theirs, edited)) w.written.push_back(kSystemCfgName);
        else if (w.problem.empty()) w.problem = "cannot write " + cfg_path;
        out.push_back(w);
    }
    // True means the table was gone through; failures of single nodes are in their `problem`.
    return true;
}

}  // namespace qv
