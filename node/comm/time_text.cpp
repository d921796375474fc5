/*
 * Turns a clock value into fixed-width local-time text, taking English names from its own tables
 * so that the C locale cannot change them.
 */
#include "node/comm/time_text.h"

#include <cstdio>

#include "platform/clock.h"

namespace qv {

namespace {

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

}  // namespace

std::string time_stamp(time32 t) {
    const std::tm tm = plat::local_tm(t);
    char buf[32];
    // The day is blank-padded and the year cut to two digits: "09:05  3-Mar-07 ".
    std::snprintf(buf, sizeof buf, "%.2d:%.2d %2d-%.3s-%.2d ", tm.tm_hour, tm.tm_min, tm.tm_mday,
                  kMonths[tm.tm_mon % 12], (tm.tm_year + 1900) % 100);
    return buf;
}

std::string clock_text(time32 t) {
    const std::tm tm = plat::local_tm(t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kDays[tm.tm_wday % 7],
                  kMonths[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  tm.tm_year + 1900);
    // A four-digit year gives exactly 24 characters, without asctime's newline.
    return std::string(buf).substr(0, 24);
}

}  // namespace qv
