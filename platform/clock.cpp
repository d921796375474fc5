// The process clock: host time, optionally running faster (QV_TIME_SCALE) or
// from a chosen start (QV_CLOCK_START), and the manual clock of the tests.
#include "platform/clock.h"

#include <poll.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/waitable.h"

namespace qv::plat {

namespace {

int64_t host_ns(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Index of the first source that is ready without blocking, or -1.
int first_ready_now(std::span<Waitable* const> sources) {
    for (size_t i = 0; i < sources.size(); ++i)
        if (sources[i] && sources[i]->ready_now()) return static_cast<int>(i);
    return -1;
}

// The descriptors of the sources, with the index of the source each belongs to.
struct PollSet {
    std::vector<pollfd> fds;
    std::vector<int> owner;

    explicit PollSet(std::span<Waitable* const> sources) {
        for (size_t i = 0; i < sources.size(); ++i) {
            if (!sources[i] || sources[i]->wait_fd() < 0) continue;
            short events = sources[i]->wait_for_write() ? POLLOUT : POLLIN;
            fds.push_back(pollfd{sources[i]->wait_fd(), events, 0});
            owner.push_back(static_cast<int>(i));
        }
    }
    // One poll; the index of the first source with an event, -1 on time-out,
    // -2 when interrupted by a signal (the caller waits again for the rest),
    // -3 when the poll itself failed.
    int poll_once(int timeout_ms) {
        for (pollfd& p : fds) p.revents = 0;
        int rc = ::poll(fds.data(), fds.size(), timeout_ms);
        if (rc < 0) return errno == EINTR ? -2 : -3;
        for (size_t k = 0; k < fds.size(); ++k)
            if (fds[k].revents != 0) return owner[k];
        return -1;
    }
};

int poll_timeout(int64_t real_ms) {
    if (real_ms < 0) return -1;
    return real_ms > INT_MAX ? INT_MAX : static_cast<int>(real_ms);
}

// The host's clock, scaled: `scale` clock milliseconds pass per real millisecond,
// starting from `start_clock_ms` at the moment of construction.
class RealClock : public Clock {
public:
    RealClock(const char* scale_text, const char* start_text) { configure(scale_text, start_text); }

    int64_t now_ms() override {
        if (host_time_) return host_ns(CLOCK_REALTIME) / 1'000'000;
        const double elapsed_ms = static_cast<double>(host_ns(CLOCK_MONOTONIC) - start_mono_ns_) / 1e6;
        return start_clock_ms_ + static_cast<int64_t>(elapsed_ms * scale_);
    }

    void sleep_ms(int64_t ms) override {
        if (ms <= 0) return;
        const int64_t deadline = host_ns(CLOCK_MONOTONIC) + real_ns(ms);
        timespec ts{static_cast<time_t>(deadline / 1'000'000'000), static_cast<long>(deadline % 1'000'000'000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        }
    }

    WaitResult wait(std::span<Waitable* const> sources, int64_t timeout_ms) override;

    // Files older than the start keep their age; newer ones age at the clock's pace.
    int64_t host_to_clock_ms(int64_t host_ms) override {
        if (host_time_) return host_ms;
        const int64_t d = host_ms - start_host_ms_;
        return start_clock_ms_ + (d <= 0 ? d : static_cast<int64_t>(static_cast<double>(d) * scale_));
    }
    int64_t clock_to_host_ms(int64_t clock_ms) override {
        if (host_time_) return clock_ms;
        const int64_t d = clock_ms - start_clock_ms_;
        return start_host_ms_ + (d <= 0 ? d : static_cast<int64_t>(static_cast<double>(d) / scale_));
    }

private:
    void configure(const char* scale_text, const char* start_text) {
        start_host_ms_ = host_ns(CLOCK_REALTIME) / 1'000'000;
        start_mono_ns_ = host_ns(CLOCK_MONOTONIC);
        start_clock_ms_ = start_host_ms_;
        if (scale_text && *scale_text) {
            char* end = nullptr;
            double s = std::strtod(scale_text, &end);
            if (end != scale_text && *end == '\0' && std::isfinite(s) && s > 0) scale_ = s;
        }
        time32 start = 0;
        bool started = start_text && *start_text && parse_clock_start(start_text, start);
        if (started) start_clock_ms_ = static_cast<int64_t>(start) * 1000;
        host_time_ = !started && scale_ == 1.0;
    }
    // Real nanoseconds that `clock_ms` of this clock last.
    int64_t real_ns(int64_t clock_ms) const {
        constexpr double kLongest = 1e17;  // about three years: "no end" in practice, and no overflow
        return static_cast<int64_t>(std::min(kLongest, std::ceil(static_cast<double>(clock_ms) * 1e6 / scale_)));
    }

    double scale_ = 1.0;
    bool host_time_ = true;  // unscaled and unshifted: the host's own clock
    int64_t start_clock_ms_ = 0;
    int64_t start_host_ms_ = 0;
    int64_t start_mono_ns_ = 0;
};

WaitResult RealClock::wait(std::span<Waitable* const> sources, int64_t timeout_ms) {
    int r = first_ready_now(sources);
    if (r >= 0) return {r};
    PollSet set(sources);
    // The deadline is kept on the monotonic clock, so that a change of the
    // host's date does not stretch or cut a wait.
    const int64_t deadline_ns = timeout_ms < 0 ? -1 : host_ns(CLOCK_MONOTONIC) + real_ns(timeout_ms);
    for (;;) {
        const int64_t mono = host_ns(CLOCK_MONOTONIC);
        const int64_t now = now_ms();
        int64_t wait_ns = deadline_ns < 0 ? -1 : std::max<int64_t>(0, deadline_ns - mono);
        // An in-memory source that says when it becomes ready shortens the poll.
        for (Waitable* s : sources) {
            if (!s) continue;
            const int64_t at = s->ready_at_ms();
            if (at <= now) continue;
            const int64_t ns = real_ns(at - now);
            if (wait_ns < 0 || ns < wait_ns) wait_ns = ns;
        }
        if (wait_ns < 0 && set.fds.empty()) return {-1};  // nothing could ever wake it
        const int64_t poll_ms = wait_ns < 0 ? -1 : (wait_ns + 999'999) / 1'000'000;
        const int rc = set.poll_once(poll_timeout(poll_ms));
        if (rc >= 0) return {rc};
        if (rc == -3) return {-1};
        r = first_ready_now(sources);
        if (r >= 0) return {r};
        if (rc == -1 && deadline_ns >= 0 && host_ns(CLOCK_MONOTONIC) >= deadline_ns) return {-1};
    }
}

Clock* g_clock = nullptr;

}  // namespace

WaitResult ManualClock::wait(std::span<Waitable* const> sources, int64_t timeout_ms) {
    int r = first_ready_now(sources);
    if (r >= 0) return {r};
    PollSet set(sources);
    if (!set.fds.empty()) {
        int rc;
        while ((rc = set.poll_once(0)) == -2) {
        }
        if (rc >= 0) return {rc};
    }
    int earliest = -1;
    int64_t at_best = 0;
    for (size_t i = 0; i < sources.size(); ++i) {
        if (!sources[i]) continue;
        int64_t at = sources[i]->ready_at_ms();
        if (at > now_ && (earliest < 0 || at < at_best)) {
            earliest = static_cast<int>(i);
            at_best = at;
        }
    }
    if (earliest >= 0 && (timeout_ms < 0 || at_best <= now_ + timeout_ms)) {
        now_ = at_best;
        return {earliest};
    }
    // With no time-out and nothing that ever becomes ready a real wait would
    // hang; a test gets the time-out instead, and time does not move.
    if (timeout_ms > 0) now_ += timeout_ms;
    return {-1};
}

Clock& clock() {
    if (g_clock) return *g_clock;
    static RealClock real(std::getenv("QV_TIME_SCALE"), std::getenv("QV_CLOCK_START"));
    return real;
}

std::unique_ptr<Clock> make_real_clock(const char* time_scale, const char* clock_start) {
    return std::make_unique<RealClock>(time_scale, clock_start);
}

void set_clock(Clock* c) { g_clock = c; }

bool parse_clock_start(const char* text, time32& out) {
    std::tm tm{};
    int consumed = 0;
    if (std::sscanf(text, "%4d-%2d-%2dT%2d:%2d:%2d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                    &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &consumed) != 6 ||
        text[consumed] != '\0')
        return false;
    if (tm.tm_year < 1970 || tm.tm_year > 2037 || tm.tm_mon < 1 || tm.tm_mon > 12 ||
        tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 59)
        return false;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    out = make_time(tm);
    return out != -1;
}

std::tm local_tm(time32 t) {
    std::tm tm{};
    time_t tt = t;
    localtime_r(&tt, &tm);
    return tm;
}

time32 make_time(const std::tm& tm) {
    std::tm copy = tm;
    copy.tm_isdst = -1;  // the host's time zone decides daylight saving
    time_t t = mktime(&copy);
    if (t == static_cast<time_t>(-1) || t > INT32_MAX || t < INT32_MIN) return -1;
    return static_cast<time32>(t);
}

}  // namespace qv::plat
