/*
 * Releases the port and suspends the console before asking for a restart; when that fails, the
 * console is resumed and the failure logged.
 */
#include "node/core/reboot.h"

#include "node/comm/console.h"
#include "node/comm/serial.h"
#include "node/comm/log.h"
#include "node/core/node.h"
#include "platform/restart.h"

namespace qv {

namespace {

constexpr int kErrSpawn = 4;  // ERROR.LOG: "opening file - "

}  // namespace

void reboot_node(Node& n) {
    // A set restart_fn replaces all the steps below, so port and console are left to it.
    if (n.restart_fn) return n.restart_fn();
    release_port_vector(n);
    console_suspend(n);
    if (plat::restart_program()) return;
    console_resume(n);
    errlog(n, kErrSpawn, "/proc/self/exe, restart");
}

}  // namespace qv
