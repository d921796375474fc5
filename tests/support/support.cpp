// Small pieces of the test harness: the counting clock and byte display.
#include "tests/support/support.h"

#include <cstdio>

namespace qv::test {

// The time is measured from the clock and not taken from timeout_ms, because a wait can end early
// when a source becomes ready.
plat::WaitResult TestClock::wait(std::span<plat::Waitable* const> sources, int64_t timeout_ms) {
    ++waits_;
    int64_t before = now_ms();
    plat::WaitResult r = ManualClock::wait(sources, timeout_ms);
    waited_ms_ += now_ms() - before;
    return r;
}

void TestClock::sleep_ms(int64_t ms) {
    ++sleeps_;
    int64_t before = now_ms();
    ManualClock::sleep_ms(ms);
    slept_ms_ += now_ms() - before;
}

std::string visible(std::string_view bytes) {
    std::string s;
    for (unsigned char c : bytes) {
        switch (c) {
        case '\r': s += "\\r"; break;
        case '\n': s += "\\n"; break;
        case 27: s += "\\e"; break;
        // Doubling the backslash keeps a typed "\r" apart from a real carriage return, so
        // different byte strings never look alike.
        case '\\': s += "\\\\"; break;
        default:
            // Covers the remaining control characters, DEL and the high bytes: 7 becomes \x07.
            if (c < 32 || c >= 127) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                s += hex;
            } else {
                s += static_cast<char>(c);
            }
        }
    }
    return s;
}

}  // namespace qv::test
