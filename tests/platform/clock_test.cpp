// The clocks: the manual clock of the tests, and the real clock scaled and
// shifted as QV_TIME_SCALE and QV_CLOCK_START make it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "platform/clock.h"
#include "platform/waitable.h"

using namespace qv::plat;

namespace {

// An in-memory source that becomes ready at a clock time.
struct Timed : Waitable {
    // Clock time in ms at which the source becomes ready; a negative value means never.
    int64_t at;
    explicit Timed(int64_t at_ms) : at(at_ms) {}
    // Reads the installed clock, so a test must install its clock with UseClock before it waits on
    // this source.
    bool ready_now() override { return at >= 0 && qv::plat::clock().now_ms() >= at; }
    int64_t ready_at_ms() const override { return at; }
};

// Gives no time and no descriptor, so a wait can only notice it by asking ready_now.
struct AlwaysReady : Waitable {
    bool ready_now() override { return true; }
};

// Keeps the defaults of Waitable, which the tests below rely on to mean a source that is never
// ready.
struct NeverReady : Waitable {};

// A pipe whose read end is a descriptor source.
struct Pipe : Waitable {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe(fds), 0); }
    ~Pipe() override {
        close(fds[0]);
        close(fds[1]);
    }
    int wait_fd() const override { return fds[0]; }
    // The byte is never read back, so the source stays ready from then on.
    void fill() { EXPECT_EQ(write(fds[1], "x", 1), 1); }
};

// Installs a clock for one test.
struct UseClock {
    // Only the address is installed. Declared after its clock, this object is destroyed first, so
    // the global pointer is reset before the clock goes away.
    explicit UseClock(Clock& c) { set_clock(&c); }
    ~UseClock() { set_clock(nullptr); }
};

// Uses the steady clock, which neither the scale nor a shifted start time affects.
int64_t real_ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

TEST(ManualClock, WaitReturnsAReadySourceWithoutMovingTime) {
    ManualClock mc(1000);
    UseClock use(mc);
    NeverReady never;
    AlwaysReady ready;
    Waitable* src[] = {&never, &ready};
    // The result is the position of the ready source in the list, here the second.
    EXPECT_EQ(mc.wait(src, 5000).ready, 1);
    EXPECT_EQ(mc.now_ms(), 1000);
}

TEST(ManualClock, WaitJumpsToTheEarliestSourceInsideTheTimeout) {
    ManualClock mc(1000);
    UseClock use(mc);
    Timed late(4000), early(2500), never(-1);
    Waitable* src[] = {&late, &never, &early};
    // The sources are due at 4000, never and 2500, and the wait may last until 11000. Time stops
    // at 2500, the earliest of them, whatever the order in the list.
    EXPECT_EQ(mc.wait(src, 10000).ready, 2);
    EXPECT_EQ(mc.now_ms(), 2500);
    // The source exactly at the deadline is still in time.
    Timed at_deadline(3500);
    Waitable* one[] = {&at_deadline};
    // The clock stands at 2500, so a timeout of 1000 ends at 3500, the very moment the source is
    // due; the source wins.
    EXPECT_EQ(mc.wait(one, 1000).ready, 0);
    EXPECT_EQ(mc.now_ms(), 3500);
}

TEST(ManualClock, WaitPastTheTimeoutMovesByTheTimeout) {
    ManualClock mc(0);
    UseClock use(mc);
    Timed late(9000);
    Waitable* src[] = {&late};
    // The wait ends at 2000, before the source is due at 9000, so it returns -1.
    EXPECT_EQ(mc.wait(src, 2000).ready, -1);
    EXPECT_EQ(mc.now_ms(), 2000);
    EXPECT_EQ(mc.wait(src, -1).ready, 0);  // no time-out: until it is ready
    EXPECT_EQ(mc.now_ms(), 9000);
}

TEST(ManualClock, WaitForeverOnNothingReturnsAtOnce) {
    ManualClock mc(500);
    UseClock use(mc);
    NeverReady never;
    Waitable* src[] = {&never};
    // With no timeout and no source that names a time, a manual clock has nowhere to jump to. It
    // returns -1 at once, since waiting would hang the test.
    EXPECT_EQ(mc.wait(src, -1).ready, -1);
    EXPECT_EQ(mc.now_ms(), 500);
    // An empty list with a timeout acts as a plain sleep: 500 + 300 = 800.
    EXPECT_EQ(mc.wait({}, 300).ready, -1);
    EXPECT_EQ(mc.now_ms(), 800);
}

TEST(ManualClock, DescriptorsArePolledWithoutWaiting) {
    ManualClock mc(0);
    UseClock use(mc);
    Pipe p;
    Waitable* src[] = {&p};
    // The empty pipe is looked at once, then the whole timeout passes on the manual clock without
    // any real delay.
    EXPECT_EQ(mc.wait(src, 1000).ready, -1);
    EXPECT_EQ(mc.now_ms(), 1000);
    p.fill();
    EXPECT_EQ(mc.wait(src, 1000).ready, 0);
    EXPECT_EQ(mc.now_ms(), 1000);
}

