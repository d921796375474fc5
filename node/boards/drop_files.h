// The door drop files DORINFO<n>.DEF and DOOR.SYS: who is on line and how
// the door reaches the modem, written fresh before every door.
#pragma once
#include <string>

namespace qv {

struct BoardSession;

// The texts of the two files for the current call, every line ending in CR LF.
std::string dorinfo_text(BoardSession& n);
std::string door_sys_text(BoardSession& n);

// "DORINFO<node>.DEF".
std::string dorinfo_name(const BoardSession& n);

// Writes DORINFO<n>.DEF and then DOOR.SYS into the DOS directory `dos_dir`
// (ending in a backslash; empty: the current directory).
// 1 when DORINFO<n>.DEF was written, 0 when it could not be created; a
// DOOR.SYS that cannot be created is left out.
int write_dropfiles(BoardSession& n, const std::string& dos_dir);

}  // namespace qv
