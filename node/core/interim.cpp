// Interim bodies of routines whose full versions are still being written.
// Each owner removes its routine from here when its own file lands.
#include "node/comm/modem.h"
#include "node/comm/terminal.h"
#include "node/core/node.h"
#include "node/users/sysop_keys.h"

namespace qv {

// Modem control lands with the serial line work: until then hanging up just
// ends the call.
void hangup(Node& n) {
    n.call.local_call = 0;
    n.call.connected = 0;
}

// SysOp keys land with the console keys work: until then every local key is
// the caller's.
int sysop_key(Node&, int key) { return key; }

}  // namespace qv
