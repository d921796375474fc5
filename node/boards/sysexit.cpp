// SYSEXIT.DAT.  The node writes it whole through a temporary file renamed into
// place, so a crash while saving never leaves half a call behind; a file of
// any other size than a saved call is not trusted on reload.
#include "node/boards/sysexit.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "formats/sysexit.h"
#include "node/comm/log.h"
#include "node/boards/board_session.h"
#include "platform/file.h"
#include "node/boards/subs.h"

namespace qv {


namespace {

uint16_t to_u16(int32_t v) {
    return static_cast<uint16_t>(std::clamp<int32_t>(v, 0, std::numeric_limits<uint16_t>::max()));
}

SysExitState state_of(const CallState& c) {
    SysExitState s{};
    s.cur_subboard = c.on_main_board ? int16_t{-1} : c.cur_subboard;
    s.baud = to_u16(c.baud);
    s.preset_baud = to_u16(c.preset_baud);
    s.com_debug = c.com_debug;
    s.logon_delay_secs = c.logon_delay_secs;
    s.exit_level = c.exit_level;
    s.cts_rts = c.cts_rts;
    s.xon_xoff = c.xon_xoff;
    s.locked_baud = c.locked_baud;
    s.logon_time = c.time.logon_time;
    s.time_allowed = c.time.time_allowed;
    s.credit_secs = c.time.credit_secs;
    s.local_mode = c.local_mode;
    s.local_call = c.local_call;
    s.mono_local = c.mono_local;
    s.call_limit_mins = c.call_limit_mins;
    s.local_video = c.local_video;
    s.mouse_driver = c.mouse_driver;
    s.mouse_mode = c.mouse_mode;
    s.free_phone = c.free_phone;
    s.keep_dta = c.keep_dta;
    return s;
}

// The saved sub-board stays in cur_subboard (-1 for the Main board) for the
// menu driver, which takes the caller back there; until then the caller is on
// the Main board.
void restore_state(CallState& c, const SysExitState& s) {
    c.cur_subboard = s.cur_subboard;
    c.on_main_board = 1;
    c.baud = s.baud;
    c.preset_baud = s.preset_baud;
    c.com_debug = s.com_debug;
    c.logon_delay_secs = s.logon_delay_secs;
    c.exit_level = s.exit_level;
    c.cts_rts = s.cts_rts;
    c.xon_xoff = s.xon_xoff;
    c.locked_baud = s.locked_baud;
    c.time.logon_time = s.logon_time;
    c.time.time_allowed = s.time_allowed;
    c.time.credit_secs = s.credit_secs;
    c.local_mode = s.local_mode;
    c.local_call = s.local_call;
    c.mono_local = s.mono_local;
    c.call_limit_mins = s.call_limit_mins;
    c.local_video = s.local_video;
    c.mouse_driver = s.mouse_driver;
    c.mouse_mode = s.mouse_mode;
    c.free_phone = s.free_phone;
    c.keep_dta = s.keep_dta;
}

// A SYSEXIT.DAT that cannot be used is kept for the SysOp under another name,
// so that the next start does not meet it again.
void put_aside(BoardSession& n, const std::string& path) {
    const std::string bad = n.paths.resolve(kSysExitBad);
    (void)plat::remove_file(bad);
    if (plat::move_file(path, bad) != plat::IoErr::ok) (void)plat::remove_file(path);
}

}  // namespace

int save_exit_state(BoardSession& n) {
    SysExitFile file{};
    file.state = state_of(n.call);
    file.user = n.call.user;
    const std::string path = n.paths.resolve(n.startup_dir() + kSysExit);
    if (plat::replace_file(path, &file, sizeof file) != plat::IoErr::ok) return 0;
    if (!n.call.on_main_board) leave_sub_board(n);
    return 1;
}

void reload_exit_state(BoardSession& n) {
    const std::string path = n.paths.resolve(kSysExit);
    plat::File f;
    SysExitFile file{};
    bool ok = plat::open_file(f, path, plat::Access::read, plat::Share::deny_none) == plat::IoErr::ok;
    if (ok) ok = f.size() == static_cast<int64_t>(sizeof file) && f.read(&file, sizeof file) ==
                                                                      static_cast<long>(sizeof file);
    f.close();
    if (!ok) {
        errlog(n, 4, kSysExit);
        if (plat::file_exists(path)) put_aside(n, path);
        n.call.reload = 0;
        return;
    }
    restore_state(n.call, file.state);
    n.call.user = file.user;
    (void)plat::remove_file(path);
    syslog(n, 21, "System reloaded after exit.");
}

}  // namespace qv
