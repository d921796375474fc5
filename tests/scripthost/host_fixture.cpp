/*
 * Stores a script on the test node's disk, runs it through run_node_script, and queues the
 * caller's typing against the test clock.
 */
#include "tests/scripthost/host_fixture.h"

#include "node/comm/time_text.h"
#include "node/core/call_cycle.h"
#include "node/users/limits.h"
#include "node/core/scripts.h"
#include "platform/clock.h"

namespace qv::test {

std::string dos_text(std::string_view source) {
    std::string out;
    for (char c : source) {
        // Sources need bare "\n"; a "\r\n" would come out as CR CR LF.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string stamp_now() { return time_stamp(plat::clock().now()); }

// Reads t.clock, so t must stay declared before next_key_ms.
ScriptCall::ScriptCall(TestNodeOptions opt) : t(opt), next_key_ms(t.clock.now_ms()) {}

int ScriptCall::run(std::string_view source) {
    t.dir.write("BBS/SCRIPTS/T.OSL", dos_text(source));
    return run_file(kScriptPath);
}

int ScriptCall::run_file(std::string_view dos_path) {
    // Stays -1 if the node program ends before run_node_script returns.
    int r = -1;
    EXPECT_EQ(t.exit_level([&] { r = run_node_script(t.n, dos_path); }), -1) << "the node program ended";
    return r;
}

void ScriptCall::set_flags(uint16_t flags) {
    t.n.call.user.flags = flags;
    t.n.call.graphics = static_cast<uint8_t>(graphics_of(flags, t.n.call.graphics));
}

void ScriptCall::keys(std::initializer_list<std::string_view> typed) {
    for (std::string_view k : typed) {
        if (t.n.call.local_call) {
            for (char c : k) t.press(static_cast<uint8_t>(c));
            continue;
        }
        // Advances first, so the first entry comes 1000 ms after construction and later calls
        // continue the sequence.
        t.type_at(next_key_ms += kKeyGapMs, k);
    }
}

}  // namespace qv::test
