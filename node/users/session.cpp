/*
 * Forwards script requests to the session's installed hook.
 */
#include "node/users/session.h"

namespace qv {

int run_node_script(Session& n, std::string_view dos_path) {
    // Calling an empty std::function would throw, hence the test.
    return n.session_hooks.run_script ? n.session_hooks.run_script(dos_path) : 0;
}

}  // namespace qv
