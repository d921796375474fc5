#include "node/core/node.h"

#include "node/core/scripts.h"
#include "node/users/limits.h"
#include "node/users/sysop_keys.h"

namespace qv {

// The lower layers reach the node through these hooks; they point into this
// node, which never moves.
Node::Node() {
    hooks.local_key = [this](int key) { return sysop_key_at_prompt(*this, key); };
    hooks.check_time = [this] { check_time(*this); };
    hooks.child_key = [this](int key) { return sysop_door_key(*this, key); };
    session_hooks.run_script = [this](std::string_view dos_path) {
        return run_script_on_node(*this, dos_path);
    };
}

Node::~Node() = default;

}  // namespace qv
