// Display files: the screens a SysOp designs, in ANSI, ANSI without color and
// ASCII variants, with control codes for the caller's and the system's data.
#pragma once
#include <string_view>

namespace qv {

struct Node;

// Screen types of showa: the directory of the current board a screen lies in.
enum ScreenType : int {
    scr_screens = 0, scr_bulletins = 1, scr_helps = 2, scr_menus = 3, scr_main_screens = 4,
};

int showa(Node& n, int type, std::string_view name);
int show_menu_screen(Node& n, std::string_view name);
void show(Node& n, std::string_view path);
void show_welcome(Node& n);

}  // namespace qv
