// Remote mouse support: the click reports of the caller's terminal and the
// SysOp's local mouse, as the terminal routines read them.
#pragma once
#include <span>
#include <string_view>

namespace qv {

struct Node;

// Reads the rest of a remote mouse report after its lead-in (11) has been read.
// Returns the button (1 left, 2 right, up to 4), 0 when the report is unreadable.
int read_mouse_report(Node& n);

// True when the SysOp's local mouse was pressed and released since the last look
// (the click is then the mouse's click state).
bool local_mouse_click(Node& n);

// The first and last column of one button of a one-line choice such as
// "[ 1 ]  [ 2 ]  [ 3 ]".
struct ClickColumns {
    int first;
    int last;
};

// The letter of `letters` whose button (`columns`, one per letter) holds the
// column of the click last read; 0 when none does.  The row is not looked at.
int choice_click(Node& n, std::span<const ClickColumns> columns, std::string_view letters);

// The list tables of MOUSECFG.DAT that list_click maps a click onto.
enum MouseList { ml_msg_areas = 0, ml_file_areas = 1, ml_bulletins = 2, ml_doors = 3, ml_subs = 4 };
inline constexpr int kListLastItem = 48;  // region 49 of a list is its Quit button
inline constexpr int kListQuit = 'Q';
inline constexpr int kListNone = 'c';      // -1 for the sub-board list

// Reads the caller's choice in a numbered list: a click maps to the index
// (0-48) of the item whose region holds it, the Quit region to kListQuit,
// anything else to kListNone (-1 for the sub-board list).  A typed Q is
// kListQuit.
int list_click(Node& n, int list);

}  // namespace qv
