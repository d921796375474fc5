// The board menu: the screens of one board, and for the sub-boards the keys
// of the sub-board list (add, delete, clear, insert, scroll).  The Main
// board's settings are written back into SYSTEM.CFG when the menu is left;
// a sub-board's SUBSYS.CFG when another sub-board is chosen, one is added or
// inserted, or the menu is left (and with it the nodes' own copies of it);
// SUBS.DAT when the menu is left.
#include <cstring>
#include <iterator>

#include "config/board.h"
#include "config/convert.h"
#include "config/data_files.h"
#include "config/form.h"
#include "platform/record_io.h"

namespace qv {

namespace {

constexpr const char* kTitle =
    " Current Board:                Board Configuration                              ";
constexpr const char* kSubKeys =
    " PgUp/Dn scroll records.   [F1] Add    [F2] Delete   [F3] Clear   [F4] Insert   ";
constexpr int kBoardCol = 17;

// Rows 3-13 from column 1.
constexpr const char* kLines[] = {
    "(1)...Misc. Board Parameters",
    "(2)...Board Paths",
    "(3)...Menu Definitions",
    "(4)...Message Bases",
    "(5)...File Areas",
    "(6)...Doors",
    "(7)...Colors",
    "",
    "ESC...Return to Config Menu ",
    "",
    "Selection: ",
};
constexpr int kFirstRow = 3;

constexpr int64_t kNoPathPauseMs = 2000;
constexpr int64_t kLimitPauseMs = 2000;
constexpr int64_t kSubsErrorPauseMs = 3000;
constexpr int64_t kSysCfgErrorPauseMs = 2000;
constexpr int kMaxNodeCopies = 255;       // NODE1 ... NODE255 below a sub-board
constexpr int64_t kCopyWindowMs = 10000;  // as long as a node may hold its copy

struct BoardScreen {
    int key;
    void (*open)(BoardEdit&);
};
constexpr BoardScreen kScreens[] = {
    {'1', misc_screen},       {'2', paths_screen}, {'3', menus_screen}, {'4', areas_screen},
    {'5', file_areas_screen}, {'6', doors_screen}, {'7', colors_screen},
};

void draw_board_menu(BoardEdit& b) {
    FormConsole& f = b.q.f;
    set_attr(f, kWhite, kBlack);
    clear_screen(f);
    put_bar_text(f, 1, 1, kTitle);
    put_bar_text(f, kBoardCol, 1, b.main ? std::string("Main") : dec_text(b.current + 1));
    if (!b.main) put_bar_text(f, 1, 25, kSubKeys);
    int row = kFirstRow;
    for (const char* line : kLines) put_text(f, 1, row++, line);
}

// The four lines of a SUBSYS.CFG that cannot be made or written.
void subsys_error(BoardEdit& b, const std::string& path) {
    FormConsole& f = b.q.f;
    set_attr(f, kWhite, kBlack);
    clear_screen(f);
    put_text(f, 1, 1, "Error opening file SUBSYS.CFG");
    put_text(f, 1, 2, "Path specified is " + path);
    put_text(f, 1, 3, "Check that sub startup path is correct or redefine in config.");
    put_text(f, 1, 4, "Any key to continue......");
    wait_any_key(f);
}

// Each node keeps its own copy of SUBSYS.CFG in NODE<n> below the sub-board's
// directory and reads only that one.  The copies that exist get the board's
// name and settings as saved, and keep their own counters; each is written
// under the lock of its bytes that the nodes take when they write it.
void refresh_node_copies(BoardEdit& b, const std::string& dir, const BoardConfig& cfg) {
    for (int node = 1; node <= kMaxNodeCopies; ++node) {
        const std::string path = in_dir(b.q, dir, "NODE" + std::to_string(node) + "\\" + kSubsysCfgName);
        if (!plat::file_exists(path)) continue;
        plat::File f;
        if (plat::open_file_retry(f, path, plat::Access::read_write, plat::Share::deny_none, plat::Create::no,
                                  kCopyWindowMs) != plat::IoErr::ok)
            continue;
        const bool locked = plat::lock_region_retry(f, 0, sizeof cfg, kCopyWindowMs) == plat::IoErr::ok;
        BoardConfig copy{};
        if (f.read_zero_fill(&copy, sizeof copy) >= 0) {
            std::memcpy(copy.title, cfg.title, sizeof copy.title);
            copy.settings = cfg.settings;
            (void)write_record_at(f, 0, copy);
        }
        if (locked) (void)f.unlock_region(0, sizeof cfg);
    }
}

void forget_config(BoardEdit& b) {
    b.cfg = BoardConfig{};
    b.cfg_loaded = false;
}

// --- the sub-board list ---

bool at_limit(BoardEdit& b) {
    if (b.count() < kMaxSubBoards) return false;
    show_message(b.q.f, "There is a limit of 250 subs");
    pause_ms(b.q.f, kLimitPauseMs);
    return true;
}

void add_sub(BoardEdit& b) {
    if (at_limit(b)) return;
    (void)save_board_config(b);
    forget_config(b);
    b.subs.push_back(SubBoardRecord{});
    b.current = b.count() - 1;
}

void delete_sub(BoardEdit& b) {
    if (!confirm(b.q.f, "Are you sure you want to delete this sub-board? (Y/N)")) return;
    b.subs.erase(b.subs.begin() + b.current);
    if (b.subs.empty()) b.subs.push_back(SubBoardRecord{});
    if (b.current >= b.count()) b.current = b.count() - 1;
    forget_config(b);  // the deleted sub-board's settings go unsaved
}

void clear_sub(BoardEdit& b) {
    if (confirm(b.q.f, "Are you sure you want to clear this record? (Y/N) ")) b.sub() = SubBoardRecord{};
}

void insert_sub(BoardEdit& b) {
    if (b.current == b.count() - 1) return add_sub(b);
    if (at_limit(b)) return;
    (void)save_board_config(b);
    forget_config(b);
    b.subs.insert(b.subs.begin() + b.current + 1, SubBoardRecord{});
    ++b.current;
}

void previous_sub(BoardEdit& b) {
    if (save_board_config(b) == 1) b.current = b.current > 0 ? b.current - 1 : b.count() - 1;
}

void next_sub(BoardEdit& b) {
    if (save_board_config(b) == 1) b.current = b.current + 1 < b.count() ? b.current + 1 : 0;
}

struct ListKey {
    int key;
    void (*run)(BoardEdit&);
};
constexpr ListKey kListKeys[] = {
    {fk_f1, add_sub},        {fk_f2, delete_sub}, {fk_f3, clear_sub},
    {fk_f4, insert_sub},     {fk_pgup, previous_sub}, {fk_pgdn, next_sub},
};

// --- loading and leaving ---

void load_board(BoardEdit& b) {
    if (b.main) {
        (void)read_system_config(b.q, b.sys);  // a missing file edits a zero record
        b.sys_base = b.sys;
        return;
    }
    std::vector<SubBoardRecord> loaded;
    (void)load_records(here(b.q, kSubsDatName), loaded);
    if (!loaded.empty()) b.subs = std::move(loaded);
    b.current = 0;
}

void save_board(BoardEdit& b) {
    FormConsole& f = b.q.f;
    if (b.main) {
        if (write_system_config(b.q, b.sys_base, b.sys)) return;
        set_attr(f, kWhite, kBlack);
        clear_screen(f);
        put_text(f, 1, 1, "Error saving SYSTEM.CFG");
        pause_ms(f, kSysCfgErrorPauseMs);
        return;
    }
    (void)save_board_config(b);
    if (save_records(here(b.q, kSubsDatName), b.subs)) return;
    show_message(f, "Error saving SUBS.DAT file!");
    pause_ms(f, kSubsErrorPauseMs);
}

}  // namespace

std::string BoardEdit::title(size_t max) const {
    if (main) return "Main";
    const std::string_view t = slot_text(cfg.title);
    return t.empty() ? dec_text(current + 1) : std::string(t.substr(0, max));
}

void load_board_config(BoardEdit& b) {
    b.cfg_loaded = true;
    const std::string dir(slot_text(b.sub().startup_path));
    if (dir.empty()) return;  // nothing to read yet
    b.cfg = BoardConfig{};
    const std::string path = in_dir(b.q, dir, kSubsysCfgName);
    if (load_record(path, b.cfg)) return;
    // A sub-board without one gets an empty one, written whole when saved.
    plat::File made;
    if (plat::open_file(made, path, plat::Access::read_write, plat::Share::deny_none, plat::Create::if_missing) ==
        plat::IoErr::ok)
        return;
    subsys_error(b, dir);
}

int save_board_config(BoardEdit& b) {
    if (!b.cfg_loaded) {
        b.cfg = BoardConfig{};
        return 1;
    }
    b.cfg_loaded = false;
    const std::string dir(slot_text(b.sub().startup_path));
    if (dir.empty()) {
        FormConsole& f = b.q.f;
        set_attr(f, kWhite, kBlack);
        clear_screen(f);
        put_text(f, 1, 1, "No path defined for this subboard, cannot write data file.");
        pause_ms(f, kNoPathPauseMs);
        b.cfg = BoardConfig{};
        return -2;
    }
    if (!save_record(in_dir(b.q, dir, kSubsysCfgName), b.cfg)) {
        subsys_error(b, dir);
        return -1;
    }
    refresh_node_copies(b, dir, b.cfg);
    b.cfg = BoardConfig{};
    return 1;
}

std::string board_data_dir(BoardEdit& b) { return std::string(slot_text(b.settings().startup_path)); }

void no_board_path(BoardEdit& b, const char* main_text, const char* sub_text) {
    FormConsole& f = b.q.f;
    set_attr(f, kWhite, kBlack);
    clear_screen(f);
    put_text(f, 1, 1, b.main ? main_text : sub_text);
    put_text(f, 1, 2, "Any key to continue...");
    wait_any_key(f);
}

void board_menu(Quorcon& q, bool main) {
    FormConsole& f = q.f;
    BoardEdit b(q, main);
    load_board(b);
    const uint8_t keys_before = f.command_keys;
    if (!main) f.command_keys = 1;
    bool draw = true;
    for (;;) {
        if (draw) draw_board_menu(b);
        const int key = read_key(f);
        draw = key != 0;  // after a DOS shell the screen is back as it was
        if (key == fk_esc) break;
        for (const BoardScreen& s : kScreens) {
            if (s.key != key) continue;
            if (!main && !b.cfg_loaded) load_board_config(b);
            s.open(b);
        }
        if (main) continue;
        for (const ListKey& k : kListKeys)
            if (k.key == key) k.run(b);
    }
    save_board(b);
    f.command_keys = keys_before;
}

}  // namespace qv
