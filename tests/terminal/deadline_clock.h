// A manual clock for the tests of waits that must end: it takes over from the
// clock in use while it lives, and past its deadline every wait and sleep
// throws ClockRanOut, so that a wait that would never end fails its test
// instead of hanging it.
#pragma once
#include <cstdint>
#include <span>

#include "platform/clock.h"

namespace qv::test {

struct ClockRanOut {};

class DeadlineClock : public plat::ManualClock {
public:
    explicit DeadlineClock(int64_t deadline_ms)
        : ManualClock(plat::clock().now_ms()), deadline_(deadline_ms), before_(&plat::clock()) {
        plat::set_clock(this);
    }
    ~DeadlineClock() override { plat::set_clock(before_); }
    DeadlineClock(const DeadlineClock&) = delete;
    DeadlineClock& operator=(const DeadlineClock&) = delete;

    plat::WaitResult wait(std::span<plat::Waitable* const> s, int64_t timeout_ms) override {
        check();
        return ManualClock::wait(s, timeout_ms);
    }
    void sleep_ms(int64_t ms) override {
        check();
        ManualClock::sleep_ms(ms);
    }

private:
    void check() {
        if (now_ms() > deadline_) throw ClockRanOut{};
    }
    int64_t deadline_;
    plat::Clock* before_;
};

}  // namespace qv::test
