// The board being edited behind the board menu: the Main board, whose
// settings are the block at the end of SYSTEM.CFG, or one sub-board of
// SUBS.DAT, whose name and settings are its SUBSYS.CFG in its startup path.
#pragma once
#include <string>
#include <vector>

#include "config/quorcon.h"
#include "formats/board.h"
#include "formats/system_config.h"

namespace qv {

struct BoardEdit {
    BoardEdit(Quorcon& editor, bool main_board) : q(editor), main(main_board) {}

    Quorcon& q;
    bool main;                           // the Main board, else the sub-boards
    SystemConfig sys{};                  // Main board: SYSTEM.CFG as edited
    SystemConfig sys_base{};             // and as read
    std::vector<SubBoardRecord> subs = std::vector<SubBoardRecord>(1);  // never empty
    int current = 0;                     // the sub-board shown
    BoardConfig cfg{};                   // its SUBSYS.CFG
    bool cfg_loaded = false;             // load_board_config was done for it

    SubBoardRecord& sub() { return subs[static_cast<size_t>(current)]; }
    int count() const { return static_cast<int>(subs.size()); }
    // The settings of the board: SYSTEM.CFG's block or the sub-board's.
    BoardSettings& settings() { return main ? sys.main_board : cfg.settings; }
    // The board in the title bar: "Main", the sub-board's title cut to `max`
    // characters, or its number when it has no title.
    std::string title(size_t max) const;
};

// Loads the current sub-board's SUBSYS.CFG once (until the next save).
void load_board_config(BoardEdit& b);
// Writes the current sub-board's SUBSYS.CFG when it was loaded: 1 when saved
// or when there was nothing to save, -1 when it could not be written, -2 when
// the sub-board has no startup path (its settings are dropped).
int save_board_config(BoardEdit& b);

// The board screens.
void misc_screen(BoardEdit& b);
void paths_screen(BoardEdit& b);
void menus_screen(BoardEdit& b);
void areas_screen(BoardEdit& b);
void file_areas_screen(BoardEdit& b);
void doors_screen(BoardEdit& b);
void colors_screen(BoardEdit& b);

// The board's startup path as the screens of its data files use it, and the
// two lines shown (after a clear screen) when it is empty.
std::string board_data_dir(BoardEdit& b);
void no_board_path(BoardEdit& b, const char* main_text, const char* sub_text);

}  // namespace qv
