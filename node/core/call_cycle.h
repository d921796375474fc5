// The call cycle: wait for a caller (or take the local one), log the caller
// on, set up the call's time, welcome, the login script and the mail check,
// the main menu, and the end of the call; then start again, or end the
// program with the ERRORLEVEL a switch asks for.
#pragma once
#include <cstdint>

namespace qv {

struct Node;

inline constexpr int kMaxScreenLines = 25;

// Runs calls until the program exits.  Does not return.
[[noreturn]] void call_cycle(Node& n);

// One pass of the cycle: returns when the cycle starts again at its first
// step (after a call, or when the caller was lost); exits the program when a
// switch or a failed local logon asks for it.
void one_call(Node& n);

// The end of a call that reached the main menu: the caller back on the Main
// board, SYSTEM.CFG, the user record and the logs written; then, as the
// switches say, the program exits or the cycle goes on.
void end_of_call(Node& n);

// The graphics mode that the caller's flags give (bit 1 ANSI with color,
// bit 2 ANSI without color); both bits set keep `current`.
int graphics_of(uint16_t flags, int current);

}  // namespace qv
