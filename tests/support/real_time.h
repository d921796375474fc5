// RealTime: the host's clock for the life of the object, for the parts of
// a test in which the node waits on real processes (a door, a shell); the
// test call's manual clock again afterwards.  With a scale ("120") it runs
// that many times faster, as QV_TIME_SCALE makes it, so that minutes of the
// node's time pass in a door that runs for seconds.
//
//   { RealTime real(t);  t.line.feed_at(real.now_ms() + 300, "x");  open_door(t.n, 1); }
#pragma once
#include <memory>

#include "platform/clock.h"
#include "tests/support/support.h"

namespace qv::test {

class RealTime {
public:
    explicit RealTime(TestCallBase& t, const char* scale = nullptr)
        : t_(t), real_(plat::make_real_clock(scale, nullptr)) {
        plat::set_clock(real_.get());
    }
    ~RealTime() { plat::set_clock(&t_.clock); }
    RealTime(const RealTime&) = delete;
    RealTime& operator=(const RealTime&) = delete;
    int64_t now_ms() const { return real_->now_ms(); }

private:
    TestCallBase& t_;
    std::unique_ptr<plat::Clock> real_;
};

}  // namespace qv::test
