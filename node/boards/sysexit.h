// SYSEXIT.DAT: the call saved before the node exits for a door, so that the
// node started again continues it ("reload") without a new logon.
#pragma once

namespace qv {

struct BoardSession;

inline constexpr const char* kSysExit = "SYSEXIT.DAT";
// Where a SYSEXIT.DAT that could not be used is put aside for the SysOp.
inline constexpr const char* kSysExitBad = "SYSEXIT.BAD";

// Writes SYSEXIT.DAT in the startup directory: the call state block and the
// caller's record; a caller on a sub-board leaves it first, so that the
// sub-board record is stored.  1 when written, 0 when not.
int save_exit_state(BoardSession& n);

// Start-up step 14: reads SYSEXIT.DAT of the current directory into the call
// state, deletes it and logs the reload.  A file that cannot be read, or whose
// size is not that of a saved call, is logged (ERROR.LOG code 4) and put
// aside as SYSEXIT.BAD; `reload` is then cleared and the node starts normally.
void reload_exit_state(BoardSession& n);

}  // namespace qv
