// Something a wait can block on: a descriptor of the host, or an in-memory
// source (a test's fake line) that knows when it has input.
#pragma once
#include <cstdint>

namespace qv::plat {

class Waitable {
public:
    virtual ~Waitable() = default;
    // Host descriptor to poll, or -1 for an in-memory source.
    virtual int wait_fd() const { return -1; }
    // Poll for writing instead of reading.
    virtual bool wait_for_write() const { return false; }
    // True when the source is ready without blocking (checked before polling).
    virtual bool ready_now() { return false; }
    // For in-memory sources under a manual clock: the clock time (ms) at which
    // the source becomes ready, or -1 when it never will by itself.
    virtual int64_t ready_at_ms() const { return -1; }
};

}  // namespace qv::plat
