// Sub-boards: SUBS.DAT, the list of the board's sub-boards, and the Main
// board's settings kept while a sub-board's are current.
#pragma once
#include <vector>

#include "formats/board.h"

namespace qv {

struct Node;

struct SubBoards {
    bool loaded = false;                 // SUBS.DAT was read
    std::vector<SubBoardRecord> list;    // record i is sub-board i + 1
    BoardSettings main_saved{};          // the Main board's settings at start-up
};

// At start-up: the caller is on the Main board, its settings are saved, and
// SUBS.DAT in its startup path is read (missing: no sub-boards).
void load_subs(Node& n);

}  // namespace qv
