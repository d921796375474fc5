// MENUS.DAT: the three menus of a board (main, message, files), in that order,
// in the board's startup path.
#pragma once
#include "formats/common.h"

namespace qv {

#pragma pack(push, 1)

// Record order in MENUS.DAT.
enum MenuIndex : int { menu_main, menu_message, menu_files, kMenuCount };

inline constexpr int kMenuSlots = 50;             // key and security slots per menu
inline constexpr int kMainMenuKeys = 15;          // commands of the main menu
inline constexpr int kMessageMenuKeys = 15;       // commands of the message menu
inline constexpr int kFilesMenuKeys = 16;         // commands of the files menu
inline constexpr char kUnusedKey = 0x01;          // key byte of an unused command
inline constexpr uint16_t kUnusedSecurity = 64000; // security of an unused command

struct MenuRecord {
    char     keys[50];             // key of command i at byte i, upper case; NUL-terminated
    uint16_t key_security[50];     // minimum security level of command i
    char     prompt[79];           // prompt text with prompt codes (60 typed)
    uint8_t  reserved1[1];         // zero
    uint8_t  prompt_column[3];     // 1-based prompt column in Regular level: ANS, ANC, ASC
    int16_t  menu_output_color;    // color of text the menu's commands send
    int16_t  menu_input_color;     // color of the caller's input in the menu's commands
    int16_t  key_count;            // commands: 15 (main, message) or 16 (files)
};
static_assert(sizeof(MenuRecord) == 239);
static_assert(offsetof(MenuRecord, keys) == 0);
static_assert(offsetof(MenuRecord, key_security) == 50);
static_assert(offsetof(MenuRecord, prompt) == 150);
static_assert(offsetof(MenuRecord, reserved1) == 229);
static_assert(offsetof(MenuRecord, prompt_column) == 230);
static_assert(offsetof(MenuRecord, menu_output_color) == 233);
static_assert(offsetof(MenuRecord, menu_input_color) == 235);
static_assert(offsetof(MenuRecord, key_count) == 237);
static_assert(sizeof(MenuRecord::keys) == kMenuSlots);
static_assert(sizeof(MenuRecord::key_security) / sizeof(uint16_t) == kMenuSlots);

#pragma pack(pop)

}  // namespace qv
