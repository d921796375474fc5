// Scripts run by the node on a test call.
//
// ScriptCall   a TestNode whose caller runs scripts as the node runs them:
//              run(source) writes the source as C:\BBS\SCRIPTS\T.OSL (each
//              "\n" becomes CR LF, as DOS scripts are stored) and runs it
//              with run_node_script; keys(...) are what the caller types, one
//              entry a second after the other, so that each reaches the read
//              that is meant for it (hot keys empty the receive buffer).
//              node_log() and error_log() are the files as they stand.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "formats/user.h"
#include "node/core/node.h"
#include "tests/support/support.h"
#include "tests/support/test_node.h"

namespace qv::test {

inline constexpr const char* kScriptPath = "C:\\BBS\\SCRIPTS\\T.OSL";
inline constexpr int64_t kKeyGapMs = 1000;

// "\n" to CR LF.
std::string dos_text(std::string_view source);
// The line the logs write: "hh:mm dd-Mmm-yy " of the test clock's now.
std::string stamp_now();

struct ScriptCall {
    explicit ScriptCall(TestNodeOptions opt = {});

    // Runs `source` as T.OSL; what run_node_script returned.
    int run(std::string_view source);
    // Runs the script at `dos_path` as it is.
    int run_file(std::string_view dos_path);
    void keys(std::initializer_list<std::string_view> typed);
    // The caller's user.flags, and the graphics mode they give.
    void set_flags(uint16_t flags);

    std::string node_log() const { return t.dir.read("BBS/NODE.LOG"); }
    std::string error_log() const { return t.dir.read("COMMON/ERROR.LOG"); }

    TestNode t;
    int64_t next_key_ms = 0;
};

}  // namespace qv::test
