// SysOp chat: a caller's page, or the SysOp's F4, opens a chat between the
// two: a split screen for ANSI callers (the SysOp types in the top half, the
// caller in the bottom half, with word wrap), a line chat for ASCII callers.
// The time spent in a chat of more than a minute is given back to the caller.
#pragma once

namespace qv {

struct Session;

// The page command of the menus (sysop_started = 0): within the board's
// paging hours and pages per call the SysOp is paged, and the chat starts
// when he answers.  The SysOp's F4 (sysop_started = 1) starts it at once.
// Nothing happens while a chat is running.
void chat(Session& n, int sysop_started);

}  // namespace qv
