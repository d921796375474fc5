// Doors: the board's outside programs (DOORCTRL.DAT), the door menu of the
// main menu, and the opening of a door: drop files, then either the program
// on the caller's line, or for a "$n" door the call saved and the node ended
// with ERRORLEVEL n for its start script to run the door.
#pragma once
#include <string>

#include "formats/door.h"

namespace qv {

struct BoardSession;

inline constexpr const char* kDoorCtrl = "DOORCTRL.DAT";

// DOORCTRL.DAT of the current board as a DOS path: in its startup path on the
// Main board, in NODE<n>\ below it while a sub-board is active.
std::string doorctrl_path(const BoardSession& n);

// The number of doors of the current board (0 when DOORCTRL.DAT is missing).
int door_count(BoardSession& n);

// Reads door record `index` (0-based) into `rec`: 1 when read, 0 when
// DOORCTRL.DAT cannot be opened or the index is out of range (then
// "\r\nEntry out of range!" in color 12).
int read_door(BoardSession& n, int index, DoorRecord& rec);

// Opens door `door` (1-based): its security, the drop files, then the
// program on the line or the ERRORLEVEL exit.
void open_door(BoardSession& n, int door);

// Main menu command 10: the door list and prompt until the caller leaves it.
void door_menu(BoardSession& n);

}  // namespace qv
