// SECURITY.DAT: the daily time and download allowances of each security level,
// sorted by ascending level.
#pragma once
#include "formats/common.h"

namespace qv {

#pragma pack(push, 1)

inline constexpr int kMaxSecurityLevels = 100;  // records the editor keeps

struct SecurityLevel {
    uint16_t level;       // security level 1-64000; 0 marks an empty record
    uint16_t day_secs;    // time allowed per day, in seconds
    uint16_t day_k;       // download kilobytes allowed per day
};
static_assert(sizeof(SecurityLevel) == 6);
static_assert(offsetof(SecurityLevel, level) == 0);
static_assert(offsetof(SecurityLevel, day_secs) == 2);
static_assert(offsetof(SecurityLevel, day_k) == 4);

#pragma pack(pop)

}  // namespace qv
