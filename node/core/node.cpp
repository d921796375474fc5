/*
 * Runs the exit hook, then ends the process.
 */
#include "node/core/node.h"

#include <cstdlib>

namespace qv {

void node_exit(Node& n, int level) {
    if (n.exit_fn) n.exit_fn(level);
    // Keeps [[noreturn]] true when the hook returns, as main's does.
    std::exit(level);
}

}  // namespace qv
