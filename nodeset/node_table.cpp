// Adding, clearing, deleting and inserting node records.  Deleting and
// inserting rebuild NODES.DAT (the previous table is kept in NODES.BAK) and
// tell every node whose record moved its new number in its NODECFG.DAT; they
// are refused while a node whose record would move is running.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "formats/text.h"
#include "platform/record_io.h"
#include "nodeset/node_record.h"
#include "nodeset/nodeset.h"

namespace qv {

namespace {

constexpr size_t kNumberTyped = 5;
constexpr int64_t kAddPauseMs = 1000;
constexpr int64_t kInsertErrorPauseMs = 2000;
constexpr int64_t kRebuildErrorPauseMs = 2000;
constexpr int64_t kNothingPauseMs = 3000;
constexpr int64_t kFatalPauseMs = 3000;
constexpr int64_t kRunningPauseMs = 3000;

using Table = std::vector<NodeRecord>;

// The host path beside NODES.DAT of `name`.
std::string beside_nodes(const NodeSet& ns, const char* name) {
    return ns.nodes_path.substr(0, ns.nodes_path.rfind('/') + 1) + name;
}

// Reads the whole table from `f`: at least as many records as the program
// counts (an empty file is one blank record).
bool read_table(NodeSet& ns, plat::File& f, Table& table, std::string& raw) {
    const int64_t size = f.size();
    if (size < 0) return false;
    raw.assign(static_cast<size_t>(size), '\0');
    if (size > 0 && read_bytes_at(f, 0, raw.data(), raw.size()) != size) return false;
    table.assign(std::max<size_t>(raw.size() / sizeof(NodeRecord), static_cast<size_t>(ns.count)), NodeRecord{});
    std::memcpy(table.data(), raw.data(), raw.size() / sizeof(NodeRecord) * sizeof(NodeRecord));
    return true;
}

// Rebuilds NODES.DAT with `change` applied to its table.  The nodes' writes
// wait meanwhile; the previous file goes to NODES.BAK and the new table takes
// its place whole, so that no node ever finds NODES.DAT missing or short.
// False when nothing changed.
bool rebuild_nodes(NodeSet& ns, const std::function<void(Table&)>& change, Table& table) {
    plat::File old;
    if (!open_for_write(ns, old, std::string(" ") + kNodesDat)) return false;
    std::string raw;
    bool ok = read_table(ns, old, table, raw) &&
              plat::replace_file(beside_nodes(ns, kNodesBak), raw.data(), raw.size()) == plat::IoErr::ok;
    if (ok) {
        change(table);
        ok = plat::replace_file(ns.nodes_path, table.data(), table.size() * sizeof(NodeRecord)) ==
             plat::IoErr::ok;
    }
    old.close();
    if (!ok) {
        show_message(ns.f, "Error opening new NODES.DAT file.");
        pause_ms(ns.f, kRebuildErrorPauseMs);
        return false;
    }
    if (plat::open_file(ns.nodes, ns.nodes_path, plat::Access::read, plat::Share::deny_none) != plat::IoErr::ok) {
        show_message(ns.f, "A fatal error has occured.");
        pause_ms(ns.f, kFatalPauseMs);
        nodeset_exit(ns, 0);
    }
    ns.count = std::max<int>(1, static_cast<int>(table.size()));
    return true;
}

// Tells the node of a record that moved from node number `old_number` its new
// index.  A NODECFG.DAT that cannot be opened or made ends the program.
void renumber(NodeSet& ns, const NodeRecord& rec, int old_number, int new_index) {
    const std::string node_path(slot_text(rec.node_path));
    if (node_path.empty()) return;  // no startup directory to tell
    std::string path = node_path + kNodeCfgDat;
    int letter = 0;
    if (ns.lan && ask_redirection(ns, old_number, rec, &letter, nullptr)) replace_drive(path, letter);

    const std::string host = ns.paths.resolve(path);
    plat::File f;
    NodeConfig cfg{};
    plat::IoErr e = plat::open_file(f, host, plat::Access::read_write, plat::Share::deny_write);
    if (e == plat::IoErr::ok) {
        (void)f.read_zero_fill(&cfg, sizeof cfg);
    } else if (e == plat::IoErr::not_found) {
        // A node that had none is told this machine's view of the common directory.
        set_slot(cfg.common_dir, ns.common_dir);
        e = plat::open_file(f, host, plat::Access::read_write, plat::Share::deny_write, plat::Create::if_missing);
    }
    cfg.node_index = static_cast<int16_t>(new_index);
    if (e == plat::IoErr::ok) e = write_record_at(f, 0, cfg);
    if (e == plat::IoErr::ok) return;
    show_message(ns.f, "A fatal error has occured");
    pause_ms(ns.f, kFatalPauseMs);
    nodeset_exit(ns, 1);
}

// The first running node numbered `from` or higher, 0 when none runs: a
// running node holds its sentinel in the common directory locked.
int running_node_from(const NodeSet& ns, int from) {
    for (int k = from; k <= ns.count; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, kNodeSentinelName, k);
        if (plat::lock_file_held(beside_nodes(ns, name))) return k;
    }
    return 0;
}

// A delete or insert moves the records from node `from` on: refused while a
// node among them runs, which would go on recording its callers in the
// record of another node.
bool refused_while_running(NodeSet& ns, int from) {
    const int k = running_node_from(ns, from);
    if (k == 0) return false;
    char text[80];
    std::snprintf(text, sizeof text, "Node %d is running and its record would move. Stop it first.", k);
    show_message(ns.f, text);
    pause_ms(ns.f, kRunningPauseMs);
    return true;
}

// Asks for a node number in the message box; 0 for an empty line.
int ask_number(NodeSet& ns, const std::string& prompt, bool& empty) {
    show_message(ns.f, prompt);
    const std::string line = get_line(ns.f, kNumberTyped);
    empty = line.empty();
    return static_cast<int>(leading_number(line, 10, -1, INT16_MAX));
}

}  // namespace

