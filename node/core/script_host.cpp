// The node's script host: each built-in's node routine, on the current call.
#include "node/users/user_config.h"
#include "node/core/script_host.h"

#include "node/users/logoff.h"
#include "node/boards/menus.h"
#include "node/comm/console.h"
#include "node/comm/display.h"
#include "node/comm/modem.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/users/limits.h"
#include "node/comm/log.h"
#include "node/core/node.h"
#include "platform/clock.h"
#include "platform/spawn.h"

namespace qv {

namespace {

// How often a running script has the line and the call's time looked at,
// and how long a script may run on once its caller is gone: ten seconds, or
// about a second of work, whichever ends first.
constexpr uint32_t kStatementsPerLook = 4096;
constexpr int64_t kLostGraceMs = 10000;
constexpr uint32_t kLostGraceLooks = 20000000 / kStatementsPerLook;

constexpr const char* kGoodbyeScript = "goodbye.osl";
// While a child program runs the line is looked at at least this often.
constexpr int64_t kChildLookMs = 1000;

// A program started by a script: in the node's current directory, with the
// local console handed to it (it may use the screen and keyboard, as on the
// DOS console); the line is served meanwhile, so output already sent keeps
// leaving and what the caller types waits in the receive ring.
int run_child(Node& n, plat::SpawnSpec spec) {
    spec.working_dir = n.paths.current_dir();
    spec.own_group = false;  // the console belongs to the node's group
    console_suspend(n);
    plat::Child child = plat::spawn(spec);
    if (child.started())
        while (!child.ready_now()) serial_wait(n, kChildLookMs, &child);
    console_resume(n);
    return child.started() ? child.status() : plat::kSpawnFailed;
}

}  // namespace

NodeScriptHost::NodeScriptHost(Node& n) : n_(n) { statements_per_look_ = kStatementsPerLook; }

// ---- the caller's terminal --------------------------------------------------

void NodeScriptHost::out_char(int c) { qv::out_char(n_, c); }
void NodeScriptHost::out_str(std::string_view s) { qv::out_str(n_, s); }
void NodeScriptHost::set_color(int color) { qv::set_color(n_, color); }
void NodeScriptHost::out_color_str(int color, std::string_view s) { qv::out_color_str(n_, color, s); }

// The key as the node's get_key gives it: the internal codes keep their low
// byte, the DOS value (255 lost, 254 a SysOp function, 11 a mouse click).
// A local click is taken here, or every later key would be the same click.
int NodeScriptHost::get_key() {
    const int key = qv::get_key(n_);
    if (key == kKeyMouse) n_.term.mouse_clicked = 0;
    after_input();
    return key;
}

void NodeScriptHost::get_line(char* buf, int max) {
    qv::get_line(n_, buf, max);
    after_input();
}

void NodeScriptHost::after_input() {
    if (!n_.call.connected) {
        request_stop();  // nobody is there to answer the script's next question
        return;
    }
    n_.call.input_pending = rx_count(n_) > 0 || local_key_waiting(n_) ? 1 : 0;
}

void NodeScriptHost::delay(int ms) { wait_ms(n_, ms); }

// A script that loops without asking for input still has the call watched:
// every so many statements the carrier and the call's time are checked.  A
// script goes on after its caller is gone (after hangup it runs to its end),
// but for a limited time only, so a lost caller never leaves the node deaf.
void NodeScriptHost::on_statement() {
    if (n_.call.connected) {
        check_time(n_);
        if (n_.call.connected) qv::test_cd(n_);
    }
    if (n_.call.connected) {
        lost_at_ms_ = -1;
        return;
    }
    const int64_t now = plat::clock().now_ms();
    if (lost_at_ms_ < 0) {
        lost_at_ms_ = now;
        lost_looks_ = 0;
    } else if (now - lost_at_ms_ >= kLostGraceMs || ++lost_looks_ >= kLostGraceLooks) {
        request_stop();
    }
}

// ---- the caller --------------------------------------------------------------

UserRecord& NodeScriptHost::user() { return n_.call.user; }
void NodeScriptHost::setgraph() { qv::setgraph(n_); }

// ---- node routines -----------------------------------------------------------

// hangup during goodbye.osl: the log-off is already under way, so the line
// is dropped at once instead of running goodbye.osl over again.
void NodeScriptHost::logoff() {
    if (in_goodbye()) {
        hangup(n_);
        return;
    }
    qv::logoff(n_);
}

bool NodeScriptHost::in_goodbye() const {
    const std::string goodbye = std::string(slot_text(n_.board().scripts_path)) + kGoodbyeScript;
    for (const std::string& path : running)
        if (path == goodbye) return true;
    return false;
}

int NodeScriptHost::mdm_cmd(std::string_view cmd) { return qv::mdm_cmd(n_, cmd); }

// What has arrived from the line or the local keyboard while the script ran.
bool NodeScriptHost::input_pending() {
    serial_poll_input(n_);
    if (local_key_waiting(n_)) n_.call.input_pending = 1;
    return n_.call.input_pending != 0;
}

// What the script threw away no longer waits for it.
void NodeScriptHost::dumpRbuf() {
    qv::dumpRbuf(n_);
    n_.call.input_pending = local_key_waiting(n_) ? 1 : 0;
}
void NodeScriptHost::dumpXbuf() { qv::dumpXbuf(n_); }

int NodeScriptHost::test_cd() {
    qv::test_cd(n_);
    return n_.call.connected ? 1 : 0;
}

void NodeScriptHost::syslog(int code, std::string_view text) { qv::syslog(n_, code, text); }
void NodeScriptHost::errlog(int code, std::string_view text) { qv::errlog(n_, code, text); }
void NodeScriptHost::showa(int type, std::string_view name) { qv::showa(n_, type, name); }
void NodeScriptHost::show(std::string_view path) { qv::show(n_, path); }

void NodeScriptHost::script_failed(const script::ScriptFault& f) {
    const std::string text = script::fault_text(f);
    qv::syslog(n_, script::kSyslogScript, text);
    qv::errlog(n_, script::kErrlogScript, text);
}

// ---- DOS services ------------------------------------------------------------

plat::Paths& NodeScriptHost::paths() { return n_.paths; }

int NodeScriptHost::spawn_program(const std::string& host_path, const std::string& argv0,
                                  const std::string& arg) {
    plat::SpawnSpec spec;
    spec.program = host_path;
    spec.argv.push_back(argv0.empty() ? host_path : argv0);
    if (!arg.empty()) spec.argv.push_back(arg);
    return run_child(n_, std::move(spec));
}

// The command interpreter is the one HOST.CFG names.
int NodeScriptHost::system_command(const std::string& command) {
    return run_child(n_, plat::shell_spec(n_.shell, command, n_.paths.current_dir()));
}

}  // namespace qv
