// The call cycle and the end of a call.  A caller lost before the main menu
// starts the cycle again without writing anything; a local call started with
// /L is the program's only call, so losing it (or failing its logon) ends the
// program with ERRORLEVEL 0.
#include "node/core/call_cycle.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "node/boards/menus.h"
#include "node/comm/console.h"
#include "node/comm/display.h"
#include "node/comm/modem.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/users/limits.h"
#include "node/comm/log.h"
#include "node/core/node.h"
#include "node/core/node_identity.h"
#include "node/core/node_line.h"
#include "node/core/scripts.h"
#include "node/core/syscfg.h"
#include "node/msgs/newscan.h"
#include "node/users/logon.h"
#include "node/users/userfile.h"
#include "platform/file.h"
#include "node/core/wait_for_call.h"
#include "node/comm/mouse.h"
#include "node/boards/bulletins.h"
#include "node/boards/subs.h"

namespace qv {

namespace {

constexpr int kColorNormal = 7;
constexpr int kFlagMouse = 1 << 0;
constexpr int kFlagAnsiColor = 1 << 1;
constexpr int kFlagAnsiMono = 1 << 2;
constexpr int kFlagEnhancedAnsi = 1 << 8;
constexpr int kForcedOff = 20;  // NODE.LOG: " User forced off"
constexpr int kUserOffline = 2; // NODE.LOG: " User offline"
constexpr int kDroppedCarrier = 3;  // NODE.LOG: " Dropped carrier"

// Restores the keyboard: on the DOS node the hooked interrupt vector; here
// the console gives the terminal back when the program ends.
[[noreturn]] void exit_program(Node& n, int level) {
    release_port_vector(n);
    node_exit(n, level);
}

bool caller_present(Node& n) { return test_cd(n) != 0; }

// Step 17: the cycle starts again.  The local call of /L was the only one.
void caller_lost(Node& n) {
    dumpRbuf(n);
    dumpXbuf(n);
    if (n.call.local_mode) exit_program(n, 0);
}

// Step 2: what every call starts from.
void prepare_call(Node& n) {
    CallState& c = n.call;
    c.logged_on = 0;
    // Only a reloaded call comes here with the mouse on.
    set_slot(c.key_label, c.mouse_mode ? "Click" : "Enter");
    c.prompt_color = n.board().colors[color_output];
    c.input_color = n.board().colors[color_input];
    if (c.local_video) {
        local_color(n, kColorNormal, 0);
        local_cls(n);
    }
}

// Step 4: a fresh caller record; for a modem call, the wait and the answer.
void take_call(Node& n) {
    CallState& c = n.call;
    c.user = UserRecord{};
    c.sub_user = SubUserRecord{};
    c.user_offset = -1;
    c.time = CallTime{};  // the last call's timing is not this one's
    if (c.local_mode || c.preset_baud) return;
    // A modem program that ended (killed, or gone with its machine) is
    // started again rather than the node waiting on a dead line.
    reopen_gone_line(n);
    init_modem(n);
    wait_for_call(n);
    answer_call(n);
}

// Steps 6-7: 1 when the caller is known and may use this node.
int identify(Node& n) {
    if (logon(n) && node_check(n)) return 1;
    if (n.call.local_mode) exit_program(n, 0);
    hangup(n);
    syslog(n, kForcedOff, "");
    dumpRbuf(n);
    dumpXbuf(n);
    return 0;
}

// Steps 8-9.
void caller_settings(Node& n) {
    CallState& c = n.call;
    UserRecord& u = c.user;
    if (u.screen_lines > kMaxScreenLines) u.screen_lines = kMaxScreenLines;
    if (!c.reload) u.calls = add_sat16(u.calls, 1);
    c.graphics = static_cast<uint8_t>(graphics_of(u.flags, c.graphics));
    c.enhanced_ansi = (u.flags & kFlagEnhancedAnsi) ? 1 : 0;
    c.logged_on = 1;
}

// Step 10.  A reloaded call keeps the timing it was saved with: the level's
// allowances are looked up again, the start and length of the call are not.
void call_time(Node& n) {
    const CallTime saved = n.call.time;
    setup_limits(n);
    if (!n.call.reload) return;
    CallTime& t = n.call.time;
    t.logon_time = saved.logon_time;
    t.time_allowed = saved.time_allowed;
    t.credit_secs = saved.credit_secs;
    check_time(n);
}

bool script_exists(Node& n, const std::string& dos_path) {
    return plat::file_exists(n.paths.resolve(dos_path));
}

// Steps 12-15: what a fresh call sees before the main menu.  False when the
// caller was lost on the way.
bool welcome(Node& n) {
    CallState& c = n.call;
    if (c.user.flags & kFlagMouse) mouse_setup(n);
    if (!caller_present(n)) return false;
    show_welcome(n);
    set_color(n, kColorNormal);
    if (!caller_present(n)) return false;
    const std::string login = std::string(slot_text(n.board().scripts_path)) + "login.osl";
    if (script_exists(n, login)) run_node_script(n, login);
    if (!caller_present(n)) return false;
    cls(n);
    out_color_str(n, c.prompt_color, "Check for new mail and bulletins");
    if (ask_yes(n, c.prompt_color) == 'Y') {
        new_bulletins(n);
        mail_check(n);
        mail_waiting(n, n.subs.loaded ? std::span<const SubBoardRecord>(n.subs.list) : std::span<const SubBoardRecord>());
    }
    return caller_present(n);
}

// A reloaded call whose caller is gone (he hung up while the node was away
// for his door, or his time ran out meanwhile) was a call under way, not one
// lost before the menu: it ends as a hang-up in the menus ends, with his
// record and the logs written, and the reload is over, so that the cycle
// goes on to wait for the next caller.
void end_reloaded_call(Node& n) {
    n.call.reload = 0;
    end_of_call(n);
}

void reloaded_caller_lost(Node& n) {
    syslog(n, kDroppedCarrier, " in DOOR");
    end_reloaded_call(n);
}

// The part of the end of a call that leaves the node ready for the next one.
void clear_call(Node& n) {
    CallState& c = n.call;
    dumpRbuf(n);
    dumpXbuf(n);
    set_color(n, kColorNormal);
    c.mouse_mode = 0;
    c.local_call = 0;
    c.logged_off_locally = 0;
    c.logged_on = 0;
    c.time.warned5 = 0;
    c.time.warned2 = 0;
    c.chat_mark = 0;
    c.pages_this_call = 0;
}

}  // namespace

int graphics_of(uint16_t flags, int current) {
    const bool color = flags & kFlagAnsiColor;
    const bool mono = flags & kFlagAnsiMono;
    if (color && !mono) return gfx_ansi_color;
    if (mono && !color) return gfx_ansi_mono;
    if (!color && !mono) return gfx_ascii;
    return current;
}

void one_call(Node& n) {
    CallState& c = n.call;
    test_cd(n);
    if (!c.connected && c.preset_baud) {
        close_port(n);
        exit_program(n, c.exit_level);
    }
    prepare_call(n);
    if (!c.reload) {
        take_call(n);
        local_cls(n);
        if (!caller_present(n)) return caller_lost(n);
        if (!identify(n)) return;
    }
    // What other nodes set in the caller's mail bits from now on is kept
    // when his record is written back.
    std::memcpy(c.mail_seen, c.user.msg_state.mail_bits, sizeof c.mail_seen);
    caller_settings(n);
    if (c.reload && !caller_present(n)) return reloaded_caller_lost(n);
    call_time(n);  // may hang up: the time was over while the door ran
    if (!caller_present(n)) return c.reload ? end_reloaded_call(n) : caller_lost(n);
    if (!c.reload && !welcome(n)) return caller_lost(n);
    main_menu(n);
    end_of_call(n);
}

void call_cycle(Node& n) {
    for (;;) one_call(n);
}

void end_of_call(Node& n) {
    CallState& c = n.call;
    if (!c.on_main_board) leave_sub_board(n);
    std::memcpy(n.cfg.last_caller, c.user.name, sizeof n.cfg.last_caller);
    n.cfg.total_calls = n.cfg.total_calls == UINT32_MAX ? UINT32_MAX : n.cfg.total_calls + 1;
    save_syscfg(n);
    save_user(n);
    syslog(n, kUserOffline, "");
    merge_node_log(n);
    if (c.local_mode) exit_program(n, c.exit_level);
    clear_call(n);
    if (c.preset_baud) {
        close_port(n);
        exit_program(n, c.exit_level);
    }
    if (c.exit_level != 0) {
        take_offhook(n, Offhook::exit_level);
        close_port(n);
        exit_program(n, c.exit_level);
    }
}

}  // namespace qv