TEST(ManualClock, SleepAndStopwatch) {
    ManualClock mc(0);
    UseClock use(mc);
    Stopwatch sw;
    mc.sleep_ms(1500);
    // A negative sleep must not turn the clock back.
    mc.sleep_ms(-10);
    EXPECT_EQ(sw.ms(), 1500);
    // Whole seconds are cut, not rounded: 1500 ms is 1.
    EXPECT_EQ(sw.secs(), 1);
    EXPECT_EQ(mc.now(), 1);
}

TEST(RealClock, ScaledSleepAndWaitTakeAFractionOfTheirTime) {
    auto c = make_real_clock("100", nullptr);
    UseClock use(*c);
    auto t0 = std::chrono::steady_clock::now();
    int64_t c0 = c->now_ms();
    c->sleep_ms(3000);  // 30 ms real
    EXPECT_GE(c->now_ms() - c0, 3000);
    // The lower limit is one below 30 to allow for rounding to whole ms; the upper one is wide, so
    // that a busy machine does not fail the test.
    EXPECT_GE(real_ms_since(t0), 29);
    EXPECT_LT(real_ms_since(t0), 1500);

    Pipe p;
    Waitable* src[] = {&p};
    t0 = std::chrono::steady_clock::now();
    c0 = c->now_ms();
    EXPECT_EQ(c->wait(src, 5000).ready, -1);  // 50 ms real
    EXPECT_GE(c->now_ms() - c0, 5000);
    EXPECT_LT(real_ms_since(t0), 2000);

    p.fill();
    // The pipe has data now, so the wait reports it instead of running for its full time, 600 ms
    // real.
    EXPECT_EQ(c->wait(src, 60000).ready, 0);
}

TEST(RealClock, WaitWakesForAnInMemorySourceAtItsTime) {
    auto c = make_real_clock("10", nullptr);
    UseClock use(*c);
    NeverReady never;
    Timed soon(c->now_ms() + 1000);  // 100 ms real
    Waitable* src[] = {&never, &soon};
    auto t0 = std::chrono::steady_clock::now();
    // The timeout would be 60 s real, so finishing within 2 s shows that the wait woke for the
    // source's own time.
    EXPECT_EQ(c->wait(src, 600000).ready, 1);
    EXPECT_GE(c->now_ms(), soon.at);
    EXPECT_LT(real_ms_since(t0), 2000);
}

TEST(RealClock, StartsAtTheGivenLocalTime) {
    auto c = make_real_clock(nullptr, "1994-06-01T23:59:58");
    std::tm tm = local_tm(c->now());
    // tm counts years from 1900 and months from 0, so June 1994 is 94 and 5.
    EXPECT_EQ(tm.tm_year, 94);
    EXPECT_EQ(tm.tm_mon, 5);
    EXPECT_EQ(tm.tm_mday, 1);
    EXPECT_EQ(tm.tm_hour, 23);
    EXPECT_EQ(tm.tm_min, 59);
    // The clock goes on running after it is made, so the second may already be 59.
    EXPECT_GE(tm.tm_sec, 58);

    // A file written now appears as written at the clock's now, and back.
    const int64_t host_now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch()).count();
    // The host's time and the clock's are years apart here. Converting one must land on the other
    // within a second, which leaves room for the time between the two readings.
    EXPECT_LE(std::llabs(c->host_to_clock_ms(host_now) - c->now_ms()), 1000);
    EXPECT_LE(std::llabs(c->clock_to_host_ms(c->now_ms()) - host_now), 1000);
}

TEST(RealClock, BadSettingsAreIgnored) {
    // Zero, a negative number, a word, an empty text and a number too large for a double. With the
    // scale ignored, 20 ms of sleep takes about 20 ms of real time.
    for (const char* scale : {"0", "-3", "fast", "", "1e400"}) {
        SCOPED_TRACE(scale);
        auto c = make_real_clock(scale, nullptr);
        auto t0 = std::chrono::steady_clock::now();
        c->sleep_ms(20);
        EXPECT_GE(real_ms_since(t0), 19);
    }
    const int64_t host_now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch()).count();
    // A thirteenth month, a date without a time, a trailing zone letter and a word; each leaves
    // the clock at the host's time.
    for (const char* start : {"1994-13-01T00:00:00", "1994-06-01", "1994-06-01T12:00:00Z", "yesterday"}) {
        SCOPED_TRACE(start);
        auto c = make_real_clock(nullptr, start);
        EXPECT_LE(std::llabs(c->now_ms() - host_now), 5000);
    }
}

TEST(LocalTime, RoundTripsThroughMakeTime) {
    std::tm tm{};
    tm.tm_year = 99;
    tm.tm_mon = 11;
    tm.tm_mday = 31;
    tm.tm_hour = 23;
    tm.tm_min = 59;
    tm.tm_sec = 59;
    time32 t = make_time(tm);
    // The value -1 stands for a time that could not be converted, so the checks after it would
    // mean nothing.
    ASSERT_NE(t, -1);
    std::tm back = local_tm(t);
    EXPECT_EQ(back.tm_year, 99);
    EXPECT_EQ(back.tm_mday, 31);
    EXPECT_EQ(back.tm_sec, 59);
    // One second after the last of 1999 is the year 2000, which tm counts as 100.
    EXPECT_EQ(local_tm(t + 1).tm_year, 100);
    time32 parsed = 0;
    EXPECT_TRUE(parse_clock_start("1999-12-31T23:59:59", parsed));
    EXPECT_EQ(parsed, t);
}
