// SIGTERM and SIGHUP as an event of the program's waits.  The handler does
// no work: it notes the signal and makes a pipe readable, so that whatever
// wait the program sits in wakes, and the program stops at its own pace (a
// call ends as a hang-up ends it, the records and logs are written).
// SIGINT is not a stop.  One StopSignal is installed at a time.
#pragma once
#include "platform/waitable.h"

namespace qv::plat {

class StopSignal : public Waitable {
public:
    StopSignal() = default;
    ~StopSignal() override { remove(); }
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    // Catches SIGTERM and SIGHUP from now on; false when the pipe cannot be
    // made or another StopSignal is installed.
    bool install();
    // The handlers as they were before; the pipe is closed.
    void remove();
    bool installed() const { return read_fd_ >= 0; }

    // The signal that asked the program to stop; 0 while none has.
    int signal() const;
    // Once a stop was asked for: empties the pipe, so that the waits no
    // longer wake for it (the request stays).
    void take();

    // Readable once a stop was asked for, until taken.
    int wait_fd() const override { return taken_ ? -1 : read_fd_; }

private:
    int read_fd_ = -1;
    bool taken_ = false;
};

}  // namespace qv::plat
