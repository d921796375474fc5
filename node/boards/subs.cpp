// SUBS.DAT and the node's current board.  A sub-board's settings block is
// copied over the current one when it is entered and the Main board's saved
// block copied back when the caller leaves; every path, color and limit the
// other parts use follows.  Each node reads and rewrites its own copy of a
// sub-board's SUBSYS.CFG, in NODE<n> below the sub-board's directory, so the
// counters in it are per node.
#include "node/boards/subs.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/record_io.h"
#include "node/boards/menus.h"
#include "node/boards/sub_internal.h"
#include "node/comm/log.h"
#include "node/boards/board_session.h"
#include "node/users/userfile.h"
#include "platform/file.h"

namespace qv {

namespace {

constexpr int kErrOpen = 4;
constexpr int kErrWrite = 5;
constexpr int64_t kOpenWindowMs = 10000;

// "%sNODE%d\SUBSYS.CFG" below a sub-board's directory.
std::string node_config_path(const BoardSession& n, std::string_view board_dir) {
    char tail[32];
    std::snprintf(tail, sizeof tail, "NODE%d\\SUBSYS.CFG", static_cast<int>(n.call.node_num));
    return std::string(board_dir) + tail;
}

// A host directory as the path resolver keeps its current directory.
std::string host_dir(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

bool read_board_config(BoardSession& n, const std::string& dos, BoardConfig& out) {
    const std::string host = n.paths.resolve(dos);
    plat::File f;
    out = BoardConfig{};
    if (host.empty() ||
        plat::open_file(f, host, plat::Access::read, plat::Share::deny_none) != plat::IoErr::ok ||
        !read_record_at(f, 0, out)) {
        errlog(n, kErrOpen, dos);
        return false;
    }
    n.subs.config_path = dos;
    return true;
}

}  // namespace

void load_subs(BoardSession& n) {
    SubBoards& s = n.subs;
    n.call.on_main_board = 1;
    s.main_saved = n.board();
    s.list.clear();
    s.loaded = false;
    const std::string dos = std::string(slot_text(n.board().startup_path)) + "SUBS.DAT";
    plat::File f;
    if (plat::open_file(f, n.paths.resolve(dos), plat::Access::read, plat::Share::deny_none) !=
        plat::IoErr::ok)
        return;
    // A table that cannot be had leaves the system without sub-boards.
    s.loaded = read_records(f, s.list);
}

bool enter_sub_board(BoardSession& n, int number) {
    SubBoards& s = n.subs;
    if (number < 1 || number > static_cast<int>(s.list.size())) return false;
    if (!n.call.on_main_board && !n.call.reload) {
        store_sub_user(n);
        save_board_config(n);
    }
    n.call.cur_subboard = static_cast<int16_t>(number - 1);
    const SubBoardRecord& rec = s.list[static_cast<size_t>(number - 1)];
    BoardConfig cfg{};
    if (!read_board_config(n, node_config_path(n, slot_text(rec.startup_path)), cfg)) return false;
    s.config = cfg;
    // The scanner slot is the Main board's alone (unused in SUBSYS.CFG): the
    // scanner of SYSTEM.CFG stays the one in use on every board.
    BoardSettings& b = n.board();
    char scanner[sizeof b.virus_scanner];
    std::memcpy(scanner, b.virus_scanner, sizeof scanner);
    b = cfg.settings;
    std::memcpy(b.virus_scanner, scanner, sizeof scanner);
    n.term.cur_board_title = std::string(slot_text(cfg.title));
    return load_menus(n);
}

void restore_main_board(BoardSession& n) {
    n.board() = n.subs.main_saved;
    n.call.on_main_board = 1;
    n.term.cur_board_title.clear();
    const std::string dir = n.paths.resolve(slot_text(n.board().startup_path));
    if (!dir.empty() && plat::dir_exists(dir)) n.paths.set_current_dir(host_dir(dir));
    (void)load_menus(n);
}

// The record as it was read at entry, with the call counted and the caller
// named as the last one, written back under a lock of its bytes to the copy
// it came from.
void save_board_config(BoardSession& n) {
    SubBoards& s = n.subs;
    if (s.config_path.empty()) return;  // no sub-board was read
    BoardConfig& c = s.config;
    if (c.calls != UINT32_MAX) ++c.calls;
    std::memcpy(c.last_user, n.call.user.name, sizeof c.last_user);
    const std::string host = n.paths.resolve(s.config_path);
    plat::File f;
    if (host.empty() ||
        plat::open_file_retry(f, host, plat::Access::read_write, plat::Share::deny_none,
                              plat::Create::no, kOpenWindowMs) != plat::IoErr::ok) {
        errlog(n, kErrOpen, s.config_path);
        return;
    }
    const int locked = lock_region(f, 0, sizeof c);
    const bool ok = write_record_at(f, 0, c) == plat::IoErr::ok;
    if (locked) unlock_region(f, 0, sizeof c);
    if (!ok) errlog(n, kErrWrite, s.config_path);
}

void leave_sub_board(BoardSession& n) {
    if (n.call.on_main_board) return;
    store_sub_user(n);
    save_board_config(n);
    restore_main_board(n);
}

}  // namespace qv
