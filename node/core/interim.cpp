// Interim bodies of routines whose full versions are still being written.
// Each owner removes its routine from here when its own file lands.
#include <algorithm>

#include "node/comm/console.h"
#include "node/comm/modem.h"
#include "node/comm/mouse.h"
#include "node/comm/terminal.h"
#include "node/core/events.h"
#include "node/core/log.h"
#include "node/core/node.h"
#include "node/users/callback.h"
#include "node/users/sysop_keys.h"
#include "platform/clock.h"

namespace qv {

// The remote mouse lands later: until then no report can be read and the
// SysOp's mouse never clicks.
int read_mouse_report(Node&) { return 0; }
bool local_mouse_click(Node&) { return false; }
// No click position is known yet, so a click chooses nothing.
int choice_click(Node&, std::span<const ClickColumns>, std::string_view) { return 0; }
// No click maps onto a list yet: Q (typed, or the caller lost) leaves it, a
// digit 1-9 chooses item 0-8, anything else chooses nothing.
int list_click(Node& n, ClickList) {
    const int k = get_key(n);
    if (k == kKeyLost || k == 'Q' || k == 'q') return kClickQuit;
    if (k >= '1' && k <= '9') return k - '1';
    if (k == kKeyMouse) {
        n.term.mouse_clicked = 0;
        (void)read_mouse_report(n);
    }
    return kClickNone;
}

// --- for the start-up and the call cycle ---

// The remote and local mouse land later: no mouse is found.
int local_mouse_init(Node&) { return 0; }
void mouse_setup(Node&) {}

}  // namespace qv