void add_record(NodeSet& ns) {
    show_message(ns.f, "Adding blank record.");
    pause_ms(ns.f, kAddPauseMs);
    if (!write_record(ns, ns.count, NodeRecord{}, std::string(" ") + kNodesDat, false)) return;
    ++ns.count;
    ns.index = ns.count - 1;
}

void clear_record(NodeSet& ns) {
    show_message(ns.f, "Are you sure you want to clear this node record (y/n)? ");
    if (!is_yes(get_char(ns.f, true))) return;
    (void)write_record(ns, ns.index, NodeRecord{}, std::string(" ") + kNodesDat, false);
}

void delete_record(NodeSet& ns) {
    bool empty = false;
    const int n = ask_number(ns, "Node # to delete ? ", empty);
    if (empty) return;
    if (n < 1 || n > ns.count) {
        show_message(ns.f, "Nothing to do.");
        pause_ms(ns.f, kNothingPauseMs);
        return;
    }
    if (refused_while_running(ns, n)) return;
    const int previous = ns.index;
    if (n - 1 != ns.index) {
        ns.index = n - 1;
        read_current(ns);
        fill_texts(ns);
        draw_node_form(ns);
    }
    show_message(ns.f, "Are you sure you want to delete this Node's record (y/n)? ");
    if (!is_yes(get_char(ns.f, true))) return;

    const size_t gone = static_cast<size_t>(n - 1);
    Table table;
    if (!rebuild_nodes(ns, [gone](Table& t) { if (gone < t.size()) t.erase(t.begin() + static_cast<long>(gone)); },
                       table))
        return;
    for (size_t i = gone; i < table.size(); ++i)
        renumber(ns, table[i], static_cast<int>(i) + 2, static_cast<int>(i));
    ns.index = std::min(previous, ns.count - 1);
}

void insert_record(NodeSet& ns) {
    char prompt[48];
    std::snprintf(prompt, sizeof prompt, "Insert new record before # (1-%d)? ", ns.count);
    bool empty = false;
    const int n = ask_number(ns, prompt, empty);
    if (empty) return;
    if (n < 1 || n > ns.count) {
        show_message(ns.f, "Cannot insert record.");
        pause_ms(ns.f, kInsertErrorPauseMs);
        return;
    }
    if (refused_while_running(ns, n)) return;
    const size_t at = static_cast<size_t>(n - 1);
    Table table;
    if (!rebuild_nodes(ns, [at](Table& t) { t.insert(t.begin() + static_cast<long>(at), NodeRecord{}); }, table))
        return;
    for (size_t i = at + 1; i < table.size(); ++i)
        renumber(ns, table[i], static_cast<int>(i), static_cast<int>(i));
    ns.index = n - 1;
}

}  // namespace qv
