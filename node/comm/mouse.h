// Remote mouse support: the click reports of the caller's terminal and the
// SysOp's local mouse, as the terminal routines read them; the board's click
// regions (MOUSECFG.DAT) that turn a click into a menu command or a list item;
// the caller's on/off dialogue with its mouse test.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "formats/mouse.h"

namespace qv {

struct Terminal;

// The remote mouse of the call and the board's click regions.
struct MouseState {
    MouseConfig cfg{};         // MOUSECFG.DAT of the current board; zero when it has none
    bool    available = false; // the current board has a MOUSECFG.DAT
    int16_t click_button = 0;  // the last click: 1 left, 2 right, up to 4; 0 unreadable
    int16_t click_col = 0;     // its column, 1-80
    int16_t click_row = 0;     // its row, 1 to the caller's screen length
    bool    in_test = false;   // the mouse test reads reports before mouse mode is on
    bool    testing = false;   // the mouse test is running (its clicks may come as xterm reports)
    bool    reporting = false; // the caller's terminal was told to report the mouse
};

// A caller's byte 11 starts a click report: in mouse mode, and during the
// mouse test that turns it on.  Otherwise it is a byte like any other.
bool mouse_lead_in(const Terminal& n);

// Reads the rest of a remote mouse report after its lead-in (11) has been read,
// or takes the click of the SysOp's mouse when one is waiting.  Returns the
// button (1 left, 2 right, up to 4) with the click state set, 0 when the report
// is unreadable or incomplete (the click state is then cleared).
int read_mouse_report(Terminal& n);

// True when the SysOp's local mouse was pressed and released since the last look
// (the click is then the mouse's click state).
bool local_mouse_click(Terminal& n);
// Looks for the SysOp's mouse at start-up: 1 when there is one, 0 when none.
int local_mouse_init(Terminal& n);

// The first and last column of one button of a one-line choice such as
// "[ 1 ]  [ 2 ]  [ 3 ]".
struct ClickColumns {
    int first;
    int last;
};

// The letter of `letters` whose button (`columns`, one per letter) holds the
// column of the click last read; 0 when none does.  The row is not looked at.
int choice_click(Terminal& n, std::span<const ClickColumns> columns, std::string_view letters);

// The menus whose commands a click selects.
enum ClickMenu : int { click_main = 1, click_message = 2, click_files = 3 };
// The command index (region) of the menu `menu` that holds the click last
// read; -1 when it lies outside all regions.
int menu_click(Terminal& n, int menu);

// The numbered lists of MOUSECFG.DAT whose clicks list_click maps.
enum class ClickList { msg_areas, file_areas, bulletins, doors, sub_boards };
inline constexpr int kClickItems = 49;    // regions 0-48 are items, 49 is [ Quit ]
inline constexpr int kClickQuit = 'Q';    // the Quit button, or Q typed
inline constexpr int kClickNone = -1;     // nothing chosen: the list is asked again

// Reads a click report (or a typed key) on the list `list`: the 0-based item
// chosen (below kClickItems), kClickQuit, or kClickNone.  A typed digit 1-9
// chooses item 0-8; a lost caller quits.
int list_click(Terminal& n, ClickList list);

// The caller's terminal reports the mouse as xterm does while he uses the
// remote mouse (and during its test), when his terminal type says it can:
// turns the reports on or off as that changes (every input wait looks).
void sync_mouse_reports(Terminal& n);
// Turns the reports off now, before a program takes the line or the call
// ends (the next input wait turns them on again where they are wanted).
void end_mouse_reports(Terminal& n);

// Loads MOUSECFG.DAT from the current board's startup path (at start-up and
// whenever the board changes); false, and no mouse on this board, when there
// is none.
bool read_mousecfg(Terminal& n);

// The caller's on/off dialogue of the remote mouse with the mouse test (at
// logon for callers who use the mouse, and from the configuration menu).
void mouse_setup(Terminal& n);

}  // namespace qv
