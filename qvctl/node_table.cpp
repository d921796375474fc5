// Reading the node table of a system.
#include "qvctl/node_table.h"

#include <cstdio>
#include <filesystem>

#include "formats/node.h"
#include "platform/record_io.h"
#include "platform/file.h"
#include "platform/hostcfg.h"
#include "platform/paths.h"

namespace qv::ctl {

namespace {

namespace fs = std::filesystem;

constexpr const char* kNodesDat = "NODES.DAT";
constexpr size_t kMaxNodes = 250;

// The directory of NODES.DAT: DIR/common (the layout qvinit writes) or DIR.
std::string find_common(const std::string& sys_dir) {
    // DIR/common is tried first and wins when both hold the file. The drive map is left at its
    // defaults, since HOST.CFG can only be read once the common directory is known.
    std::error_code ec;
    const std::string abs = fs::absolute(sys_dir, ec).lexically_normal().string();
    for (const std::string& d : {abs + "/common", abs}) {
        const plat::Paths here(plat::HostConfig(), d);
        const std::string nodes = here.resolve(kNodesDat);
        if (!nodes.empty() && plat::file_exists(nodes)) return d;
    }
    return {};
}

// Symbolic links are resolved, and a path that is missing or not a directory gives an empty
// string, which callers take as "not found".
std::string canonical_dir(const std::string& p) {
    std::error_code ec;
    const fs::path c = fs::canonical(p, ec);
    return !ec && fs::is_directory(c, ec) ? c.string() : std::string();
}

}  // namespace

bool read_node_table(const std::string& sys_dir, NodeTable& t, std::string& why) {
    t = NodeTable{};
    t.common = canonical_dir(find_common(sys_dir));
    if (t.common.empty()) {
        why = "no NODES.DAT in " + sys_dir + "/common or " + sys_dir;
        return false;
    }
    // The records' DOS paths resolve through the drives of the common
    // directory's HOST.CFG, as for nodeset there.
    plat::HostConfig host;
    host.load_dir(t.common);
    const plat::Paths paths(host, t.common);
    plat::File f;
    std::vector<NodeRecord> recs;
    if (plat::open_file(f, paths.resolve(kNodesDat), plat::Access::read, plat::Share::deny_none) != plat::IoErr::ok ||
        !read_records(f, recs, kMaxNodes)) {
        why = "cannot read " + t.common + "/" + kNodesDat;
        return false;
    }
    // The number comes from the record's position, so a record whose directory does not resolve
    // still gets an entry, with `dir` empty; dropping it would shift every later node's number.
    for (size_t i = 0; i < recs.size(); ++i) {
        NodeEntry e;
        e.number = static_cast<int>(i) + 1;
        e.dos_dir = std::string(slot_text(recs[i].node_path));
        e.caller = std::string(slot_text(recs[i].online_user));
        if (!e.dos_dir.empty()) e.dir = canonical_dir(paths.resolve(e.dos_dir));
        t.nodes.push_back(std::move(e));
    }
    return true;
}

// Asks about the lock on, for node 3, .NODE3.RUN at each call and keeps no result, so a start can
// poll it until the node program is up.
bool node_program_runs(const NodeTable& t, int number) {
    char name[32];
    std::snprintf(name, sizeof name, ".NODE%d.RUN", number);
    const plat::Paths here(plat::HostConfig(), t.common);
    return plat::lock_file_held(here.resolve(name));
}

}  // namespace qv::ctl
