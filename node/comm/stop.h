// The stop of the node program on SIGTERM or SIGHUP (qvctl stop, systemctl
// stop, the terminal of a node run by hand closing).  The signal is an event
// of the node's waits (platform/stop_signal.h): whatever the node waits for,
// it wakes, and the stop is carried out by the routines that look at the
// caller.  A caller is told in one line that the system is going down, and
// the call then ends as a hang-up ends it (the caller's record, the logs,
// NODES.DAT); a door or protocol under way is ended first.  Between calls
// the node shuts down as the SysOp's F10 does, with ERRORLEVEL 0.
#pragma once
#include <cstdint>

#include "platform/stop_signal.h"

namespace qv {

struct Terminal;

inline constexpr const char* kGoingDownText = "\r\n\r\nThe system is going down.  Please call again later.\r\n";

struct NodeStop {
    plat::StopSignal signal;
    uint8_t ending = 0;      // the call is being ended for the stop
    uint8_t call_ended = 0;  // and has been
};

// Catches SIGTERM and SIGHUP from now on (the node program, at start-up).
bool watch_stop_signals(Terminal& n);
// A stop was asked for.
bool stop_requested(const Terminal& n);
// What the waits block on for it; nullptr when the signals are not watched.
plat::Waitable* stop_waitable(Terminal& n);
// After a wait: once the stop came its wake-up is taken, so that the waits
// that follow block again until the stop is carried out.
void stop_noticed(Terminal& n);
// A stop was asked for and the call it ends is still up.
bool stop_ends_call(const Terminal& n);
// Ends the call for the stop when stop_ends_call: the line to the caller,
// the hang-up.  test_cd does it, so every routine that looks for the caller
// finds him gone.  True when it ended the call now.
bool end_call_for_stop(Terminal& n);

}  // namespace qv
