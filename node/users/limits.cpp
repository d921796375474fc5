// Security levels and the time of a call: the daily allowances of SECURITY.DAT,
// the time checks with their warnings, the hour windows, the upload credit and
// the auto-logoff countdown.
#include "node/users/limits.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>

#include "formats/security.h"
#include "node/users/logoff.h"
#include "node/comm/console.h"
#include "node/comm/display.h"
#include "node/comm/modem.h"
#include "node/comm/mouse.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/comm/log.h"
#include "node/users/session.h"
#include "node/users/sysop_keys.h"
#include "platform/clock.h"
#include "platform/dirsearch.h"
#include "platform/file.h"

namespace qv {

namespace {

constexpr int kColorWarn = 12;
constexpr int kColorCredit = 15;
constexpr int kSecsPerDay = 86400;
constexpr int kEventMargin = 300;       // no call may run into the last 5 minutes before an event
constexpr int kWarn5At = 360;           // the five-minute warning, 6 minutes before the end
constexpr int kWarn2At = 180;           // the two-minute warning, 3 minutes before the end
constexpr int kStatusEverySecs = 60;
constexpr int64_t kOutputWaitMs = 60000;  // longest wait for the output to leave
constexpr int kAutoLogoffSecs = 9;
constexpr int kKeyEnter = 13;
constexpr int kKeyMouseReport = 11;

time32 now() { return plat::clock().now(); }

int32_t clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}
int16_t clamp16(int64_t v) {
    return static_cast<int16_t>(std::clamp<int64_t>(v, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

// Waits until what was sent has left, or the caller is lost.
void wait_output(Session& n) {
    plat::Stopwatch sw;
    while (tx_pending(n) > 0 && sw.ms() < kOutputWaitMs) serial_wait(n, kOutputWaitMs - sw.ms());
}

void show_warning(Session& n, std::string_view text) { out_color_str(n, kColorWarn, text); }

// The allowances of the highest level in SECURITY.DAT that is not above the
// caller's.  Returns false when the file cannot be opened.
bool read_security(Session& n) {
    plat::File f;
    if (plat::open_file(f, n.paths.resolve(n.startup_dir() + "SECURITY.DAT"), plat::Access::read,
                        plat::Share::deny_none) != plat::IoErr::ok)
        return false;
    std::array<SecurityLevel, kMaxSecurityLevels> recs{};
    const long got = f.read(recs.data(), sizeof recs);
    const size_t count = got > 0 ? static_cast<size_t>(got) / sizeof(SecurityLevel) : 0;
    CallTime& t = n.call.time;
    const uint16_t level = n.call.user.security_level;
    // A caller below every level gets no allowance rather than the last caller's.
    t.time_allowed = 0;
    t.level_secs = 0;
    t.k_left = 0;
    t.level_k = 0;
    for (size_t i = 0; i < count; ++i) {
        const SecurityLevel& r = recs[i];
        if (r.level == 0 || r.level > level) continue;  // 0 is an empty record
        t.time_allowed = t.level_secs = r.day_secs;
        t.level_k = r.day_k;
        t.k_left = r.day_k;
        if (r.level == level) break;
    }
    return true;
}

// A call on a later calendar day than the last one, or more than 24 hours
// after it, starts the day's time and downloads afresh.
bool new_day(time32 last_call, time32 logon) {
    if (static_cast<int64_t>(last_call) + kSecsPerDay < logon) return true;
    const std::tm a = plat::local_tm(last_call);
    const std::tm b = plat::local_tm(logon);
    return b.tm_year > a.tm_year || (b.tm_year == a.tm_year && b.tm_yday > a.tm_yday);
}

// Keeps the call out of the five minutes before the next maintenance event.
// Returns false when the call is refused.
bool limit_for_event(Session& n) {
    CallTime& t = n.call.time;
    if (n.next_event_time == 0) return true;
    const int64_t d = static_cast<int64_t>(n.next_event_time) - t.logon_time;
    // An event whose time has passed was missed while the node was busy; it
    // will not run during this call.
    if (d < 0) return true;
    if (d <= kEventMargin) {
        show_warning(n, "\r\nSystem event in under 5 mins. Please call back later.\r\n");
        wait_output(n);
        hangup(n);
        return false;
    }
    if (static_cast<int64_t>(t.logon_time) + t.time_allowed > n.next_event_time - kEventMargin) {
        t.time_allowed = clamp32(d - kEventMargin);
        char buf[120];
        std::snprintf(buf, sizeof buf,
                      "\r\nSystem event in %ld mins. Your time this call has been limited to %ld mins.",
                      static_cast<long>(d / 60), static_cast<long>(t.time_allowed / 60));
        show_warning(n, buf);
        wait_ms(n, 2000);
    }
    return true;
}

// What each kind of hour window reads and shows.
struct HoursKind {
    char (BoardSettings::*window)[13];
    const char* screen;   // refusal screen in the Main board's screens directory
    const char* refusal;  // shown when that screen does not exist
    bool exempt_passes;   // the SysOp exemption lets the caller through
};
constexpr std::array<HoursKind, 3> kHoursKinds = {{
    {&BoardSettings::page_hours, "NOPAGE", "\r\nPaging hours are %s", false},
    {&BoardSettings::download_hours, "NODOWNS", "\r\nDownloading hours are %s", true},
    {&BoardSettings::door_hours, "NODOORS", "\r\nDoor access hours are %s", true},
}};

bool screen_exists(Session& n, const std::string& dos_dir, std::string_view name) {
    return !plat::find_files(n.paths, dos_dir + std::string(name) + ".*").empty();
}

// A key that ends the auto-logoff countdown: from the modem first, else from
// the local keyboard; -1 when none waits.
int countdown_key(Session& n) {
    if (rx_count(n) == 0) serial_poll_input(n);
    if (rx_count(n) > 0) return read_char(n);
    return poll_key(n);
}

}  // namespace

void setup_limits(Session& n) {
    CallTime& t = n.call.time;
    UserRecord& u = n.call.user;
    t.warned5 = t.warned2 = 0;
    t.logon_time = now();
    t.credit_secs = 0;
    if (!read_security(n)) {
        errlog(n, 4, "SECURITY.DAT, exiting");
        hangup(n);
        sysop_shutdown(n);
    }
    if (new_day(u.last_call_time, t.logon_time)) {
        u.time_today_secs = 0;
        u.down_k_today = 0;
    }
    t.time_allowed -= u.time_today_secs;
    if (t.time_allowed <= 0) {
        show_warning(n, "You have exceeded your time allowed for today!\r\n");
        wait_output(n);
        hangup(n);
        return;
    }
    const int32_t call_limit = n.call.call_limit_mins * 60;
    if (n.call.call_limit_mins > 0 && t.time_allowed > call_limit) t.time_allowed = call_limit;
    if (!limit_for_event(n)) return;
    t.k_left = clamp32(static_cast<int64_t>(t.level_k) - u.down_k_today);
    check_time(n);
}

void check_time(Session& n) {
    CallTime& t = n.call.time;
    const time32 now_t = now();
    t.now_time = now_t;
    if (!n.call.logged_on) return;
    const int64_t left = call_secs_left(t, now_t);
    std::snprintf(t.time_left_str, sizeof t.time_left_str, "%ld",
                  static_cast<long>(std::clamp<int64_t>(left / 60, -99999, 999999)));
    t.secs_left = clamp16(left);
    if (static_cast<int64_t>(now_t) >= static_cast<int64_t>(t.last_status) + kStatusEverySecs) {
        status_line(n);
        t.last_status = now_t;
    }
    if (left <= 0) {
        // Once the line is dropped the caller is told and logged only once.
        if (!n.call.connected) return;
        show_warning(n, "\r\nYou have exceeded your time allowed in a 24 hour period!\r\n");
        wait_output(n);
        wait_ms(n, 1000);
        hangup(n);
        syslog(n, 21, "Exceeded time limit, user logged off.");
    } else if (left <= kWarn2At && !t.warned2) {
        show_warning(n, "\r\a\aYou have 2 minutes remaining this call\r");
        wait_ms(n, 2000);
        t.warned2 = t.warned5 = 1;
    } else if (left <= kWarn5At && !t.warned5) {
        show_warning(n, "\r\a\aYou have 5 minutes remaining this call\r");
        wait_ms(n, 2000);
        t.warned5 = 1;
    }
}

void adjust_time(Session& n, int kind, long secs) {
    CallTime& t = n.call.time;
    switch (kind) {
    case 0:
        t.time_allowed = clamp32(static_cast<int64_t>(t.time_allowed) - secs);
        break;
    case 1:
        t.time_allowed = clamp32(static_cast<int64_t>(t.time_allowed) + secs);
        t.warned5 = t.warned2 = 0;
        break;
    case 2: {
        const int64_t credit = static_cast<int64_t>(secs) * n.cfg.upload_credit;
        char buf[80];
        std::snprintf(buf, sizeof buf, "\r\nGranting upload time credit of %ld mins.",
                      static_cast<long>(credit / 60));
        out_color_str(n, kColorCredit, buf);
        t.credit_secs = clamp32(t.credit_secs + credit);
        t.time_allowed = clamp32(t.time_allowed + credit);
        break;
    }
    default:
        break;
    }
}

int hours_ok(Session& n, int kind) {
    if (kind < 1 || kind > static_cast<int>(kHoursKinds.size())) return 1;
    const HoursKind& k = kHoursKinds[kind - 1];
    if (k.exempt_passes && (n.call.user.flags & uf_exempt)) return 1;
    const std::string window(slot_text(n.board().*k.window));
    // Hours and minutes are compared separately: 08:00-17:00 allows 08:00 to
    // 17:59 (a closing minute of 0 means the whole hour), and a window that
    // crosses midnight allows nothing.
    int h1 = 0, m1 = 0, h2 = 0, m2 = 0;
    (void)std::sscanf(window.c_str(), "%d:%d-%d:%d", &h1, &m1, &h2, &m2);
    if (m2 == 0) m2 = 61;
    const std::tm tm = plat::local_tm(now());
    if (h1 <= tm.tm_hour && tm.tm_hour <= h2 && m1 <= tm.tm_min && tm.tm_min <= m2) return 1;
    if (screen_exists(n, n.main_screens, k.screen)) {
        showa(n, scr_main_screens, k.screen);
    } else {
        char buf[64];
        std::snprintf(buf, sizeof buf, k.refusal, window.c_str());
        show_warning(n, buf);
        wait_ms(n, 2000);
    }
    return 0;
}

void auto_logoff(Session& n) {
    dumpRbuf(n);
    plat::Stopwatch sw;
    const char* label = n.call.mouse_mode ? "click" : "Enter";
    for (int left = kAutoLogoffSecs; left >= 1; --left) {
        char buf[100];
        std::snprintf(buf, sizeof buf,
                      "\rAuto logoff in %.2d seconds. (%s)=logoff now, any other key to abort. ",
                      left, label);
        show_warning(n, buf);
        const int64_t tick_end = static_cast<int64_t>(kAutoLogoffSecs - left + 1) * 1000;
        for (int64_t rest = tick_end - sw.ms(); rest > 0; rest = tick_end - sw.ms()) {
            if (!test_cd(n)) return;
            const int key = countdown_key(n);
            // A click is the mouse's Enter; without the mouse 11 is any other key.
            if (key == kKeyEnter || (key == kKeyMouseReport && mouse_lead_in(n))) {
                logoff(n);
                return;
            }
            if (key == kKeyLost) return;
            if (key >= 0 && key != kKeyDone) return;  // any other key keeps the caller on
            serial_wait(n, rest);
        }
    }
    logoff(n);
}

int touch_file(Session& n, std::string_view dos_path) {
    const plat::IoErr e = plat::touch_file(n.paths.resolve(dos_path));
    if (e == plat::IoErr::ok) return 1;
    if (e != plat::IoErr::not_found) errlog(n, 3, "ecfh");
    return 0;
}

}  // namespace qv
