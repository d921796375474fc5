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

// --- for the start-up and the call cycle ---

// The remote and local mouse land later: no mouse is found.
int local_mouse_init(Node&) { return 0; }
void mouse_setup(Node&) {}

// Running maintenance events lands later: until then the due event is passed
// over and the next one is found.
void run_maint_event(Node& n) { compute_next_event(n); }

// Bulletins, mail and sub-boards land later: nothing is new, nothing waits.
void new_bulletins(Node&) {}
void mail_check(Node&) {}
void mail_waiting(Node&) {}
void leave_sub_board(Node& n) { n.call.on_main_board = 1; }

}  // namespace qv
