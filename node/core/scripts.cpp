// Running a script for the node: the run points (login.osl, newuser.osl,
// mainmenu.osl, goodbye.osl) and the scripts of maintenance events.
#include "node/core/scripts.h"

#include <memory>
#include <string>

#include "node/core/node.h"
#include "node/core/script_host.h"
#include "script/script.h"

namespace qv {

namespace {

NodeScriptHost& script_host(Node& n) {
    if (!n.script_host) n.script_host = std::make_unique<NodeScriptHost>(n);
    return static_cast<NodeScriptHost&>(*n.script_host);
}

// One run of a script.  The script may make another directory current
// (navdir) for its own files; the node's files (SYSTEM.CFG, MAINT.DAT, the
// lists) are found in its current directory, so the directory and drive the
// run began with are current again when it ends, however it ends.
class ScriptRun {
public:
    ScriptRun(Node& n, NodeScriptHost& host, std::string_view path)
        : n_(n), host_(host), dir_(n.paths.current_dir()), drive_(n.paths.default_drive()) {
        host_.running.emplace_back(path);
    }
    ~ScriptRun() {
        host_.running.pop_back();
        n_.paths.set_current_dir(dir_);
        n_.paths.set_default_drive(drive_);
    }
    ScriptRun(const ScriptRun&) = delete;
    ScriptRun& operator=(const ScriptRun&) = delete;

private:
    Node& n_;
    NodeScriptHost& host_;
    std::string dir_;
    char drive_;
};

}  // namespace

int run_script_on_node(Node& n, std::string_view dos_path) {
    NodeScriptHost& host = script_host(n);
    ScriptRun run(n, host, dos_path);
    return script::run_script(host, dos_path);
}

}  // namespace qv
