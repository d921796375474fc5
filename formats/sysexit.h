// SYSEXIT.DAT, in the node's startup directory: the state of a call saved
// before the node exits for a door, reloaded when the node starts again.
#pragma once
#include "formats/common.h"
#include "formats/user.h"

namespace qv {

#pragma pack(push, 1)

// The call state block at the start of SYSEXIT.DAT.
struct SysExitState {
    int16_t  cur_subboard;         // 0-based sub-board of the caller; -1 = Main board
    uint16_t baud;                 // connect speed (unsigned, so 38400 and 57600 fit)
    uint16_t preset_baud;          // /B value; 0 = not given
    uint8_t  com_debug;            // /C: modem responses shown locally
    int16_t  logon_delay_secs;     // /D value
    int16_t  exit_level;           // /E value
    uint8_t  cts_rts;              // /H: hardware flow control
    uint8_t  xon_xoff;             // software flow control
    int32_t  locked_baud;          // /LB value; 0 = not given
    time32   logon_time;           // start of the call's timing
    int32_t  time_allowed;         // seconds the call may last from logon_time
    int32_t  credit_secs;          // upload time credit granted so far
    int16_t  local_mode;           // /L: one local call, then exit
    int16_t  local_call;           // the call is at the local keyboard
    uint8_t  mono_local;           // /N: local screen without colors
    int16_t  call_limit_mins;      // /T value; 0 = no limit
    int16_t  local_video;          // the SysOp screen shows the call
    int16_t  mouse_driver;         // a local mouse was found at start-up
    int16_t  mouse_mode;           // the caller uses the remote mouse
    int16_t  free_phone;           // /P: free-form phone numbers for new users
    int16_t  keep_dta;             // 0 with /NE
};
static_assert(sizeof(SysExitState) == 46);
static_assert(offsetof(SysExitState, cur_subboard) == 0);
static_assert(offsetof(SysExitState, baud) == 2);
static_assert(offsetof(SysExitState, preset_baud) == 4);
static_assert(offsetof(SysExitState, com_debug) == 6);
static_assert(offsetof(SysExitState, logon_delay_secs) == 7);
static_assert(offsetof(SysExitState, exit_level) == 9);
static_assert(offsetof(SysExitState, cts_rts) == 11);
static_assert(offsetof(SysExitState, xon_xoff) == 12);
static_assert(offsetof(SysExitState, locked_baud) == 13);
static_assert(offsetof(SysExitState, logon_time) == 17);
static_assert(offsetof(SysExitState, time_allowed) == 21);
static_assert(offsetof(SysExitState, credit_secs) == 25);
static_assert(offsetof(SysExitState, local_mode) == 29);
static_assert(offsetof(SysExitState, local_call) == 31);
static_assert(offsetof(SysExitState, mono_local) == 33);
static_assert(offsetof(SysExitState, call_limit_mins) == 34);
static_assert(offsetof(SysExitState, local_video) == 36);
static_assert(offsetof(SysExitState, mouse_driver) == 38);
static_assert(offsetof(SysExitState, mouse_mode) == 40);
static_assert(offsetof(SysExitState, free_phone) == 42);
static_assert(offsetof(SysExitState, keep_dta) == 44);

// The whole of SYSEXIT.DAT: the state block and the caller's user record.
struct SysExitFile {
    SysExitState state;            // the call state
    UserRecord   user;             // the caller's user record
};
static_assert(sizeof(SysExitFile) == 685);
static_assert(offsetof(SysExitFile, state) == 0);
static_assert(offsetof(SysExitFile, user) == 46);

#pragma pack(pop)

}  // namespace qv
