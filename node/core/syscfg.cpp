// SYSTEM.CFG.  The node keeps its image of the record for the whole run; the
// SysOp may change the file with the editor meanwhile, so a save writes back
// only what the node itself changed (the running totals, the last caller, the
// first load time) over the file as it is now.
#include "node/core/syscfg.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "node/comm/console.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/comm/log.h"
#include "node/core/node.h"
#include "platform/clock.h"
#include "platform/file.h"

namespace qv {

namespace {

constexpr const char* kSysCfg = "SYSTEM.CFG";
constexpr int64_t kSaveWindowMs = 10000;
constexpr int64_t kErrorPauseMs = 2000;

// The file's count plus what this node counted since it last read or wrote
// the file.  (Values, not references: the record's fields are unaligned.)
template <typename T>
T with_delta(T file, T mine, T base) {
    const int64_t v = static_cast<int64_t>(file) + (static_cast<int64_t>(mine) - base);
    return static_cast<T>(std::clamp<int64_t>(v, 0, std::numeric_limits<T>::max()));
}

void merge_into(SystemConfig& file, const SystemConfig& mine, const SystemConfig& base) {
    file.total_calls = with_delta(file.total_calls, mine.total_calls, base.total_calls);
    file.total_users = with_delta(file.total_users, mine.total_users, base.total_users);
    file.total_down_k = with_delta(file.total_down_k, mine.total_down_k, base.total_down_k);
    file.total_up_bytes = with_delta(file.total_up_bytes, mine.total_up_bytes, base.total_up_bytes);
    file.total_downloads = with_delta(file.total_downloads, mine.total_downloads, base.total_downloads);
    file.total_uploads = with_delta(file.total_uploads, mine.total_uploads, base.total_uploads);
    std::memcpy(file.last_caller, mine.last_caller, sizeof file.last_caller);
    if (file.first_load_time == 0) file.first_load_time = mine.first_load_time;
}

// The node's memory follows the totals as stored, so the next save's
// differences start from them.
void take_totals(SystemConfig& mine, const SystemConfig& file) {
    mine.total_calls = file.total_calls;
    mine.total_users = file.total_users;
    mine.total_down_k = file.total_down_k;
    mine.total_up_bytes = file.total_up_bytes;
    mine.total_downloads = file.total_downloads;
    mine.total_uploads = file.total_uploads;
}

[[noreturn]] void syscfg_fatal(Node& n) {
    local_cls(n);
    errlog(n, 4, kSysCfg);
    release_port_vector(n);
    node_exit(n, 1);
}

}  // namespace

void load_syscfg(Node& n) {
    plat::File f;
    if (plat::open_file(f, n.paths.resolve(kSysCfg), plat::Access::read, plat::Share::deny_none) !=
        plat::IoErr::ok) {
        local_cls(n);
        local_print(n, 1, 1, "ERROR opening SYSTEM.CFG file");
        wait_ms(n, kErrorPauseMs);
        errlog(n, 4, kSysCfg);
        node_exit(n, 1);
    }
    // A file shorter than the record leaves the missing tail zero.
    n.cfg = SystemConfig{};
    (void)f.read_zero_fill(&n.cfg, sizeof n.cfg);
    f.close();
    n.cfg_file = n.cfg;
    std::memcpy(n.cfg.startup_dir, n.cfg.main_board.startup_path, sizeof n.cfg.startup_dir);
    n.scanner_cmd = std::string(slot_text(n.cfg.main_board.virus_scanner));
    if (n.cfg.first_load_time == 0) n.cfg.first_load_time = plat::clock().now();
}

void save_syscfg(Node& n) {
    plat::File f;
    const plat::IoErr e = plat::open_file_retry(f, n.paths.resolve(kSysCfg), plat::Access::read_write,
                                                plat::Share::deny_write, plat::Create::no, kSaveWindowMs);
    if (e == plat::IoErr::not_found || e == plat::IoErr::too_many_open || e == plat::IoErr::exists)
        return;  // the totals stay in memory for the next save
    if (e == plat::IoErr::denied || e == plat::IoErr::read_only) {
        errlog(n, 5, kSysCfg);
        return;
    }
    if (e != plat::IoErr::ok) syscfg_fatal(n);
    SystemConfig file{};
    if (f.read_zero_fill(&file, sizeof file) < 0) {
        errlog(n, 5, kSysCfg);
        return;
    }
    merge_into(file, n.cfg, n.cfg_file);
    if (f.seek(0) != plat::IoErr::ok || f.write(&file, sizeof file) != plat::IoErr::ok) {
        errlog(n, 5, kSysCfg);
        return;
    }
    take_totals(n.cfg, file);
    n.cfg_file = file;
}

}  // namespace qv
