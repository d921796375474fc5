// Node start-up, in the order the DOS node did it: the file-sharing check,
// the switches, the local screen, the configuration and the tables, the
// port; a call saved in SYSEXIT.DAT is taken up again.
#include "node/core/startup.h"

#include <string>

#include "cli/version.h"
#include "node/boards/menus.h"
#include "node/boards/subs.h"
#include "node/comm/console.h"
#include "formats/cp437.h"
#include "node/comm/modem.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/core/events.h"
#include "node/comm/log.h"
#include "node/core/node.h"
#include "node/core/node_identity.h"
#include "node/core/node_line.h"
#include "node/core/switches.h"
#include "node/core/syscfg.h"
#include "node/boards/sysexit.h"
#include "node/users/protocols.h"
#include "platform/file.h"
#include "platform/hostcfg.h"
#include "platform/paths.h"
#include "node/comm/mouse.h"

namespace qv {


namespace {

constexpr int64_t kXfersPauseMs = 2000;
constexpr int64_t kInitNoticeMs = 1000;
constexpr int kLogFree = 21;  // NODE.LOG: a free-text event

void local_text(Node& n, std::string_view text) {
    for (char c : text) local_putc(n, static_cast<uint8_t>(c));
}

// Step 1: the DOS node asked whether SHARE was loaded; here the question is
// whether region locks work in the directory the node runs in.
void check_sharing(Node& n) {
    n.call.xon_xoff = 1;
    if (plat::region_locks_work(n.paths.current_dir())) return;
    local_message(n, "\r\nShare not installed");
    node_exit(n, 0);
}

// Step 4.
void local_screen(Node& n) {
    local_cls(n);
    n.call.local_video = 1;
    detect_video(n);
    reset_ansi(n);
}

// Step 10.
void menus(Node& n) {
    if (load_menus(n)) return;
    errlog(n, 4, "MENUS.DAT");
    release_port_vector(n);
    node_exit(n, 0);
}

// Step 11.
void tables(Node& n) {
    load_subs(n);
    // Transfers unavailable: load_protocols has logged the file it could not open.
    if (!load_protocols(n)) wait_ms(n, kXfersPauseMs);
    load_maint_events(n);
}

// Step 13.
void init_notice(Node& n) {
    const CallState& c = n.call;
    if (c.local_mode || c.preset_baud || c.reload) return;
    local_text(n, "\r\nESC to abort init.");
    if (c.com_debug) local_text(n, "\r\nCOM debug on.");
    local_text(n, c.cts_rts ? "\r\nCTS/RTS flow control." : "\r\nXON/XOFF flow control.");
    wait_ms(n, kInitNoticeMs);
}

// Once the node has made its number and directory its own, its local screen
// is served on the console socket there (a socket left by a node that was
// killed is replaced); and which version runs goes into the log.
void serve_console(Node& n) {
    std::string why;
    if (!console_listen(n, n.paths.current_dir(), &why)) local_message(n, "\r\nNo console socket: " + why);
    syslog(n, kLogFree, "Quorvane v" + std::string(kVersion) + ", node " + std::to_string(n.call.node_num) +
                            " started.");
}

// Step 15: the port at init_baud (open_port leaves the speed alone with /B),
// on the line HOST.CFG names for it.
void serial_port(Node& n) {
    check_port_number(n);
    provide_line(n);
    open_port(n, n.cfg.init_baud);
}

}  // namespace

bool setup_host(Node& n, const std::string& current_dir) {
    plat::HostConfig host;
    (void)host.load_dir(current_dir);
    n.paths = plat::Paths(host, current_dir);
    n.shell = host.get("shell");
    const std::string mode = host.get("console", "auto");
    const bool drawn = console_open(n, mode);
    return drawn || mode != "tty";
}

void local_message(Node& n, std::string_view text) {
    local_text(n, text);
    console_flush(n);
}

std::string screen_text(const Node& n) {
    std::string out;
    for (int row = 1; row <= Screen::kTextRows; ++row) {
        std::string line;
        for (int col = 1; col <= Screen::kCols; ++col) line += cp437::glyph_utf8(n.screen.cell(col, row).ch);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (!line.empty()) out += line + "\n";
    }
    return out;
}

bool node_startup(Node& n, std::span<const std::string_view> args) {
    check_sharing(n);
    const SwitchResult sw = parse_switches(n, args);
    if (sw.help) return false;
    if (sw.reload || plat::file_exists(n.paths.resolve(kSysExit))) n.call.reload = 1;
    local_screen(n);
    n.call.mouse_driver = local_mouse_init(n) ? 1 : 0;
    if (!n.call.preset_baud) read_dcelink(n);
    local_text(n, kBanner);
    local_text(n, kLoadingData);
    load_syscfg(n);
    load_node(n);
    claim_node_dirs(n);
    serve_console(n);
    n.main_screens = std::string(slot_text(n.board().screens_path));
    n.main_sysop = std::string(slot_text(n.board().sysop_name));
    menus(n);
    tables(n);
    // The port number comes from comm_port (or the node record) when the port opens.
    n.call.ring = 0;
    n.call.connected = 0;
    n.call.graphics = gfx_ascii;
    init_notice(n);
    if (n.call.reload) reload_exit_state(n);
    if (!n.call.local_mode) serial_port(n);
    return true;
}

}  // namespace qv
