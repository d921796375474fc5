// Sub-boards: SUBS.DAT, the list of the system's sub-boards; the switch of
// the node's current board to a sub-board's settings (SUBSYS.CFG) and back;
// joining (with the access password and minimum security) and leaving; the
// caller's record in each sub-board (SUBUSER.DAT).
#pragma once
#include <string>
#include <vector>

#include "formats/board.h"

namespace qv {

struct BoardSession;

struct SubBoards {
    bool loaded = false;                 // SUBS.DAT was read
    std::vector<SubBoardRecord> list;    // record i is sub-board i + 1
    BoardSettings main_saved{};          // the Main board's settings at start-up
    BoardConfig config{};                // this node's SUBSYS.CFG of the current sub-board
    std::string config_path;             // the DOS path it was read from
};

// At start-up: the caller is on the Main board, its settings are saved, and
// SUBS.DAT in its startup path is read (missing: no sub-boards).
void load_subs(BoardSession& n);

// Main menu command 7: the sub-board list, the checks and the way in.  On
// the reload path the saved sub-board is entered again without a dialogue.
void join_sub_board(BoardSession& n);

// Main menu command 14, and the end of a call (or the exit for a door) on a
// sub-board: the caller's sub-board record and this node's SUBSYS.CFG are
// written and the Main board is current again.  Nothing on the Main board.
void leave_sub_board(BoardSession& n);

// Makes sub-board `number` (1-based) the current board: SUBSYS.CFG of this
// node read, its settings over the current block, its menus loaded.  A
// caller on another sub-board leaves it first (unless the node is
// reloading).  False when the board cannot be had; the caller must then be
// taken back with restore_main_board.
bool enter_sub_board(BoardSession& n, int number);

// The Main board's settings and menus current again, its startup path the
// current directory.
void restore_main_board(BoardSession& n);

// The access password of sub-board `index` (0-based): true when it has none
// or the caller types it within the system's password tries.
bool check_sub_password(BoardSession& n, int index);

}  // namespace qv
