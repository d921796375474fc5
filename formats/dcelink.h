// DCELINK.DAT, in the node's current directory: a text file of up to 20 lines
// "code speed description" for connect codes beyond the SYSTEM.CFG slots.  Each
// line read becomes one DceLinkEntry.
#pragma once
#include "formats/common.h"

namespace qv {

#pragma pack(push, 1)

inline constexpr int kMaxDceEntries = 20;  // lines read from DCELINK.DAT
inline constexpr int kDceLineLen = 60;     // characters of a line read

struct DceLinkEntry {
    int16_t  dce_code;       // numeric result code: the line's first number
    uint16_t dce_speed;      // speed for that code: the second number
                             //   (unsigned, so 38400 and 57600 fit)
    char     dce_text[31];   // text after the line's second blank, at most 30 characters
};
static_assert(sizeof(DceLinkEntry) == 35);
static_assert(offsetof(DceLinkEntry, dce_code) == 0);
static_assert(offsetof(DceLinkEntry, dce_speed) == 2);
static_assert(offsetof(DceLinkEntry, dce_text) == 4);

#pragma pack(pop)

}  // namespace qv
