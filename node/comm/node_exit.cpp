// How the node program ends: with an ERRORLEVEL for its start script, or shut
// down as the SysOp's F10 does.
#include <cstdlib>

#include "node/comm/comm.h"
#include "node/comm/console.h"
#include "node/comm/log.h"
#include "node/comm/modem.h"
#include "node/comm/mouse.h"
#include "node/comm/serial.h"

namespace qv {

namespace {

constexpr int kEventSeparator = 99;
constexpr int kEventSystemDown = 17;

}  // namespace

void node_exit(Terminal& n, int level) {
    end_mouse_reports(n);  // a caller held for a door gets no mouse reports in it
    if (n.exit_fn) n.exit_fn(level);
    std::exit(level);
}

void sysop_shutdown(Terminal& n) {
    if (slot_text(n.cfg.offhook_cmd).size() > 0) take_offhook(n, Offhook::shutdown);
    local_cls(n);
    cursor_on(n);
    close_port(n);
    syslog(n, kEventSeparator, "");
    syslog(n, kEventSystemDown, "");
    node_exit(n, 0);
}

}  // namespace qv
