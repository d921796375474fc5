// User files: USERINFO.DAT (UserRecord) and SUBUSER.DAT (SubUserRecord).
#pragma once
#include "formats/common.h"
#include "formats/message.h"

namespace qv {

#pragma pack(push, 1)

// UserRecord::flags bits.
enum UserFlag : uint16_t {
    uf_mouse = 1u << 0,        // remote mouse
    uf_ansi_color = 1u << 1,   // ANSI with color
    uf_ansi_mono = 1u << 2,    // ANSI without color (neither: plain ASCII)
    uf_more = 1u << 3,         // More prompts
    uf_level_lo = 1u << 4,     // prompt level: both clear Regular, both set Semi Expert,
    uf_level_hi = 1u << 5,     //   bit 4 alone Expert
    uf_hotkeys = 1u << 6,      // hot keys
    uf_fse = 1u << 7,          // full-screen editor
    uf_enhanced = 1u << 8,     // enhanced ANSI
    uf_exempt = 1u << 10,      // SysOp exemption
    uf_bit11 = 1u << 11,       // shown by display code Ctrl-F I
};

struct UserRecord {
    uint8_t  reserved1[2];         // zero
    char     name[36];             // user name or handle; unique ignoring case
    char     city_state[36];       // city and state
    char     password[16];         // up to 15 characters, compared ignoring case
    uint16_t security_level;       // 0 = locked out
    char     phone[13];            // phone number
    time32   first_call_time;      // "User since"
    time32   last_call_time;       // "Last called", set at the end of every call
    int16_t  screen_lines;         // usable screen lines, 10-25
    uint16_t flags;                // UserFlag bits
    uint16_t calls;                // calls made
    uint8_t  reserved2[4];         // unused
    uint16_t bad_exits;            // calls ended by inactivity
    uint16_t time_today_secs;      // seconds used today
    uint16_t down_k_today;         // kilobytes downloaded today
    uint16_t posts;                // messages posted
    uint16_t up_k;                 // kilobytes uploaded
    uint16_t uploads;              // files uploaded
    uint16_t down_k;               // kilobytes downloaded
    uint16_t downloads;            // files downloaded
    uint16_t bad_uploads;          // uploads that failed testing
    uint16_t bad_downloads;        // downloads that failed
    char     protocol_key;         // key of the default protocol, 0 = none
    char     protocol_name[40];    // name of the default protocol
    int16_t  fse_text_color;       // full-screen editor text color, 0 = default
    int16_t  fse_quote_color;      // full-screen editor quote color, 0 = default
    MessageState msg_state;        // message state on the Main board
    char     ansi_type3;           // 1 when the caller chose ANSI type 3
};
static_assert(sizeof(UserRecord) == 639);
static_assert(offsetof(UserRecord, reserved1) == 0);
static_assert(offsetof(UserRecord, reserved2) == 119);
static_assert(offsetof(UserRecord, name) == 2);
static_assert(offsetof(UserRecord, city_state) == 38);
static_assert(offsetof(UserRecord, password) == 74);
static_assert(offsetof(UserRecord, security_level) == 90);
static_assert(offsetof(UserRecord, phone) == 92);
static_assert(offsetof(UserRecord, first_call_time) == 105);
static_assert(offsetof(UserRecord, last_call_time) == 109);
static_assert(offsetof(UserRecord, screen_lines) == 113);
static_assert(offsetof(UserRecord, flags) == 115);
static_assert(offsetof(UserRecord, calls) == 117);
static_assert(offsetof(UserRecord, bad_exits) == 123);
static_assert(offsetof(UserRecord, time_today_secs) == 125);
static_assert(offsetof(UserRecord, down_k_today) == 127);
static_assert(offsetof(UserRecord, posts) == 129);
static_assert(offsetof(UserRecord, up_k) == 131);
static_assert(offsetof(UserRecord, uploads) == 133);
static_assert(offsetof(UserRecord, down_k) == 135);
static_assert(offsetof(UserRecord, downloads) == 137);
static_assert(offsetof(UserRecord, bad_uploads) == 139);
static_assert(offsetof(UserRecord, bad_downloads) == 141);
static_assert(offsetof(UserRecord, protocol_key) == 143);
static_assert(offsetof(UserRecord, protocol_name) == 144);
static_assert(offsetof(UserRecord, fse_text_color) == 184);
static_assert(offsetof(UserRecord, fse_quote_color) == 186);
static_assert(offsetof(UserRecord, msg_state) == 188);
static_assert(offsetof(UserRecord, ansi_type3) == 638);

struct SubUserRecord {
    char     name[36];             // same as in USERINFO.DAT
    char     city_state[36];       // copied from the user record at creation
    time32   last_call_time;       // creation, and each time the caller leaves
    time32   first_call_time;      // creation
    uint16_t calls;                // +1 each time the caller leaves the sub-board
    uint16_t posts;                // +1 per message posted in the sub-board
    uint8_t  reserved1[8];         // unused
    MessageState msg_state;        // message state in this sub-board
    uint8_t  reserved2[1];         // unused
};
static_assert(sizeof(SubUserRecord) == 543);
static_assert(offsetof(SubUserRecord, name) == 0);
static_assert(offsetof(SubUserRecord, reserved1) == 84);
static_assert(offsetof(SubUserRecord, city_state) == 36);
static_assert(offsetof(SubUserRecord, last_call_time) == 72);
static_assert(offsetof(SubUserRecord, first_call_time) == 76);
static_assert(offsetof(SubUserRecord, calls) == 80);
static_assert(offsetof(SubUserRecord, posts) == 82);
static_assert(offsetof(SubUserRecord, msg_state) == 92);
static_assert(offsetof(SubUserRecord, reserved2) == 542);

#pragma pack(pop)

// What the caller's terminal is, from his flags.
constexpr bool ansi_color(const UserRecord& u) { return (u.flags & uf_ansi_color) != 0; }
constexpr bool ansi_any(const UserRecord& u) { return (u.flags & (uf_ansi_color | uf_ansi_mono)) != 0; }
constexpr bool hot_keys(const UserRecord& u) { return (u.flags & uf_hotkeys) != 0; }

// Prompt levels of a caller (flags bits 4 and 5).
enum class PromptLevel { regular, expert, semi_expert };
constexpr PromptLevel prompt_level(const UserRecord& u) {
    if (!(u.flags & uf_level_lo)) return PromptLevel::regular;
    return (u.flags & uf_level_hi) ? PromptLevel::semi_expert : PromptLevel::expert;
}

}  // namespace qv
