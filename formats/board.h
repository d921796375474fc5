// Board settings (the block kept in SYSTEM.CFG for the Main board and in
// SUBSYS.CFG for a sub-board), the sub-board list SUBS.DAT and SUBSYS.CFG.
#pragma once
#include "formats/common.h"

namespace qv {

#pragma pack(push, 1)

// Indexes of BoardSettings::colors.
enum BoardColor : int {
    color_input, color_output, color_header, color_date, color_to, color_from,
    color_subject, color_marks, color_text, color_read_prompt, color_file_name,
    color_file_info, color_file_desc, color_file_marked, color_file_prompt,
    kBoardColors
};

// The settings of one board: every path, color and limit the node reads from
// "the current board".
struct BoardSettings {
    char    sysop_name[36];      // the board's SysOp; editor default "SysOp"
    char    page_hours[13];      // "HH:MM-HH:MM" when the SysOp may be paged
    char    download_hours[13];  // when downloads are allowed
    char    door_hours[13];      // when doors may be opened
    int16_t page_bell_secs;      // seconds the page bell rings
    int16_t max_pages;           // pages allowed per call
    int16_t colors[15];          // DOS colors 0-15, indexed by BoardColor
    int16_t max_msg_lines;       // lines per message, 0 = 66
    char    startup_path[80];    // data files of the board
    char    menus_path[80];      // menu screens
    char    screens_path[80];    // display files
    char    helps_path[80];      // help screens
    char    bulletins_path[80];  // bulletins
    char    messages_path[80];   // message files
    char    scripts_path[80];    // scripts (.osl)
    uint8_t reserved1[80];       // unused
    char    virus_scanner[160];  // in SYSTEM.CFG: the virus scanner command line
};
static_assert(sizeof(BoardSettings) == 911);
static_assert(offsetof(BoardSettings, sysop_name) == 0);
static_assert(offsetof(BoardSettings, page_hours) == 36);
static_assert(offsetof(BoardSettings, download_hours) == 49);
static_assert(offsetof(BoardSettings, door_hours) == 62);
static_assert(offsetof(BoardSettings, page_bell_secs) == 75);
static_assert(offsetof(BoardSettings, max_pages) == 77);
static_assert(offsetof(BoardSettings, colors) == 79);
static_assert(offsetof(BoardSettings, max_msg_lines) == 109);
static_assert(offsetof(BoardSettings, startup_path) == 111);
static_assert(offsetof(BoardSettings, menus_path) == 191);
static_assert(offsetof(BoardSettings, screens_path) == 271);
static_assert(offsetof(BoardSettings, helps_path) == 351);
static_assert(offsetof(BoardSettings, bulletins_path) == 431);
static_assert(offsetof(BoardSettings, messages_path) == 511);
static_assert(offsetof(BoardSettings, scripts_path) == 591);
static_assert(offsetof(BoardSettings, reserved1) == 671);
static_assert(offsetof(BoardSettings, virus_scanner) == 751);

inline constexpr int kMaxSubBoards = 250;  // sub-boards the editor keeps in SUBS.DAT

// SUBS.DAT in the Main board's startup path: one record per sub-board; the
// record number + 1 is the sub-board number callers see.
struct SubBoardRecord {
    char     startup_path[80];   // the sub-board's data directory, ends in a backslash
    uint16_t min_security;       // minimum security level to join
    char     password[16];       // access password, compared with case; empty = none
};
static_assert(sizeof(SubBoardRecord) == 98);
static_assert(offsetof(SubBoardRecord, startup_path) == 0);
static_assert(offsetof(SubBoardRecord, min_security) == 80);
static_assert(offsetof(SubBoardRecord, password) == 82);

// SUBSYS.CFG: one sub-board's name, counters and settings block.  The editor
// writes it in the sub-board's startup path; each node keeps its own copy in
// the subdirectory NODE<n> below it, so the counters are per node.
struct BoardConfig {
    char     title[80];          // the sub-board's name as callers see it (50 typed)
    uint32_t calls;              // +1 each time a caller leaves the sub-board
    uint16_t users;              // +1 each time a SubUserRecord is created
    uint8_t  reserved1[24];      // unused
    char     last_user[36];      // the last caller who left the sub-board
    BoardSettings settings;      // the sub-board's settings block
};
static_assert(sizeof(BoardConfig) == 1057);
static_assert(offsetof(BoardConfig, title) == 0);
static_assert(offsetof(BoardConfig, calls) == 80);
static_assert(offsetof(BoardConfig, users) == 84);
static_assert(offsetof(BoardConfig, reserved1) == 86);
static_assert(offsetof(BoardConfig, last_user) == 110);
static_assert(offsetof(BoardConfig, settings) == 146);
static_assert(offsetof(BoardConfig, settings) + sizeof(BoardSettings) == 1057);

#pragma pack(pop)

}  // namespace qv
