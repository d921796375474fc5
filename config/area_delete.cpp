// Deleting a message area in one step that a crash cannot cut in two: the
// board's maintenance lock keeps the nodes out, MSGCTRL.DEL says what is to
// be done, and each file operation is written into it as done.  A step done
// again finds its file already moved and passes over it, so the deletion is
// finished whatever the moment quorcon stopped.
#include "config/area_delete.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/data_files.h"
#include "config/form.h"
#include "formats/node.h"
#include "formats/text.h"
#include "platform/clock.h"
#include "platform/dirsearch.h"
#include "platform/file.h"
#include "platform/record_io.h"

namespace qv {

namespace {

constexpr int64_t kNodeWaitMs = 30000;  // how long the nodes in the base are waited for
constexpr int64_t kCheckMs = 1000;
constexpr int64_t kNoticePauseMs = 2000;
constexpr int kMaxAreas = 500;

std::string index_name(int area) { return "MSG" + std::to_string(area) + ".IDX"; }

// The nodes' common directory (DOS), from NODECFG.DAT of the node directory
// quorcon runs in; "" outside a node directory.
std::string common_dos_dir(const Quorcon& q) {
    NodeConfig cfg{};
    if (!load_record(here(q, "NODECFG.DAT"), cfg)) return "";
    return std::string(slot_text(cfg.common_dir));
}

int board_number(const BoardEdit& b) { return b.main ? kMainBoardLockNumber : b.current; }

void notice(FormConsole& f, const std::string& text) {
    show_message(f, text);
    pause_ms(f, kNoticePauseMs);
}

// The board's message maintenance lock for the length of a deletion.
class MaintenanceLock {
public:
    explicit MaintenanceLock(BoardEdit& b) : b_(b) {}
    ~MaintenanceLock() {
        if (keep_) lock_.leave(); else lock_.remove();
    }
    // Makes MM<bbb>.LOK and waits until no node has the base open.  `ours`:
    // a deletion cut short is finished, and an MM file that nobody holds is
    // the one it left.  False, with the reason shown, when the nodes cannot
    // be kept out.
    bool take(bool ours);
    // A step that failed halfway keeps the MM file, so that no node opens
    // the base until it is finished.
    void keep() { keep_ = true; }

private:
    bool wait_for_nodes(const std::string& common);
    BoardEdit& b_;
    plat::LockFile lock_;
    bool keep_ = false;
};

bool MaintenanceLock::take(bool ours) {
    const std::string common = common_dos_dir(b_.q);
    // Outside a node directory no common directory is known, and so no node
    // to keep out.
    if (common.empty()) return true;
    char name[32];
    std::snprintf(name, sizeof name, kMaintLockName, board_number(b_));
    const std::string mm = b_.q.paths.resolve(common + name);
    const std::string busy = std::string("Message maintenance is running on this board (") + name +
                             "): try again later.";
    if ((!ours && plat::file_exists(mm)) || lock_.create(mm) != plat::IoErr::ok) {
        notice(b_.q.f, busy);
        return false;
    }
    return wait_for_nodes(b_.q.paths.resolve(common));
}

// The nodes that have the base open hold their OM files; one that nobody
// holds was left by a node that died and goes.
bool MaintenanceLock::wait_for_nodes(const std::string& common) {
    char pattern[32];
    std::snprintf(pattern, sizeof pattern, kOpenLockPattern, board_number(b_));
    plat::Stopwatch sw;
    for (;;) {
        int node = 0;
        for (const plat::DirEntry& e : plat::find_files(common, pattern))
            if (plat::remove_stale_lock_file(e.host_path) == plat::IoErr::locked && node == 0)
                node = std::atoi(e.name.substr(2, 3).c_str());
        if (node == 0) return true;
        char text[96];
        if (sw.ms() >= kNodeWaitMs) {
            std::snprintf(text, sizeof text, "Node %d has this board's messages open: try again when it has left them.",
                          node);
            notice(b_.q.f, text);
            return false;
        }
        std::snprintf(text, sizeof text, "Waiting for node %d to leave this board's messages...", node);
        show_message(b_.q.f, text);
        pause_ms(b_.q.f, kCheckMs);
    }
}

// The steps of a deletion: 0 removes the area's index file, 1 ... k rename
// the k index files after it down by one, the last writes MSGCTRL.DAT.
int step_count(const AreaDeletion& d) { return 1 + (d.old_count - 1 - d.area) + 1; }

// Does step `step`; a file already where the step puts it is passed over.
bool do_step(BoardEdit& b, const std::string& dir, const AreaDeletion& d, int step,
             const std::vector<MessageArea>& after) {
    const int renames = d.old_count - 1 - d.area;
    if (step == 0) {
        const plat::IoErr e = plat::remove_file(in_dir(b.q, dir, index_name(d.area)));
        return e == plat::IoErr::ok || e == plat::IoErr::not_found;
    }
    if (step <= renames) {
        const std::string from = in_dir(b.q, dir, index_name(d.area + step));
        if (!plat::file_exists(from)) return true;
        return plat::move_file(from, in_dir(b.q, dir, index_name(d.area + step - 1))) == plat::IoErr::ok;
    }
    return save_records(in_dir(b.q, dir, kMsgCtrlDatName), after);
}

// Runs the steps from d.done on, each written into MSGCTRL.DEL once done;
// at the end MSGCTRL.DEL goes.
bool run_steps(BoardEdit& b, const std::string& dir, AreaDeletion& d, const std::vector<MessageArea>& after) {
    const std::string journal = in_dir(b.q, dir, kAreaDeletionName);
    plat::File f;
    if (plat::open_file(f, journal, plat::Access::read_write, plat::Share::deny_write) != plat::IoErr::ok)
        return false;
    for (int step = d.done; step < step_count(d); ++step) {
        if (!do_step(b, dir, d, step, after)) return false;
        d.done = step + 1;
        if (write_record_at(f, 0, d) != plat::IoErr::ok) return false;
    }
    f.close();
    return plat::remove_file(journal) == plat::IoErr::ok;
}

void failed(BoardEdit& b) {
    notice(b.q.f, "Error writing the message files: the deletion is finished next time.");
}

// Reads MSGCTRL.DEL; false when it is not one quorcon wrote.
bool read_deletion(const std::string& path, AreaDeletion& d, std::vector<MessageArea>& after) {
    std::string raw;
    if (!plat::read_whole_file(path, raw) || raw.size() < sizeof d) return false;
    std::memcpy(&d, raw.data(), sizeof d);
    const size_t recs = (raw.size() - sizeof d) / sizeof(MessageArea);
    if ((raw.size() - sizeof d) % sizeof(MessageArea) != 0 || d.old_count < 2 || d.old_count > kMaxAreas ||
        d.area < 0 || d.area >= d.old_count || d.done < 0 || d.done > step_count(d) ||
        recs != static_cast<size_t>(d.old_count - 1))
        return false;
    after.resize(recs);
    std::memcpy(after.data(), raw.data() + sizeof d, recs * sizeof(MessageArea));
    return true;
}

}  // namespace

bool delete_message_area(BoardEdit& b, const std::string& dir, int gone, int old_count,
                         const std::vector<MessageArea>& after) {
    MaintenanceLock lock(b);
    if (!lock.take(false)) return false;
    AreaDeletion d{gone, old_count, 0};
    std::string journal(reinterpret_cast<const char*>(&d), sizeof d);
    journal.append(reinterpret_cast<const char*>(after.data()), after.size() * sizeof(MessageArea));
    if (plat::replace_file(in_dir(b.q, dir, kAreaDeletionName), journal.data(), journal.size()) !=
        plat::IoErr::ok) {
        failed(b);
        return false;
    }
    if (run_steps(b, dir, d, after)) return true;
    lock.keep();
    failed(b);
    return false;
}

bool finish_area_deletion(BoardEdit& b, const std::string& dir) {
    const std::string path = in_dir(b.q, dir, kAreaDeletionName);
    if (!plat::file_exists(path)) return true;
    AreaDeletion d{};
    std::vector<MessageArea> after;
    if (!read_deletion(path, d, after)) {
        notice(b.q.f, "MSGCTRL.DEL is damaged: check the message files, then delete it.");
        return false;
    }
    show_message(b.q.f, "Finishing the deletion of message area " + std::to_string(d.area + 1) +
                            ", which was cut short.");
    pause_ms(b.q.f, kNoticePauseMs);
    MaintenanceLock lock(b);
    if (!lock.take(true)) return false;
    if (run_steps(b, dir, d, after)) return true;
    lock.keep();
    failed(b);
    return false;
}

}  // namespace qv
