// MOUSECFG.DAT, in a board's startup path: the screen regions the remote mouse
// clicks select, per menu and per list.  Without the file there is no mouse.
#pragma once
#include "formats/common.h"

namespace qv {

#pragma pack(push, 1)

inline constexpr int kListRegions = 50;  // regions of each list table
inline constexpr int kQuitRegion = 49;   // the list region of the [ Quit ] button

// A click is in the region when its row equals `row` and its column lies
// from `first_col` to `last_col`.
struct MouseRegion {
    uint16_t row;        // screen row, 1-based
    uint16_t first_col;  // first column, 1-based
    uint16_t last_col;   // last column
};
static_assert(sizeof(MouseRegion) == 6);
static_assert(offsetof(MouseRegion, row) == 0);
static_assert(offsetof(MouseRegion, first_col) == 2);
static_assert(offsetof(MouseRegion, last_col) == 4);

// Region i of a menu selects command i; region i of a list selects entry i.
// The file menu comes before the message menu in the file.
struct MouseConfig {
    MouseRegion main_menu[15];       // main menu commands
    MouseRegion file_menu[16];       // files menu commands
    MouseRegion msg_menu[15];        // message menu commands
    MouseRegion msg_area_list[50];   // message area list
    MouseRegion file_area_list[50];  // file area list (also search and move choices)
    MouseRegion bulletin_list[50];   // bulletin list
    MouseRegion door_list[50];       // door list
    MouseRegion subboard_list[50];   // sub-board list
    uint8_t     reserved1[300];      // unused
};
static_assert(sizeof(MouseConfig) == 2076);
static_assert(offsetof(MouseConfig, main_menu) == 0);
static_assert(offsetof(MouseConfig, file_menu) == 90);
static_assert(offsetof(MouseConfig, msg_menu) == 186);
static_assert(offsetof(MouseConfig, msg_area_list) == 276);
static_assert(offsetof(MouseConfig, file_area_list) == 576);
static_assert(offsetof(MouseConfig, bulletin_list) == 876);
static_assert(offsetof(MouseConfig, door_list) == 1176);
static_assert(offsetof(MouseConfig, subboard_list) == 1476);
static_assert(offsetof(MouseConfig, reserved1) == 1776);
static_assert(sizeof(MouseConfig::door_list) / sizeof(MouseRegion) == kListRegions);

#pragma pack(pop)

}  // namespace qv
