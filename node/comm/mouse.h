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

// The numbered lists of MOUSECFG.DAT whose clicks list_click maps.
enum class ClickList { msg_areas, file_areas, bulletins, doors, sub_boards };
inline constexpr int kClickItems = 49;    // regions 0-48 are items, 49 is [ Quit ]
inline constexpr int kClickQuit = 'Q';    // the Quit button, or Q typed
inline constexpr int kClickNone = -1;     // nothing chosen: the list is asked again

// Reads a click report (or a typed key) on the list `list`: the 0-based item
// chosen (below kClickItems), kClickQuit, or kClickNone.
int list_click(Node& n, ClickList list);

}  // namespace qv
