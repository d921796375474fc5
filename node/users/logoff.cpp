// The good-bye of a call: goodbye.osl, the GOODBYE screen and the hang-up.
#include "node/users/logoff.h"

#include <string>

#include "node/comm/console.h"
#include "node/comm/display.h"
#include "node/comm/modem.h"
#include "node/comm/terminal.h"
#include "node/users/session.h"
#include "platform/file.h"

namespace qv {

// A /L call has no line to drop: the call just ends, and the carrier test
// then reports no carrier.  GOODBYE is always the Main board's screen, also
// inside a sub-board.
void logoff(Session& n) {
    if (n.call.local_mode) {
        local_cls(n);
        n.call.logged_off_locally = 1;
        n.call.connected = 0;
        return;
    }
    const std::string script = std::string(slot_text(n.board().scripts_path)) + "goodbye.osl";
    const std::string host = n.paths.resolve(script);
    if (!host.empty() && plat::file_exists(host)) run_node_script(n, script);
    showa(n, scr_main_screens, "GOODBYE");
    drain_output(n);
    hangup(n);
}

}  // namespace qv
