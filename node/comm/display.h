// Display files: the screens a SysOp designs, in ANSI, ANSI without color and
// ASCII variants, with control codes for the caller's and the system's data.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace qv {

struct Terminal;

// Screen types of showa: the directory of the current board a screen lies in.
enum ScreenType : int {
    scr_screens = 0, scr_bulletins = 1, scr_helps = 2, scr_menus = 3, scr_main_screens = 4,
};

// One command of the current menu as show_menu_screen needs it: the key that
// selects it and the security level it requires.  The menu driver passes its
// menu's commands in their order; the index returned is into that list.  A
// key of '\0' keeps the place of a command that no key selects.
struct MenuKey {
    char key;
    uint16_t min_level;
};

// Shows screen `name` of a type with paging.  Returns 0 when no variant exists
// (3 for an ASCII caller without the .ASC file), 1 after the display.
int showa(Terminal& n, int type, std::string_view name);
// Shows a menu screen; a hot key of one of `keys` that the caller's level
// allows ends it and its index is returned.  kKeyDone or '_' typed during the
// screen are returned as they are, kKeyLost when the caller was lost; -1 at the
// end of the screen or when it cannot be shown.
int show_menu_screen(Terminal& n, std::string_view name, std::span<const MenuKey> keys = {});
void show(Terminal& n, std::string_view path);
void show_welcome(Terminal& n);

// The paged display of showa and show: control codes, More prompts and the
// S, P and A keys.
void paged_display(Terminal& n, std::string_view text);
// The sending of show_menu_screen: control codes, no paging, a hot key of
// `keys` ends it (same returns as show_menu_screen).  ASCII callers get spaces
// for bytes 0 and 128-255.
int menu_display(Terminal& n, std::string_view text, std::span<const MenuKey> keys);

// Shows help screen `number` of the current board's help path (MAINH,
// MSGH, FILEH, UCFGH, LEDH, FSEDH, READH, SCANH, FLISTH, VIEWH, READPH); a
// mouse caller gets the M_ form of those that have one.
void show_help(Terminal& n, int number);

}  // namespace qv
