// One run of an lrzsz program on the caller's line (the driver's own
// standard input and output), in a session and process group of its own so
// that it and all it starts can be ended together; its error output is read
// into a Report.  A hang-up or a request to end (SIGHUP, SIGTERM, SIGINT)
// ends the program at once.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "xfer/outcome.h"
#include "xfer/report.h"

namespace qv::xfer {

struct SessionEnd {
    Ending ending = Ending::failed;
    int status = -1;       // the program's exit status (-1: it did not start)
    int64_t run_ms = 0;    // how long it ran
};

// Runs `argv` (argv[0] looked up along PATH) and waits for it.
SessionEnd run_session(const std::vector<std::string>& argv, Report& report);

// Milliseconds of a monotonic clock.
int64_t monotonic_ms();

}  // namespace qv::xfer
