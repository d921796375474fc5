// The caller's window and terminal as his line reports them (a telnet
// caller's NAWS and TTYPE, through the virtual modem).  Before logon the
// window's height is the page length of a caller who has none yet and the
// default answer of the screen-length question; a change of the window during
// the call changes that call's page length, while the screen length the
// caller chose is what his record keeps.
#pragma once
#include <cstdint>
#include <string>

namespace qv {

struct Terminal;

// What the terminal routines keep of the window.
struct CallerWindow {
    int16_t rows_seen = 0;     // the height last seen; 0 = not told yet
    int16_t lines_set = 0;     // the page length a window change set for this call; 0 = none
    int16_t lines_chosen = 0;  // the caller's own screen length it stood in for
};

// The screen length the window gives: its rows, within 10-25; 0 when the line
// does not tell.
int window_lines(Terminal& n);
// Looks whether the line told of a window, and what it means for the call
// (every input wait and every paged display look).
void note_window(Terminal& n);
// The screen length the caller's record keeps: the one he chose, not one
// that a window change set for the call.
int16_t chosen_screen_lines(const Terminal& n);
// "Terminal: xterm-256color, window 80 x 24" for NODE.LOG; empty when the
// line tells nothing.
std::string terminal_text(Terminal& n);

}  // namespace qv
