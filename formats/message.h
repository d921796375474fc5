// Message base records: the caller's per-board MessageState.
#pragma once
#include "formats/common.h"

namespace qv {

#pragma pack(push, 1)

inline constexpr int kStateAreas = 200;  // areas with room in MessageState

// A caller's message state for one board (kept in UserRecord and SubUserRecord).
struct MessageState {
    uint8_t  scan_bits[25];        // new-scan selection: bit (i % 8) of byte i / 8
    uint16_t high_read[200];       // 0-based highest message read per area
    uint8_t  mail_bits[25];        // new mail waiting: bit (i % 8) of byte i / 8
};
static_assert(sizeof(MessageState) == 450);
static_assert(offsetof(MessageState, high_read) == 25);
static_assert(offsetof(MessageState, mail_bits) == 425);

#pragma pack(pop)

}  // namespace qv
