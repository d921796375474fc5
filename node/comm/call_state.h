// CallState: the node program's state of the current call, read and changed by
// every part of the node.  One lives in the terminal (node/comm/comm.h).
#pragma once
#include <cstdint>

#include "formats/common.h"
#include "formats/user.h"

namespace qv {

// Graphics modes of the caller.
enum Graphics : uint8_t { gfx_ansi_color = 1, gfx_ansi_mono = 2, gfx_ascii = 3 };

// The time state of the call.
struct CallTime {
    time32   logon_time = 0;      // start of the call's timing
    int32_t  time_allowed = 0;    // seconds this call may last from logon_time
    time32   now_time = 0;        // clock value of the last check
    int16_t  secs_left = 0;       // seconds left at the last check
    char     time_left_str[7] = {};  // minutes left as decimal text
    uint16_t level_secs = 0;      // day_secs of the caller's level
    uint16_t level_k = 0;         // day_k of the caller's level
    int32_t  k_left = 0;          // kilobytes the caller may still download today (a level's
                                  //   day_k reaches 65535)
    int32_t  credit_secs = 0;     // upload time credit granted during this call
    int16_t  warned5 = 0;         // the five-minute warning was given
    int16_t  warned2 = 0;         // the two-minute warning was given
    time32   last_status = 0;     // when the local status line was last refreshed
};

struct CallState {
    UserRecord    user{};            // the caller's user record; zero before each call
    SubUserRecord sub_user{};        // the caller's record in the current sub-board
    int32_t       user_offset = -1;  // byte offset of `user` in USERINFO.DAT, -1 = none
    int16_t  node_num = 1;           // this node's number, 1-based
    int16_t  local_mode = 0;         // /L: one local call, then exit
    int16_t  local_call = 0;         // the call is at the local keyboard
    int16_t  connected = 0;          // the caller is present
    int16_t  ring = 0;               // a ring, or the SysOp's F8/F2, ends the wait
    int16_t  logged_on = 0;          // past logon until the end of the call
    int16_t  reload = 0;             // this run continues a call saved in SYSEXIT.DAT
    int32_t  baud = 0;               // connect speed of the current call
    int32_t  preset_baud = 0;        // /B value; 0 = not given
    int32_t  locked_baud = 0;        // /LB value; 0 = not given
    int16_t  exit_level = 0;         // /E value
    int16_t  logon_delay_secs = 0;   // /D value
    int16_t  answer_delay_ms = 0;    // /I value
    uint8_t  com_debug = 0;          // /C: modem responses shown locally
    uint8_t  cts_rts = 0;            // /H: hardware flow control
    uint8_t  xon_xoff = 1;           // software flow control; 1 unless /H
    int16_t  free_phone = 0;         // /P: free-form phone numbers for new users
    int16_t  keep_dta = 1;           // 0 with /NE
    uint8_t  use_access = 0;         // /+: file tests use the access check
    uint8_t  mono_local = 0;         // /N: local screen without colors
    int16_t  call_limit_mins = 0;    // /T value; 0 = no limit
    uint8_t  graphics = gfx_ascii;   // Graphics mode; derived from user.flags after logon
    uint8_t  enhanced_ansi = 0;      // user.flags bit 8
    int16_t  mouse_mode = 0;         // the caller uses the remote mouse
    int16_t  mouse_driver = 0;       // a local mouse was found at start-up
    int16_t  local_video = 1;        // the SysOp screen shows the call (F5 toggles)
    int16_t  sysop_next = 0;         // 1 = SysOp logs on after this call; 2 = offer shown
    int16_t  on_main_board = 1;      // 0 while on a sub-board
    int16_t  cur_subboard = 0;       // index of the current sub-board, 0-based
    int8_t   dce_index = -1;         // DCELINK.DAT entry of the connect result, -1 = none
    char     key_label[7] = "Enter"; // the default key's word in prompts
    int16_t  prompt_color = 7;       // color of prompts
    int16_t  input_color = 15;       // color of typed input
    uint8_t  last_key = 0;           // last key read by hot-key input or the SysOp keys
    uint8_t  abort_key = 0;          // 'S' or 'A' after a stopped or aborted display
    uint8_t  input_pending = 0;      // input arrived since the readers last looked
    int16_t  logged_off_locally = 0; // the SysOp ended a local call (F-keys)
    int16_t  chat_mark = 0;          // the caller is in chat (status line mark)
    int16_t  pages_this_call = 0;    // SysOp pages during this call
    int16_t  in_chat = 0;            // a chat is running; a second chat request is refused
    CallTime time{};                 // the time state of the call
    uint8_t  mail_seen[25] = {};     // user's new-mail bits as read at logon
    uint8_t  sub_mail_seen[25] = {}; // sub_user's new-mail bits as read on entering
};

// Seconds the call has left at clock time `now` (none or less once it is over).
constexpr int64_t call_secs_left(const CallTime& t, time32 now) {
    return static_cast<int64_t>(t.logon_time) + t.time_allowed - static_cast<int64_t>(now);
}

// The caller's graphics mode is plain ASCII (neither kind of ANSI).
constexpr bool ascii_caller(const CallState& c) {
    return c.graphics != gfx_ansi_color && c.graphics != gfx_ansi_mono;
}

}  // namespace qv
