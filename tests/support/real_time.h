// RealTime: the host's clock for the life of the object, for the parts of
// a test in which the node waits on real processes (a door, a shell); the
// test call's manual clock again afterwards.
//
//   { RealTime real(t);  t.line.feed_at(real.now_ms() + 300, "x");  open_door(t.n, 1); }
#pragma once
#include <memory>

#include "platform/clock.h"
#include "tests/support/support.h"

namespace qv::test {

class RealTime {
public:
    explicit RealTime(TestCallBase& t) : t_(t) { plat::set_clock(real_.get()); }
    ~RealTime() { plat::set_clock(&t_.clock); }
    RealTime(const RealTime&) = delete;
    RealTime& operator=(const RealTime&) = delete;
    int64_t now_ms() const { return real_->now_ms(); }

private:
    TestCallBase& t_;
    std::unique_ptr<plat::Clock> real_ = plat::make_real_clock(nullptr, nullptr);
};

}  // namespace qv::test
