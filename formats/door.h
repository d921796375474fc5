// DOORCTRL.DAT: the doors of a board; record 0 is door 1.
#pragma once
#include "formats/common.h"

namespace qv {

#pragma pack(push, 1)

inline constexpr int kMaxDoors = 200;  // records the editor keeps per board

struct DoorRecord {
    char     name[81];              // door name as displayed (41 typed)
    int16_t  unused_number;         // "Not Used" of the editor, typed number - 1
    int16_t  dropfile_in_bbs_dir;   // 1 = drop files in the BBS directory, 0 = in door_path
    int16_t  watch_carrier;         // 1 = restart the computer on carrier loss in the door
    uint16_t min_security;          // lowest security level that may open the door
    char     door_path[80];         // door directory with drive letter, ends in a backslash
    char     program[81];           // executable or batch file; "$n" = exit with ERRORLEVEL n
    char     params[81];            // command-line parameters appended after a blank
};
static_assert(sizeof(DoorRecord) == 331);
static_assert(offsetof(DoorRecord, name) == 0);
static_assert(offsetof(DoorRecord, unused_number) == 81);
static_assert(offsetof(DoorRecord, dropfile_in_bbs_dir) == 83);
static_assert(offsetof(DoorRecord, watch_carrier) == 85);
static_assert(offsetof(DoorRecord, min_security) == 87);
static_assert(offsetof(DoorRecord, door_path) == 89);
static_assert(offsetof(DoorRecord, program) == 169);
static_assert(offsetof(DoorRecord, params) == 250);

#pragma pack(pop)

}  // namespace qv
