// Message base records: the area list MSGCTRL.DAT, the per-area index
// MSG<n>.IDX, and the caller's per-board MessageState.  The texts of all areas
// of a board are one byte stream, MSGTEXT.DAT: lines of at most 80 bytes, each
// ending in CR LF, with no header and no separators.
#pragma once
#include "formats/common.h"

namespace qv {

#pragma pack(push, 1)

inline constexpr int kStateAreas = 200;      // areas with room in MessageState
inline constexpr int kMaxMessageAreas = 500; // areas the editor allows per board
inline constexpr int kMaxTextLine = 80;      // bytes of a stored text line with its CR LF

// MessageArea::area_flags bits.  One of standard, net and echo (neither net
// nor echo behaves as standard); exactly one of the four restrictions.
enum AreaFlag : uint8_t {
    area_standard = 1u << 0,      // Standard messages
    area_net = 1u << 1,           // Net messages: any name may be addressed
    area_echo = 1u << 3,          // Echo messages: any name may be addressed
    area_unrestricted = 1u << 4,  // public and private messages
    area_private_only = 1u << 5,  // private messages only
    area_public_only = 1u << 6,   // public messages only
    area_read_only = 1u << 7,     // only callers of sysop_security may post
};

// MSGCTRL.DAT: record i describes message area i (callers see i + 1).
struct MessageArea {
    char     title[36];            // area name; the editor writes "Area %d" when empty
    uint16_t min_security;         // minimum level to read or post in the area
    uint16_t sysop_security;       // level to see others' private and deleted messages,
                                   //   delete others' messages, post in a read-only area
    uint8_t  reserved1[2];         // zero
    uint8_t  area_flags;           // AreaFlag bits; read and written as this one byte
                                   //   (the DOS program's 16-bit word reached into the
                                   //   next record, whose first byte it never changed)
};
static_assert(sizeof(MessageArea) == 43);
static_assert(offsetof(MessageArea, title) == 0);
static_assert(offsetof(MessageArea, min_security) == 36);
static_assert(offsetof(MessageArea, sysop_security) == 38);
static_assert(offsetof(MessageArea, reserved1) == 40);
static_assert(offsetof(MessageArea, area_flags) == 42);

// MessageIndexEntry::msg_flags bits.
enum MsgFlag : uint16_t {
    msg_deleted = 1u << 0,         // deleted: number, text and thread links stay
    msg_private = 1u << 1,         // private to the addressee
    msg_received = 1u << 2,        // read by the addressee
};

// MSG<n>.IDX: entry k is message k + 1 of area n, in the order written.
// Thread links are 0-based message numbers; 0 means no link.
struct MessageIndexEntry {
    char     to[36];               // addressee: a user name, "All", any name in Net/Echo
    char     from[36];             // the author's user name
    char     subject[73];          // at most 72 characters
    time32   written;              // when the message was saved
    uint16_t reply_to;             // 0-based message this one answers; 0 when not a reply
    uint16_t thread_prev;          // previous message of the thread; 0 = none
    uint16_t thread_next;          // next message of the thread; 0 = none
    uint16_t msg_flags;            // MsgFlag bits
    int32_t  text_offset;          // first text line's byte offset in MSGTEXT.DAT
    uint16_t line_count;           // text lines stored
};
static_assert(sizeof(MessageIndexEntry) == 163);
static_assert(offsetof(MessageIndexEntry, to) == 0);
static_assert(offsetof(MessageIndexEntry, from) == 36);
static_assert(offsetof(MessageIndexEntry, subject) == 72);
static_assert(offsetof(MessageIndexEntry, written) == 145);
static_assert(offsetof(MessageIndexEntry, reply_to) == 149);
static_assert(offsetof(MessageIndexEntry, thread_prev) == 151);
static_assert(offsetof(MessageIndexEntry, thread_next) == 153);
static_assert(offsetof(MessageIndexEntry, msg_flags) == 155);
static_assert(offsetof(MessageIndexEntry, text_offset) == 157);
static_assert(offsetof(MessageIndexEntry, line_count) == 161);

// A caller's message state for one board (kept in UserRecord and SubUserRecord).
struct MessageState {
    uint8_t  scan_bits[25];        // new-scan selection: bit (i % 8) of byte i / 8
    uint16_t high_read[200];       // 0-based highest message read per area
    uint8_t  mail_bits[25];        // new mail waiting: bit (i % 8) of byte i / 8
};
static_assert(sizeof(MessageState) == 450);
static_assert(offsetof(MessageState, scan_bits) == 0);
static_assert(offsetof(MessageState, high_read) == 25);
static_assert(offsetof(MessageState, mail_bits) == 425);
static_assert(sizeof(MessageState::high_read) / sizeof(uint16_t) == kStateAreas);
static_assert(sizeof(MessageState::scan_bits) * 8 == kStateAreas);
static_assert(sizeof(MessageState::mail_bits) * 8 == kStateAreas);

#pragma pack(pop)

// The message maintenance locks in the common directory (bbb is the board:
// its sub-board number counted from 000, kMainBoardLockNumber for the Main
// board).  MM<bbb>.LOK: a maintenance program works on the board's message
// base, and the nodes keep out of it.  OM<nnn><bbb>.LOK: node nnn has it
// open, and holds the file locked while it exists.
inline constexpr int kMainBoardLockNumber = 999;
inline constexpr const char* kMaintLockName = "MM%.3d.LOK";     // the board
inline constexpr const char* kOpenLockName = "OM%.3d%.3d.LOK";  // the node, the board
inline constexpr const char* kOpenLockPattern = "OM???%.3d.LOK";  // any node's, of the board

}  // namespace qv
