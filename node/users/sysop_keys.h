// The SysOp's console keys: help, local logon, the caller's record, chat,
// local video, memory, answering, shutdown, the caller's exemption, time and
// security, hang-up and the DOS shell.
#pragma once

namespace qv {

struct Session;

// Handles a local key (BIOS form, node/comm/keys.h): an ordinary key is
// returned for the caller's input; a function key is performed at once and
// gives kKeyDone (node/comm/terminal.h), or 0 when it is not assigned or did
// nothing (a call key between calls, F10 during a call).
int sysop_key(Session& n, int key);
// The same for the input routines of the terminal (the hook the node
// installs): a function after which the caller's prompt is drawn again (F4,
// F5 turning the mirror on, Alt-I, Alt-S) gives kKeyRedraw instead.
int sysop_key_at_prompt(Session& n, int key);

// A function key while a door runs on the caller's line (the hook the node
// installs for it): the keys that act on the call without taking the line or
// the screen from the door are performed as sysop_key performs them (F2, F5,
// Alt-E, Alt-I, Alt-D and the hang-up, Alt-H); the others (the help and the
// caller's record over the door's screen, chat, security, the shell, answer
// and shutdown) are ignored and give 0.
int sysop_door_key(Session& n, int key);

// F1: the help screen (the mirror stays off until F5).
void sysop_help(Session& n);

// F2 between calls, and the waiting screen's "SysOp on next" offer: the SysOp
// logs on at the local keyboard at once.
void sysop_local_logon(Session& n);

}  // namespace qv
