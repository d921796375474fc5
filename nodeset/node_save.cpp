// Reading and writing the node records, and each node's NODECFG.DAT.
#include <cstdio>
#include <cstring>
#include <string>

#include "formats/text.h"
#include "platform/record_io.h"
#include "nodeset/node_record.h"
#include "nodeset/nodeset.h"
#include "platform/clock.h"

namespace qv {

namespace {

// Moves node records between NODES.DAT and the form, and tells each node its index and common
// directory in its own NODECFG.DAT. A save turns the form's texts into the current record, writes
// that record under a lock of its bytes, then writes NODECFG.DAT from the same record. Reading
// uses the handle kept open in `ns.nodes`, while each write opens the file afresh, denying other
// writers. A locked file is retried without limit; other errors are shown and end the attempt.
constexpr int64_t kRecordSize = sizeof(NodeRecord);
constexpr int64_t kReadLockWindowMs = 10000;
constexpr int64_t kRetryMs = 100;          // between tries while a node holds the file
constexpr int64_t kWriteErrorPauseMs = 2000;
constexpr int64_t kSaveErrorPauseMs = 3000;
constexpr const char* kLockedMessage = "NODES.DAT locked, waiting.....";

bool is_no(int c) { return c == 'N' || c == 'n'; }

std::string printed(const char* fmt, const std::string& text) {
    // Only the first %s is replaced and the text is never used as a format, so a percent sign in a
    // path prints as it is.
    std::string out(fmt);
    const size_t at = out.find("%s");
    return at == std::string::npos ? out : out.replace(at, 2, text);
}

// Writes the NODECFG.DAT at `dos_path` (opened or made), its 82 bytes at its start.
bool write_nodecfg(NodeSet& ns, const std::string& dos_path, const NodeConfig& cfg) {
    plat::File f;
    plat::IoErr e = plat::open_file(f, ns.paths.resolve(dos_path), plat::Access::read_write,
                                    plat::Share::deny_write, plat::Create::if_missing);
    if (e == plat::IoErr::ok) e = write_record_at(f, 0, cfg);
    return e == plat::IoErr::ok;
}

// Tells the node of the current record its number and the common directory.
void save_nodecfg(NodeSet& ns) {
    const std::string node_path(slot_text(ns.rec.node_path));
    if (node_path.empty()) return;  // no startup directory to tell yet
    NodeConfig cfg{};
    // Stored counting from 0, though prompts count from 1: the node shown as 3 gets index 2.
    cfg.node_index = static_cast<int16_t>(ns.index);
    std::string common = ns.common_dir;
    std::string path = node_path + kNodeCfgDat;
    int startup_letter = 0, common_letter = 0;
    // The two letters are seen from different machines: the startup letter is how this machine
    // reaches the node's directory, so it goes into the path opened here; the common letter is how
    // the node reaches the common directory, so it goes into the stored text.
    if (ns.lan && ask_redirection(ns, ns.index + 1, ns.rec, &startup_letter, &common_letter)) {
        replace_drive(common, common_letter);
        replace_drive(path, startup_letter);
    }
    set_slot(cfg.common_dir, common);
    if (write_nodecfg(ns, path, cfg)) return;
    con_print(ns.f, printed("\r\nError opening %s, aborting save.", path));
    pause_ms(ns.f, kSaveErrorPauseMs);
}

}  // namespace

void show_error(NodeSet& ns, std::string_view name, plat::IoErr e) {
    con_print(ns.f, std::string(name) + ": " + plat::io_error_text(e) + "\r\n");
}

void read_current(NodeSet& ns) {
    const int64_t off = record_offset<NodeRecord>(ns.index);
    // After 10 seconds without the lock the read goes ahead anyway, so only a lock really obtained
    // is released below.
    const bool locked = plat::lock_region_retry(ns.nodes, off, kRecordSize, kReadLockWindowMs) == plat::IoErr::ok;
    // Blanked first so that a failed read cannot leave the previously shown node's fields under
    // this index.
    ns.rec = NodeRecord{};
    (void)read_record_at(ns.nodes, off, ns.rec);
    if (locked) (void)ns.nodes.unlock_region(off, kRecordSize);
}

namespace {

// A refusal: shown once, then the next try after a pause.
void wait_refused(NodeSet& ns, std::string_view who, plat::IoErr e, bool& told) {
    // `told` belongs to the caller's retry loop, which gives one message per operation however
    // many tries follow.
    if (!told) {
        show_error(ns, who, e);
        show_message(ns.f, kLockedMessage);
        told = true;
    }
    pause_ms(ns.f, kRetryMs);
}

// A failure that no waiting mends.
bool write_failed(NodeSet& ns, std::string_view who, plat::IoErr e) {
    show_error(ns, who, e);
    pause_ms(ns.f, kWriteErrorPauseMs);
    return false;
}

plat::IoErr open_writer(NodeSet& ns, plat::File& out) {
    return plat::open_file(out, ns.nodes_path, plat::Access::read_write, plat::Share::deny_write);
}

}  // namespace

// On true the caller owns `out`, and other writers stay shut out until it is closed; rebuild_nodes
// relies on this while it replaces the table.
bool open_for_write(NodeSet& ns, plat::File& out, std::string_view who) {
    bool told = false;
    for (;;) {
        const plat::IoErr e = open_writer(ns, out);
        if (e == plat::IoErr::ok) return true;
        if (e != plat::IoErr::locked) return write_failed(ns, who, e);
        wait_refused(ns, who, e, told);
    }
}

bool write_record(NodeSet& ns, int index, const NodeRecord& rec, std::string_view who, bool keep_online_user) {
    const int64_t off = record_offset<NodeRecord>(index);
    bool told = false;
    for (;;) {
        plat::File f;
        plat::IoErr e = open_writer(ns, f);
        if (e == plat::IoErr::ok) e = f.try_lock_region(off, kRecordSize);
        // Either the open or the region lock can report this, and both are retried from a fresh
        // open.
        if (e == plat::IoErr::locked) {
            // Closed before the pause, since an open handle would deny writing to the nodes for
            // the whole wait.
            f.close();
            wait_refused(ns, who, e, told);
            continue;
        }
        if (e != plat::IoErr::ok) return write_failed(ns, who, e);
        // The online user is merged into a copy, so the caller's record keeps its own value.
        NodeRecord out = rec;
        NodeRecord stored{};
        // The online user is the node's: what it wrote since the record was read stays.
        if (keep_online_user && read_bytes_at(f, off, &stored, sizeof stored) > 0)
            std::memcpy(out.online_user, stored.online_user, sizeof out.online_user);
        e = write_record_at(f, off, out);
        (void)f.unlock_region(off, kRecordSize);
        return e == plat::IoErr::ok || write_failed(ns, who, e);
    }
}

void save_record(NodeSet& ns) {
    // Must come first: both writes below take their data from `ns.rec`, including the node path
    // that locates NODECFG.DAT.
    texts_to_record(ns.texts, ns.rec);
    (void)write_record(ns, ns.index, ns.rec, " at 1", true);
    save_nodecfg(ns);
}

// False means the paths stand as they are. `common_letter` may be null, as when renumbering, and
// then only the startup drive is asked for.
bool ask_redirection(NodeSet& ns, int node_number, const NodeRecord& rec, int* startup_letter,
                     int* common_letter) {
    FormConsole& f = ns.f;
    clear_screen(f);
    char head[48];
    std::snprintf(head, sizeof head, "\r\nSaving Node# %d record\r\n", node_number);
    con_print(f, head);
    con_print(f, printed("\r\nCommon path : %s", ns.common_dir));
    con_print(f, printed("\r\nStartup path: %s", std::string(slot_text(rec.node_path))));
    con_print(f, printed("\r\nNode notes  : %s\r\n", std::string(slot_text(rec.notes))));
    con_print(f, "\r\nDoes this save require drive redirection (y/n)? ");
    // Only N declines; any other key goes on to the drive questions.
    if (is_no(get_char(f, true))) return false;
    do {
        con_print(f, "\r\n\nEnter drive letter of this node's startup directory as it appears\r\n"
                     "to current machine: ");
        *startup_letter = get_char(f, true);
        if (common_letter) {
            con_print(f, "\r\n\nEnter drive letter of the common directory as it appears to this node's \r\n"
                         "machine: ");
            *common_letter = get_char(f, true);
            con_print(f, "\r\nAre these correct (y/n)? ");
        } else {
            con_print(f, "\r\nCorrect (y/n)? ");
        }
    } while (!is_yes(get_char(f, false)));
    return true;
}

}  // namespace qv
