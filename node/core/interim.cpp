// Interim bodies of routines whose full versions are still being written.
// Each owner removes its routine from here when its own file lands.
#include <algorithm>

#include "node/comm/console.h"
#include "node/comm/modem.h"
#include "node/comm/terminal.h"
#include "node/core/events.h"
#include "node/core/log.h"
#include "node/core/node.h"
#include "node/msgs/editors.h"
#include "node/msgs/maint_locks.h"
#include "node/users/callback.h"
#include "node/users/sysop_keys.h"
#include "platform/clock.h"

namespace qv {

// --- for the start-up and the call cycle ---

// The message maintenance locks land later: no maintenance program is ever
// running and no lock file is made.
bool maintenance_active(Node&, bool) { return false; }
bool lock_message_base(Node&) { return true; }
void unlock_message_base(Node&) {}

// The full-screen editor lands later: its callers write in the line editor.
int fs_editor(Node& n) { return line_editor(n); }

}  // namespace qv
