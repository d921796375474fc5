// MAINT.DAT: the node's maintenance events, the moment the next one is due,
// and running it.  The waiting loop starts a due event and afterwards opens
// the port and initialises the modem again.
#include "node/core/events.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "platform/record_io.h"
#include "node/comm/console.h"
#include "node/comm/modem.h"
#include "node/comm/serial.h"
#include "node/boards/command_line.h"
#include "node/comm/log.h"
#include "node/core/node.h"
#include "node/core/reboot.h"
#include "node/core/scripts.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/spawn.h"

namespace qv {

namespace {

constexpr int kErrMemory = 6;
constexpr int kSecsPerHour = 3600;
constexpr int kSecsPerMinute = 60;
constexpr int kHoursPerDay = 24;
constexpr int kLastHour = 24;    // "24:00" is midnight at the end of the day
constexpr int kLastMinute = 59;
constexpr int kEventWindowSecs = 5;  // an event later than this after its time is missed
constexpr int kLogFree = 21;         // NODE.LOG: the text is the whole line
constexpr int kModemOk = 0;          // the result code the off-hook command must give
constexpr std::string_view kScriptWord = "execscript";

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

// "execscript" (in any case) at the start of the command.
bool is_script(std::string_view command) {
    if (command.size() < kScriptWord.size()) return false;
    for (size_t i = 0; i < kScriptWord.size(); ++i) {
        char c = command[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kScriptWord[i]) return false;
    }
    return true;
}

// The script of an "execscript" command: what follows its first blank.
std::string script_of(std::string_view command) {
    const size_t blank = command.find(' ');
    return blank == std::string_view::npos ? std::string() : std::string(command.substr(blank + 1));
}

// No caller can ring in while the event runs.
void take_line_off_hook(Node& n) {
    const std::string_view cmd = slot_text(n.cfg.offhook_cmd);
    if (cmd.empty()) return;
    const int tries = std::max(1, n.cfg.max_init_tries + 1);
    for (int i = 0; i < tries; ++i)
        if (mdm_cmd(n, cmd) == kModemOk) return;
}

// The event's program, through the command interpreter, on the local
// console (it may show its progress there, as on the DOS screen).
void run_command(Node& n, std::string_view command) {
    const std::string line = command_line(n, command);
    console_suspend(n);
    (void)plat::run_shell(n.shell, line, n.paths.current_dir());
    console_resume(n);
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

namespace qv {

EventWindow event_window(const Node& n) {
    if (n.next_event_time == 0) return EventWindow::none;
    const int64_t since = int64_t{plat::clock().now()} - n.next_event_time;
    if (since < 0) return EventWindow::not_yet;
    return since <= kEventWindowSecs ? EventWindow::due : EventWindow::missed;
}

void run_maint_event(Node& n) {
    const int index = n.events.next_index;
    if (index < 0 || index >= static_cast<int>(n.events.events.size())) return compute_next_event(n);
    const MaintEvent e = n.events.events[static_cast<size_t>(index)];
    const std::string command(slot_text(e.command));
    const int level = e.errorlevel;
    if (!command.empty()) syslog(n, kLogFree, "Maint: " + command + " ");
    else syslog(n, kLogFree, "Maint: exited with errorlevel " + std::to_string(level));
    take_line_off_hook(n);
    if (is_script(command)) {
        run_node_script(n, script_of(command));
        release_port_vector(n);
        return compute_next_event(n);
    }
    // The modem stays off hook while the port is let go, for the event's
    // programs or the start script.
    release_port_vector(n);
    if (level != 0) node_exit(n, level);
    if (!command.empty()) {
        run_command(n, command);
        if (e.reboot_after == 1) {
            syslog(n, kLogFree, "System rebooted");
            reboot_node(n);
        }
    }
    compute_next_event(n);
}

void pass_missed_event(Node& n) {
    syslog(n, kLogFree, "Maint: missed the event of " + n.screen.next_event_hhmm);
    compute_next_event(n);
}

}  // namespace qv
