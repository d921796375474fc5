// The system clock.  Every clock read, delay, stopwatch, wait timeout and file
// time of the system goes through here, so that tests can run time faster
// (QV_TIME_SCALE=N) or from a fixed start (QV_CLOCK_START=YYYY-MM-DDTHH:MM:SS),
// and unit tests can use a manual clock that advances inside its waits.
#pragma once
#include <cstdint>
#include <ctime>
#include <memory>
#include <span>

namespace qv::plat {

using time32 = int32_t;  // seconds since 1970-01-01, as the DOS C library's time_t

class Waitable;

// What a wait on several sources reports.
struct WaitResult {
    int ready = -1;  // index of the first source ready, or -1 on time-out
};

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since 1970-01-01 on this clock (wall time, scaled).
    virtual int64_t now_ms() = 0;
    // Blocks for `ms` milliseconds of this clock's time.
    virtual void sleep_ms(int64_t ms) = 0;
    // Blocks until one of `sources` is ready or `timeout_ms` of this clock's
    // time passed (-1 = no time-out).  Never spins.
    virtual WaitResult wait(std::span<Waitable* const> sources, int64_t timeout_ms) = 0;
    // File times: the host's modification times (ms since 1970) seen on this
    // clock and back, so that a file touched "now" shows this clock's now.
    // A clock running from the host's time returns them unchanged.
    virtual int64_t host_to_clock_ms(int64_t host_ms) { return host_ms; }
    virtual int64_t clock_to_host_ms(int64_t clock_ms) { return clock_ms; }

    time32 now() { return static_cast<time32>(now_ms() / 1000); }
};

// The process clock: a real clock configured from QV_TIME_SCALE and QV_CLOCK_START
// on first use, unless a test installed another one.
Clock& clock();
// Installs `c` as the process clock (nullptr restores the real one).  For tests.
void set_clock(Clock* c);
// A real clock configured as the process clock would be by QV_TIME_SCALE =
// `time_scale` and QV_CLOCK_START = `clock_start` (either may be null).  For tests.
std::unique_ptr<Clock> make_real_clock(const char* time_scale, const char* clock_start);

// A clock that stands still until a wait or a sleep moves it: sleep_ms(n)
// advances it by n at once; wait() returns a ready source at once, or moves time
// to the earliest moment a source says it becomes ready, or by the whole timeout.
class ManualClock : public Clock {
public:
    explicit ManualClock(int64_t start_ms = 0) : now_(start_ms) {}
    int64_t now_ms() override { return now_; }
    void sleep_ms(int64_t ms) override { if (ms > 0) now_ += ms; }
    WaitResult wait(std::span<Waitable* const> sources, int64_t timeout_ms) override;
    void advance(int64_t ms) { now_ += ms; }
    void set(int64_t ms) { now_ = ms; }
private:
    int64_t now_;
};

// Seconds stopwatch on the process clock (the retry windows of 10 and 300 seconds).
class Stopwatch {
public:
    Stopwatch() { start(); }
    void start() { start_ms_ = clock().now_ms(); }
    int64_t ms() const { return clock().now_ms() - start_ms_; }
    int64_t secs() const { return ms() / 1000; }
private:
    int64_t start_ms_ = 0;
};

// Parses QV_CLOCK_START's form YYYY-MM-DDTHH:MM:SS as a local time; false when
// the text is not that.
bool parse_clock_start(const char* text, time32& out);

// Local broken-down time of a clock value (host time zone).
std::tm local_tm(time32 t);
// Clock value of a local broken-down time.
time32 make_time(const std::tm& tm);

}  // namespace qv::plat
