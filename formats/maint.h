// MAINT.DAT: the maintenance events of a node, in its startup directory,
// sorted by event_time as text.
#pragma once
#include "formats/common.h"

namespace qv {

#pragma pack(push, 1)

inline constexpr int kMaxMaintEvents = 100;  // records the editor keeps

// MaintEvent::event_flags bits.  The editor stored the flags as a 16-bit word
// whose high byte event_time then overwrote, so only this byte carries flags.
enum MaintFlag : uint8_t {
    ev_enabled = 1u << 0,    // the event is ON
    ev_sunday = 1u << 1,     // runs on Sunday
    ev_monday = 1u << 2,     // runs on Monday
    ev_tuesday = 1u << 3,    // runs on Tuesday
    ev_wednesday = 1u << 4,  // runs on Wednesday
    ev_thursday = 1u << 5,   // runs on Thursday
    ev_friday = 1u << 6,     // runs on Friday
    ev_saturday = 1u << 7,   // runs on Saturday
};

// The event_flags bit of a weekday, 0 = Sunday ... 6 = Saturday (tm_wday).
constexpr uint8_t maint_day_bit(int wday) { return static_cast<uint8_t>(ev_sunday << wday); }

struct MaintEvent {
    uint8_t event_flags;     // MaintFlag bits
    char    event_time[6];   // "HH:MM", 24-hour clock
    int16_t errorlevel;      // 0 = none; else the node ends with this ERRORLEVEL
    uint8_t reserved1[2];    // zero
    char    command[60];     // program with path and arguments, or "execscript <script>";
                             //   empty = none
    int16_t reboot_after;    // 1 = restart the computer after command has run
};
static_assert(sizeof(MaintEvent) == 73);
static_assert(offsetof(MaintEvent, event_flags) == 0);
static_assert(offsetof(MaintEvent, event_time) == 1);
static_assert(offsetof(MaintEvent, errorlevel) == 7);
static_assert(offsetof(MaintEvent, reserved1) == 9);
static_assert(offsetof(MaintEvent, command) == 11);
static_assert(offsetof(MaintEvent, reboot_after) == 71);
static_assert(maint_day_bit(0) == ev_sunday && maint_day_bit(6) == ev_saturday);

#pragma pack(pop)

}  // namespace qv
