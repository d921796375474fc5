// MAINT.DAT: the node's maintenance events, and the moment the next one is
// due.  Running an event belongs to the waiting loop.
#include "node/core/events.h"

#include <cstdio>
#include <new>
#include <string>

#include "formats/record_io.h"
#include "node/comm/console.h"
#include "node/core/log.h"
#include "node/core/node.h"
#include "platform/clock.h"
#include "platform/file.h"

namespace qv {

namespace {

constexpr int kErrMemory = 6;
constexpr int kSecsPerHour = 3600;
constexpr int kSecsPerMinute = 60;
constexpr int kHoursPerDay = 24;
constexpr int kLastHour = 24;    // "24:00" is midnight at the end of the day
constexpr int kLastMinute = 59;

void no_events(Node& n) {
    n.events.events.clear();
    n.events.next_index = -1;
    n.next_event_time = 0;
    n.screen.next_event_hhmm.clear();
}

// An event time "hh:mm" as its hour and minute; false when it does not read
// as two numbers or lies outside the day.
bool event_clock(const MaintEvent& e, int& hour, int& minute) {
    const std::string text(slot_text(e.event_time));
    if (std::sscanf(text.c_str(), "%d:%d", &hour, &minute) != 2) return false;
    return hour >= 0 && hour <= kLastHour && minute >= 0 && minute <= kLastMinute;
}

void choose(Node& n, int index, time32 due) {
    n.events.next_index = index;
    n.next_event_time = due;
    n.screen.next_event_hhmm = std::string(slot_text(n.events.events[index].event_time));
}

}  // namespace

void load_maint_events(Node& n) {
    no_events(n);
    plat::File f;
    if (plat::open_file(f, n.paths.resolve("MAINT.DAT"), plat::Access::read,
                        plat::Share::deny_none) != plat::IoErr::ok)
        return;
    std::vector<MaintEvent> all;
    if (!read_records(f, all)) {
        local_cls(n);
        errlog(n, kErrMemory, "events");
        return;
    }
    try {
        for (const MaintEvent& e : all)
            if (e.event_flags & ev_enabled) n.events.events.push_back(e);
    } catch (const std::bad_alloc&) {
        no_events(n);
        local_cls(n);
        errlog(n, kErrMemory, "events");
        return;
    }
    compute_next_event(n);
}

// The seconds of "now" are kept: the event is due at its minute plus the
// seconds of the moment of computation.
void compute_next_event(Node& n) {
    const std::vector<MaintEvent>& ev = n.events.events;
    if (ev.empty()) {
        no_events(n);
        return;
    }
    const time32 now = plat::clock().now();
    const std::tm t = plat::local_tm(now);
    const uint8_t today = maint_day_bit(t.tm_wday);
    int hour = 0, minute = 0;
    for (size_t i = 0; i < ev.size(); ++i) {
        if (!(ev[i].event_flags & today) || !event_clock(ev[i], hour, minute)) continue;
        if (hour < t.tm_hour) continue;
        if (hour > t.tm_hour || minute > t.tm_min) {
            choose(n, static_cast<int>(i),
                   now + (hour - t.tm_hour) * kSecsPerHour + (minute - t.tm_min) * kSecsPerMinute);
            return;
        }
    }
    // Tomorrow's first event, whatever its days: the earliest time of day.
    // A first record whose time cannot be read gives way to the next one
    // that can.
    for (size_t i = 0; i < ev.size(); ++i) {
        if (!event_clock(ev[i], hour, minute)) continue;
        choose(n, static_cast<int>(i),
               now + (kHoursPerDay + hour - t.tm_hour) * kSecsPerHour +
                   (minute - t.tm_min) * kSecsPerMinute);
        return;
    }
    n.events.next_index = -1;
    n.next_event_time = 0;
    n.screen.next_event_hhmm.clear();
}

}  // namespace qv
