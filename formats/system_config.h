// SYSTEM.CFG: the node's system-wide settings and running totals, with the Main
// board's settings block at its end.  One 1755-byte record, read and written whole.
#pragma once
#include "formats/board.h"
#include "formats/common.h"

namespace qv {

#pragma pack(push, 1)

// Slots of SystemConfig::result_codes.
enum ResultSlot : int {
    rc_ok = 0, rc_300 = 1, rc_error = 4, rc_1200 = 5, rc_2400 = 9, rc_4800 = 10, rc_9600 = 11,
};

struct SystemConfig {
    char     bbs_name[72];           // name of the BBS shown to callers
    int16_t  screen_blank_secs;      // blank the local screen after this idle time; 0 = never
    int16_t  max_pw_tries;           // attempts at passwords and the user name
    time32   first_load_time;        // set at the first load that finds 0
    uint8_t  reserved1[4];          // unused
    uint32_t total_calls;            // calls answered since installation
    uint16_t total_users;            // +1 per new user record
    uint32_t total_down_k;           // kilobytes downloaded by all callers
    uint32_t total_up_bytes;         // bytes uploaded by all callers
    uint32_t total_downloads;        // files downloaded
    uint32_t total_uploads;          // files uploaded
    uint16_t ud_ratio;               // upload/download ratio by files, N of N-1
    uint16_t kb_ratio;               // upload/download ratio by kilobytes, N of N-1
    uint16_t post_call_ratio;        // posts per call, N of N-1
    uint16_t upload_credit;          // upload time credit, N of N-1
    char     default_archive[6];     // ".ZIP", ".PAK", ".LZH" or empty
    uint16_t upload_flags;           // bits 0-1 testing level, bit 2 delete bad uploads
    uint8_t  reserved2[1];          // unused
    uint16_t min_upload_space_k;     // free kilobytes needed on the upload drive
    uint8_t  reserved3[4];          // unused
    char     last_caller[36];        // name of the last caller
    char     system_password[36];    // asked before the name; empty = none
    uint16_t cosysop_level;          // minimum level for SysOp-type functions
    int16_t  inactivity_secs;        // drop the caller after this idle time
    char     subboard_term[31];      // the word for sub-boards
    char     msgarea_term[62];       // the word for message areas
    int16_t  comm_port;              // 0 = COM1 ... 3 = COM4
    int16_t  init_baud;              // speed for opening the port and the modem init
    int16_t  max_init_tries;         // modem initialisation attempts
    int16_t  reserved4;             // unused
    int16_t  carrier_wait_secs;      // wait for carrier after a connect result
    char     answer_cmd[10];         // sent on a ring
    char     reset_cmd[10];          // resets the modem
    char     offhook_cmd[10];        // takes the line off hook
    char     onhook_cmd[10];         // puts the line on hook
    int16_t  response_delay_ms;      // delay before and between modem commands
    char     init_cmd[50];           // modem initialisation
    char     dial_cmd[10];           // dialling prefix of the call-back verifier
    int16_t  result_codes[12];       // numeric result codes by ResultSlot
    int16_t  callback_on;            // 1 = new users are verified by call-back
    uint16_t new_user_level;         // security level of a new user
    uint8_t  reserved5[6];          // unused
    char     startup_dir[80];        // replaced at load by main_board.startup_path
    char     utils_dir[80];          // archivers and the virus scanner
    char     temp_dir[80];           // decompression and virus testing
    char     protocols_dir[80];      // external protocols and XFERS.DAT
    char     trashcan_dir[80];       // receives bad uploads
    BoardSettings main_board;        // the current board's settings block
};
static_assert(sizeof(SystemConfig) == 1755);
static_assert(offsetof(SystemConfig, bbs_name) == 0);
static_assert(offsetof(SystemConfig, reserved1) == 80);
static_assert(offsetof(SystemConfig, reserved2) == 122);
static_assert(offsetof(SystemConfig, reserved3) == 125);
static_assert(offsetof(SystemConfig, reserved4) == 304);
static_assert(offsetof(SystemConfig, reserved5) == 438);
static_assert(offsetof(SystemConfig, screen_blank_secs) == 72);
static_assert(offsetof(SystemConfig, max_pw_tries) == 74);
static_assert(offsetof(SystemConfig, first_load_time) == 76);
static_assert(offsetof(SystemConfig, total_calls) == 84);
static_assert(offsetof(SystemConfig, total_users) == 88);
static_assert(offsetof(SystemConfig, total_down_k) == 90);
static_assert(offsetof(SystemConfig, total_up_bytes) == 94);
static_assert(offsetof(SystemConfig, total_downloads) == 98);
static_assert(offsetof(SystemConfig, total_uploads) == 102);
static_assert(offsetof(SystemConfig, ud_ratio) == 106);
static_assert(offsetof(SystemConfig, kb_ratio) == 108);
static_assert(offsetof(SystemConfig, post_call_ratio) == 110);
static_assert(offsetof(SystemConfig, upload_credit) == 112);
static_assert(offsetof(SystemConfig, default_archive) == 114);
static_assert(offsetof(SystemConfig, upload_flags) == 120);
static_assert(offsetof(SystemConfig, min_upload_space_k) == 123);
static_assert(offsetof(SystemConfig, last_caller) == 129);
static_assert(offsetof(SystemConfig, system_password) == 165);
static_assert(offsetof(SystemConfig, cosysop_level) == 201);
static_assert(offsetof(SystemConfig, inactivity_secs) == 203);
static_assert(offsetof(SystemConfig, subboard_term) == 205);
static_assert(offsetof(SystemConfig, msgarea_term) == 236);
static_assert(offsetof(SystemConfig, comm_port) == 298);
static_assert(offsetof(SystemConfig, init_baud) == 300);
static_assert(offsetof(SystemConfig, max_init_tries) == 302);
static_assert(offsetof(SystemConfig, carrier_wait_secs) == 306);
static_assert(offsetof(SystemConfig, answer_cmd) == 308);
static_assert(offsetof(SystemConfig, reset_cmd) == 318);
static_assert(offsetof(SystemConfig, offhook_cmd) == 328);
static_assert(offsetof(SystemConfig, onhook_cmd) == 338);
static_assert(offsetof(SystemConfig, response_delay_ms) == 348);
static_assert(offsetof(SystemConfig, init_cmd) == 350);
static_assert(offsetof(SystemConfig, dial_cmd) == 400);
static_assert(offsetof(SystemConfig, result_codes) == 410);
static_assert(offsetof(SystemConfig, callback_on) == 434);
static_assert(offsetof(SystemConfig, new_user_level) == 436);
static_assert(offsetof(SystemConfig, startup_dir) == 444);
static_assert(offsetof(SystemConfig, utils_dir) == 524);
static_assert(offsetof(SystemConfig, temp_dir) == 604);
static_assert(offsetof(SystemConfig, protocols_dir) == 684);
static_assert(offsetof(SystemConfig, trashcan_dir) == 764);
static_assert(offsetof(SystemConfig, main_board) == 844);
// The Main board's block as SYSTEM.CFG places it.
static_assert(offsetof(SystemConfig, main_board.sysop_name) == 844);
static_assert(offsetof(SystemConfig, main_board.page_hours) == 880);
static_assert(offsetof(SystemConfig, main_board.download_hours) == 893);
static_assert(offsetof(SystemConfig, main_board.door_hours) == 906);
static_assert(offsetof(SystemConfig, main_board.page_bell_secs) == 919);
static_assert(offsetof(SystemConfig, main_board.max_pages) == 921);
static_assert(offsetof(SystemConfig, main_board.colors) == 923);
static_assert(offsetof(SystemConfig, main_board.max_msg_lines) == 953);
static_assert(offsetof(SystemConfig, main_board.startup_path) == 955);
static_assert(offsetof(SystemConfig, main_board.menus_path) == 1035);
static_assert(offsetof(SystemConfig, main_board.screens_path) == 1115);
static_assert(offsetof(SystemConfig, main_board.helps_path) == 1195);
static_assert(offsetof(SystemConfig, main_board.bulletins_path) == 1275);
static_assert(offsetof(SystemConfig, main_board.messages_path) == 1355);
static_assert(offsetof(SystemConfig, main_board.scripts_path) == 1435);
static_assert(offsetof(SystemConfig, main_board.reserved1) == 1515);
static_assert(offsetof(SystemConfig, main_board.virus_scanner) == 1595);

#pragma pack(pop)

}  // namespace qv
