// Interim bodies of routines whose full versions are still being written.
// Each owner removes its routine from here when its own file lands.
#include "node/boards/logoff.h"
#include "node/comm/modem.h"
#include "node/comm/mouse.h"
#include "node/comm/terminal.h"
#include "node/core/log.h"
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

// The SysOp's F10 lands with the console keys work: until then the shutdown
// only logs it and ends the program.
void sysop_shutdown(Node& n) {
    syslog(n, 99, "");
    syslog(n, 17, "");
    node_exit(n, 0);
}

// The good-bye lands with the menus: until then logging off hangs up.
void logoff(Node& n) { hangup(n); }

// The remote mouse lands later: until then no report can be read and the
// SysOp's mouse never clicks.
int read_mouse_report(Node&) { return 0; }
bool local_mouse_click(Node&) { return false; }

}  // namespace qv
