// User files built by hand for the user file tests.
#pragma once
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <string>
#include <vector>

#include "formats/user.h"
#include "node/users/session.h"
#include "platform/clock.h"
#include "platform/waitable.h"
#include "tests/support/support.h"

namespace qv::test {

inline void use_utc() {
    setenv("TZ", "UTC", 1);
    tzset();
}

inline UserRecord make_user(std::string_view name, std::string_view city = "Springfield, IL",
                            time32 first = 0, time32 last = 0) {
    UserRecord u{};
    set_slot(u.name, name);
    set_slot(u.city_state, city);
    set_slot(u.password, "SECRET");
    u.security_level = 10;
    u.screen_lines = 24;
    u.first_call_time = first;
    u.last_call_time = last;
    return u;
}

template <class T>
std::string bytes_of(const std::vector<T>& recs) {
    return std::string(reinterpret_cast<const char*>(recs.data()), recs.size() * sizeof(T));
}

template <class T>
std::vector<T> records_of(const std::string& bytes) {
    std::vector<T> out(bytes.size() / sizeof(T));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
}

inline std::vector<int32_t> index_of(const std::string& bytes) { return records_of<int32_t>(bytes); }

// A manual clock that calls `hook` with the clock time after every sleep and
// wait, so that a test can change the files while a routine waits.
class HookClock : public plat::ManualClock {
public:
    explicit HookClock(int64_t start_ms) : ManualClock(start_ms) {}
    void sleep_ms(int64_t ms) override {
        ManualClock::sleep_ms(ms);
        if (hook) hook(now_ms());
    }
    plat::WaitResult wait(std::span<plat::Waitable* const> sources, int64_t timeout_ms) override {
        plat::WaitResult r = ManualClock::wait(sources, timeout_ms);
        if (hook) hook(now_ms());
        return r;
    }
    std::function<void(int64_t)> hook;
};

}  // namespace qv::test
