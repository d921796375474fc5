// The three menus of a board (main, message, files): MENUS.DAT, the menu
// loops with their command tables, the prompt and its codes, the prompt
// levels, the graphics-mode and log-off questions and the help screens.
// The good-bye itself, logoff, is declared in node/boards/logoff.h.
#pragma once
#include <cstdint>
#include <string_view>

#include "formats/menu.h"

namespace qv {

struct BoardSession;
struct UserRecord;

// The menu whose record was last entered: its keys, securities, prompt and
// the indent of the caller's graphics mode.
struct ActiveMenu {
    char     keys[kMenuSlots] = {};
    uint16_t key_security[kMenuSlots] = {};
    int      key_count = 0;          // commands of the menu, 0-50
    char     prompt[sizeof(MenuRecord::prompt) + 1] = {};  // always NUL-terminated
    int      indent = 0;             // prompt column - 1 in Regular level
};

// The menus of the current board and what the menu driver keeps between
// passes.
struct MenuState {
    MenuRecord records[kMenuCount] = {};  // MENUS.DAT: main, message, files
    bool       loaded = false;            // records holds a board's menus
    ActiveMenu active;
    int        pending_command = 0;       // main menu command to run next; 0 = none
    bool       reload_board_taken = false;  // the reload's sub-board was selected
    bool       files_open = false;        // the file areas are open
    // The security of a command the bulletin check gates its choices with.
    uint16_t   bulletin_security = kUnusedSecurity;   // main menu command 1
};


// Reads the three records of MENUS.DAT in the current board's startup path.
// False (and ERROR.LOG code 4 with the path) when the file cannot be read or
// is shorter than the three records; a menu without commands is logged.  A
// failed load keeps the menus of before.
bool load_menus(BoardSession& n);
// The record has a command that a caller of `level` can choose.
bool menu_has_command(const MenuRecord& rec, uint16_t level);

void main_menu(BoardSession& n);
void message_menu(BoardSession& n);
void files_menu(BoardSession& n);

// Shows the menu screen or the prompt; the chosen command index, -1 for no
// valid choice, or kKeyLost.
int menu_prompt(BoardSession& n, const MenuRecord& rec, std::string_view screen);
// Renders a prompt with its codes, in the active menu's keys and indent.
void draw_prompt(BoardSession& n, std::string_view text);

void choose_prompt_level(BoardSession& n);
bool confirm_logoff(BoardSession& n);
// Mode 0 leaving the files menu, 1 logging off; true when the caller leaves.
bool check_marked_files(BoardSession& n, int mode);

}  // namespace qv
