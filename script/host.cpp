// What every host provides the same way unless it decides otherwise: paths
// through its resolver, programs through the platform's spawn.
#include "platform/paths.h"
#include "platform/spawn.h"
#include "script/node_api.h"
#include "script/state.h"

namespace qv::script {

// Defined here, where state.h is included, because the unique_ptr member needs ScriptState
// complete to destroy it.
ScriptHost::ScriptHost() = default;
ScriptHost::~ScriptHost() = default;

ScriptState& ScriptHost::script_state() {
    // Built on first use and bound to this host; later calls return the same object while state_
    // holds it.
    if (!state_) state_ = std::make_unique<ScriptState>(*this);
    return *state_;
}

std::string fault_text(const ScriptFault& f) {
    return "script " + std::string(f.script) + " line " + std::to_string(f.line) + ": error " +
           std::to_string(f.number) + ", " + std::string(f.text);
}

std::string ScriptHost::resolve(std::string_view dos_path) { return paths().resolve(dos_path); }

int ScriptHost::spawn_program(const std::string& host_path, const std::string& argv0,
                              const std::string& arg) {
    plat::SpawnSpec spec;
    spec.program = host_path;
    // With "A.EXE" as argv0 and "x" as arg, argv is {"A.EXE", "x"}; with both empty it is just the
    // host path.
    spec.argv.push_back(argv0.empty() ? host_path : argv0);
    if (!arg.empty()) spec.argv.push_back(arg);
    // The directory navdir last chose, so the program starts where the script has gone.
    spec.working_dir = paths().current_dir();
    return plat::run(spec);
}

int ScriptHost::system_command(const std::string& command) {
    return plat::run_shell({}, command, paths().current_dir());
}

}  // namespace qv::script
