// The mouse of today's terminals: a mouse caller whose terminal speaks the
// xterm mouse protocol gets its mouse reports turned on (SGR 1006 and the
// older X10 form of mode 1000); the line's key decoder reads each click and
// the terminal routines take it as the click report of the remote mouse.
// The reports go off again when the mouse is turned off, before a program
// takes the line and when the call ends, so that no terminal is left
// reporting clicks to a shell.
#include <array>
#include <string_view>

#include "formats/text.h"
#include "formats/user.h"
#include "node/comm/mouse.h"
#include "node/comm/serial.h"
#include "node/comm/comm.h"
#include "platform/modem_cable.h"

namespace qv {

namespace {

// Never through the local screen: its interpreter knows no private modes.
constexpr std::string_view kReportsOn = "\033[?1000h\033[?1006h";
constexpr std::string_view kReportsOff = "\033[?1006l\033[?1000l";

// Terminal types (TTYPE, the start of the name) that report the mouse as
// xterm does: xterm itself and PuTTY (both "xterm..."), screen and tmux, the
// Linux console, and the other emulators of today.
constexpr std::array<std::string_view, 16> kXtermMouse = {
    "xterm", "putty", "screen", "tmux", "linux", "rxvt", "konsole", "gnome",
    "alacritty", "kitty", "foot", "syncterm", "wezterm", "iterm", "mintty", "vte",
};

bool speaks_xterm_mouse(const Terminal& n) {
    if (n.call.local_call || !n.port.device) return false;
    const plat::CallInfo* info = n.port.device->caller_terminal();
    if (!info || info->ttype.empty()) return false;
    const std::string type = lower(info->ttype);
    for (std::string_view t : kXtermMouse)
        if (type.compare(0, t.size(), t) == 0) return true;
    return false;
}

bool reports_wanted(const Terminal& n) {
    return (n.call.mouse_mode || n.mouse.testing) && ansi_any(n.call.user) && n.call.connected &&
           speaks_xterm_mouse(n);
}

void set_reporting(Terminal& n, bool on) {
    n.mouse.reporting = on;
    n.term.keys.decoder.expect_mouse(on);
}

}  // namespace

void sync_mouse_reports(Terminal& n) {
    const bool want = reports_wanted(n);
    if (want == n.mouse.reporting) return;
    if (n.call.connected)
        for (char c : want ? kReportsOn : kReportsOff) send_char(n, static_cast<uint8_t>(c));
    set_reporting(n, want);
}

void end_mouse_reports(Terminal& n) {
    if (!n.mouse.reporting) return;
    set_reporting(n, false);
    // Straight to the line: the transmit ring may not move any more (a port
    // given to a door, a call being hung up).
    if (n.call.connected)
        for (char c : kReportsOff) send_now(n, static_cast<uint8_t>(c));
}

}  // namespace qv
