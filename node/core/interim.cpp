// Interim bodies of routines whose full versions are still being written.
// Each owner removes its routine from here when its own file lands.
#include <algorithm>

#include "node/comm/console.h"
#include "node/comm/modem.h"
#include "node/comm/terminal.h"
#include "node/core/events.h"
#include "node/core/log.h"
#include "node/core/node.h"
#include "node/users/callback.h"
#include "node/users/sysop_keys.h"
#include "platform/clock.h"

namespace qv {

// --- for the start-up and the call cycle ---

// The mail check lands later: no mail waits.
void mail_check(Node&) {}
void mail_waiting(Node&) {}

}  // namespace qv
