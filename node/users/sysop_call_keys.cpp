// The SysOp keys that act on the call in progress: the caller's record, time,
// security level and the forced hang-up.  Each acts only while a caller is on.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "node/comm/console.h"
#include "node/comm/modem.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/users/limits.h"
#include "node/comm/log.h"
#include "node/users/session.h"
#include "node/users/sysop_keys_internal.h"
#include "platform/clock.h"

namespace qv::sysop {

namespace {

constexpr size_t kMinutesMax = 5;   // digits of a time change
constexpr size_t kLevelMax = 5;     // digits of a security level
constexpr long kLowestLevel = 1;
// The ceiling lies below 65535, so a level that passes the range check fits the record's 16-bit
// field without wrapping.
constexpr long kHighestLevel = 63999;
constexpr int kTimeSubtract = 0;    // adjust_time kinds
constexpr int kTimeAdd = 1;
constexpr int kEventForcedOff = 20;
// The siren swept the PC speaker for about five seconds; here the terminal
// bell rings this often.
constexpr int kSirenBells = 3;

// MM-DD-YY of a clock value, local time.
std::string date_text(time32 t) {
    // tm_mon counts from 0 and tm_year from 1900, so a tm_year of 124 prints as 24. The remainders
    // hold each part to two digits.
    const std::tm tm = plat::local_tm(t);
    char text[16];
    std::snprintf(text, sizeof text, "%.2d-%.2d-%.2d", (tm.tm_mon + 1) % 100, tm.tm_mday % 100,
                  tm.tm_year % 100);
    return text;
}

// Text beyond 159 characters is cut off. The arguments go through C varargs, so strings must be
// passed as c_str() and integers must match their format letter.
std::string fmt(const char* format, auto... args) {
    char buf[160];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

// A slot may be full and have no terminator, as a 13-character phone number is, so the copy
// supplies the one that %s needs.
std::string slot_str(std::string_view s) { return std::string(s); }

// After added time the caller's prompt is drawn again (the question and the
// SysOp's answer took its place on the local screen).
int change_time(Session& n, int kind) {
    if (!caller_on(n)) return 0;
    const int done = kind == kTimeAdd ? kKeyRedraw : kKeyDone;
    local_text(n, fmt("\r\nMinutes to %s user's time, (Enter)=none? ",
                      kind == kTimeAdd ? "add to" : "subtract from"));
    const std::string typed = local_line(n, kMinutesMax);
    if (typed.empty()) return done;
    adjust_time(n, kind, std::atol(typed.c_str()) * 60L);
    check_time(n);
    return done;
}

}  // namespace

int show_caller_record(Session& n) {
    if (!caller_on(n)) return 0;
    const UserRecord& u = n.call.user;
    n.call.local_video = 0;
    local_cls(n);
    local_text(n, fmt("User: %s\r\nSecLvl: %u\r\n", slot_str(slot_text(u.name)).c_str(),
                      unsigned{u.security_level}));
    local_text(n, fmt("City/state: %s\r\nPhone: %s\r\n", slot_str(slot_text(u.city_state)).c_str(),
                      slot_str(slot_text(u.phone)).c_str()));
    local_text(n, fmt("User since: %s\r\n", date_text(u.first_call_time).c_str()));
    local_text(n, fmt("Last called:  %s\r\n", date_text(u.last_call_time).c_str()));
    local_text(n, fmt("Calls: %u\r\nTime Today: %u\r\nPosts: %u\r\n", unsigned{u.calls},
                      unsigned{u.time_today_secs} / 60u, unsigned{u.posts}));
    local_text(n, fmt("UpK: %u\r\nUps: %u\r\nDownK: %u\r\nDowns: %u\r\n", unsigned{u.up_k},
                      unsigned{u.uploads}, unsigned{u.down_k}, unsigned{u.downloads}));
    local_text(n, fmt("BadUps: %u\r\nBadDowns: %u\r\nBadExits: %u\r\n", unsigned{u.bad_uploads},
                      unsigned{u.bad_downloads}, unsigned{u.bad_exits}));
    local_text(n, "\r\n\nF5 to exit and activate display.");
    return kKeyDone;
}

int add_time(Session& n) { return change_time(n, kTimeAdd); }

int subtract_time(Session& n) { return change_time(n, kTimeSubtract); }

// The caller was told to wait: his prompt is drawn again after the change.
int change_security(Session& n) {
    if (!caller_on(n)) return 0;
    out_color_str(n, kColorLightRed, "\r\nSysOp adjusting security level, please wait.");
    local_text(n, "\r\nEnter new security level: (Enter)=no change? ");
    const std::string typed = local_line(n, kLevelMax);
    if (typed.empty()) return kKeyRedraw;
    const long level = std::atol(typed.c_str());
    if (level < kLowestLevel || level > kHighestLevel) {
        dumpRbuf(n);
        local_text(n, "\r\nEntry out of range");
        return kKeyRedraw;
    }
    UserRecord& u = n.call.user;
    u.security_level = static_cast<uint16_t>(level);
    u.time_today_secs = 0;
    setup_limits(n);
    local_text(n, "\r\nAdjusting User's time and K limits...");
    return kKeyRedraw;
}

int force_off(Session& n) {
    if (!caller_on(n)) return 0;
    local_text(n, "\r\nForce user off (Y/N)?");
    const int k = wait_local_key(n);
    if (k != 'Y' && k != 'y') return kKeyDone;
    for (int i = 0; i < kSirenBells; ++i) console_bell(n);
    console_flush(n);
    hangup(n);
    syslog(n, kEventForcedOff, "by SysOp");
    return kKeyDone;
}

}  // namespace qv::sysop
