// The ANSI terminal type of the caller's comm program: type 1 is plain ANSI,
// types 2 and 3 understand the enhanced ANSI commands.  Asked at enrolment
// and from the caller's configuration.
#include <array>

#include "formats/user.h"
#include "node/comm/display.h"
#include "node/comm/mouse.h"
#include "node/comm/terminal.h"
#include "node/users/session.h"
#include "node/users/logon.h"

namespace qv {

namespace {

constexpr int kColorBright = 15;
constexpr int kEnhancedPauseMs = 500;

// The buttons of "[ 1 ]  [ 2 ]  [ 3 ]" as the mouse prompt draws them.
constexpr std::array<ClickColumns, 3> kTypeButtons = {{{29, 33}, {36, 40}, {43, 47}}};

// The type chosen by a click; 0 when the click is on no button or unreadable.
// Without mouse mode (a click of the SysOp's mouse) the buttons are not shown.
int clicked_type(Session& n) {
    if (read_mouse_report(n) == 0) return 0;
    return n.call.mouse_mode ? choice_click(n, kTypeButtons, "123") : 0;
}

}  // namespace

void ask_ansi_type(Session& n) {
    UserRecord& u = n.call.user;
    for (;;) {
        if (!n.call.connected) return;
        cls(n);
        showa(n, scr_main_screens, "ANSITYPE");
        out_color_str(n, kColorBright,
                      n.call.mouse_mode ? "\r\nSelect type from list above [ 1 ]  [ 2 ]  [ 3 ]"
                                        : "\r\nEnter your comm program's type from the list above: ");
        int k = get_key(n);
        if (k == kKeyLost || !n.call.connected) return;
        if (k == kKeyMouse) k = clicked_type(n);
        if (k == '1') {
            u.flags &= static_cast<uint16_t>(~uf_enhanced);
            showa(n, scr_main_screens, "ANSINOTE");
            n.call.enhanced_ansi = 0;
            u.ansi_type3 = 0;
            return;
        }
        if (k == '2' || k == '3') {
            out_color_str(n, kColorBright, "\r\n\nEnhanced ANSI commands enabled.");
            wait_ms(n, kEnhancedPauseMs);
            u.flags |= uf_enhanced;
            n.call.enhanced_ansi = 1;
            u.ansi_type3 = k == '3' ? 1 : 0;
            return;
        }
    }
}

}  // namespace qv
