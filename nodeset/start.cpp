// Start-up: the file-sharing check, the LAN question, and the common
// directory with its NODES.DAT.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "formats/text.h"
#include "platform/record_io.h"
#include "nodeset/node_record.h"
#include "nodeset/nodeset.h"
#include "platform/paths.h"

namespace qv {

namespace {

// The common directory must fit NODECFG.DAT's slot with its backslash.
constexpr size_t kMaxDirTyped = sizeof(NodeConfig{}.common_dir) - 2;
constexpr int64_t kOpenWindowMs = 10000;
// Held by the node setup program of a common directory for its whole run.
// Host files whose name starts with a dot are hidden from directory searches.
constexpr const char* kRunningSentinel = ".NODESET.RUN";

std::string host_dir_of(const std::string& host_file) { return host_file.substr(0, host_file.rfind('/') + 1); }

// The DOS form of a directory found on the search path, as a drive of
// HOST.CFG holds it, in capitals when those name the same directory; the host
// path itself when no drive holds it.
std::string found_dir(NodeSet& ns, const std::string& host_dir) {
    std::string dos = ns.paths.to_dos(host_dir);
    if (dos.empty()) return host_dir;
    if (dos.back() != '\\') dos += '\\';
    std::string upper = dos;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ns.paths.resolve(upper) == ns.paths.resolve(dos) ? upper : dos;
}

// "Enter path to common directory" until a line is typed; Q ends the program.
std::string ask_common_dir(NodeSet& ns) {
    FormConsole& f = ns.f;
    con_print(f, "\r\nUnable to locate NODES.DAT");
    std::string line;
    while (line.empty()) {
        con_print(f, "\r\nEnter path to common directory, 'Q' to quit: ");
        line = get_line(f, kMaxDirTyped);
    }
    if ((line[0] == 'Q' || line[0] == 'q') && (line.size() < 2 || line[1] != ':')) {
        con_print(f, "\r\nAborting...");
        nodeset_exit(ns, 1);
    }
    return stored_dir(line, kMaxDirTyped + 1);
}

void create_nodes_dat(NodeSet& ns) {
    plat::File f;
    plat::IoErr e = plat::open_file(f, ns.nodes_path, plat::Access::read_write, plat::Share::deny_write,
                                    plat::Create::exclusive);
    if (e == plat::IoErr::exists) return;  // made meanwhile
    if (e == plat::IoErr::ok) e = write_record_at(f, 0, NodeRecord{});
    if (e == plat::IoErr::ok) return;
    show_error(ns, std::string(" ") + kNodesDat, e);
    nodeset_exit(ns, 1);
}

[[noreturn]] void cannot_open(NodeSet& ns, plat::IoErr e) {
    show_error(ns, std::string(" ") + kNodesDat + ", aborting", e);
    nodeset_exit(ns, 1);
}

}  // namespace

void use_common_dir(NodeSet& ns, const std::string& dir) {
    ns.common_dir = dir;
    ns.nodes_path = ns.paths.resolve(dir + kNodesDat);
    if (!plat::file_exists(ns.nodes_path)) create_nodes_dat(ns);

    bool held_elsewhere = false;
    if (!ns.running.acquire(host_dir_of(ns.nodes_path) + kRunningSentinel, &held_elsewhere) && held_elsewhere)
        cannot_open(ns, plat::IoErr::locked);
    // The nodes keep writing their own records, so the file is taken for
    // writing only while a record is written; here it is only proved writable.
    plat::File probe;
    plat::IoErr e = plat::open_file_retry(probe, ns.nodes_path, plat::Access::read_write,
                                          plat::Share::deny_none, plat::Create::no, kOpenWindowMs);
    if (e != plat::IoErr::ok) cannot_open(ns, e);
    probe.close();
    e = plat::open_file(ns.nodes, ns.nodes_path, plat::Access::read, plat::Share::deny_none);
    if (e != plat::IoErr::ok) cannot_open(ns, e);

    const int64_t records = record_count(ns.nodes, sizeof(NodeRecord));
    ns.count = records < 1 ? 1 : static_cast<int>(std::min<int64_t>(records, INT16_MAX));
    ns.index = 0;
}

void nodeset_start(NodeSet& ns) {
    FormConsole& f = ns.f;
    if (!plat::region_locks_work(ns.paths.current_dir())) {
        con_print(f, "\r\nDOS SHARE not loaded, aborting.");
        nodeset_exit(ns, 1);
    }
    con_print(f, "\r\nAre you running Quorvane on a LAN (y/n)? ");
    ns.lan = is_yes(get_char(f, true));
    f.command_keys = 1;
    clear_screen(f);

    const std::string found = plat::find_on_search_path(ns.paths, kNodesDat);
    std::string dir = found.empty() ? std::string() : found_dir(ns, host_dir_of(found));
    if (dir.empty() || dir.size() > kMaxDirTyped + 1) dir = ask_common_dir(ns);
    use_common_dir(ns, dir);
    f.color_screen = 1;
    set_attr(f, 7, 0);
}

}  // namespace qv
