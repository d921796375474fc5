// Starting the program afresh in its own place: the same program, arguments,
// environment and working directory, the same process (so whatever waits for
// it, a start script or a service manager, goes on waiting for it).  Every
// descriptor the program holds is closed on the way (all are opened
// close-on-exec), so its locks and lines are let go as at an exit.
#pragma once

namespace qv::plat {

// Does not return when it succeeds; false when the program could not be
// started again.  A clock running faster or from a set start (QV_TIME_SCALE,
// QV_CLOCK_START) goes on in the new run from the moment it has reached.
bool restart_program();

}  // namespace qv::plat
