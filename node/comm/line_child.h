// A child program that talks to the caller (a door): it gets the line as
// its terminal while the node waits for it.  On a real serial port that is
// the tty itself; on any other line (the virtual modem's cable) it is a
// pseudo-terminal that the node relays to the call, and for a call at the
// local keyboard one that the node relays to the local screen and keyboard.
// The node watches carrier all the while.
#pragma once
#include "platform/spawn.h"

namespace qv {

struct Terminal;

// How the program's run ended.
struct LineChildEnd {
    int status = plat::kSpawnFailed;  // its exit status; kSpawnFailed when it did not start
    bool carrier_lost = false;        // carrier dropped while it ran
    bool ended_by_watch = false;      // and its process group was ended for that
    bool hung_up = false;             // the node hung up on the caller meanwhile (the SysOp's
                                      // Alt-H, the end of his time) and ended the program
    bool time_over = false;           // it was the end of the caller's time
    bool stopped = false;             // its process group was ended for the node's stop
};

// Runs `spec` on the caller's line and waits for it.  With `watch_carrier`
// (a remote call only) the program and everything it started are ended as
// soon as carrier drops; without, its terminal hangs up as a modem line's
// does (a pseudo-terminal; a serial tty is the line's own), and the program
// runs on to its own end while what it still writes goes nowhere.  What it
// writes is also shown on the local screen (while the screen shows the
// call), and what the SysOp types on the local keyboard reaches it as the
// caller's typing does.  The serial driver's rings are left alone: what the
// caller typed before stays there.  With `binary` (a protocol transfer, a
// door marked binary) the run is a binary stretch of the line: the line is
// told at its start and its end, so that the modem program passes every
// byte untranslated meanwhile.  A stop of the node (SIGTERM) ends the
// program and everything it started before the call ends.
//
// With `watch_call` the node also watches the call as at its own prompts
// (through the hooks core installs): the caller's time, with its warnings
// and status line, and the SysOp's function keys, which the key handler
// performs or ignores as they suit a running program.  When the caller's time
// is over the program and everything it started are ended, and then the call
// as the time limit ends it; when the SysOp hangs up the program is ended
// likewise.
LineChildEnd run_on_line(Terminal& n, plat::SpawnSpec spec, bool watch_carrier, bool binary = false,
                         bool watch_call = false);

}  // namespace qv
