// Running a script (.osl): the entry of every run point.
//
//   MyNodeHost host(n);                         // implements script/node_api.h
//   script::run_script(host, scripts_path + "login.osl");
//
// run_script may also be called from inside a host routine while a script runs
// (logoff running goodbye.osl from the built-in hangup): the new script then
// runs at once, and the calling script's program, variables and files are put
// aside and given back unchanged when it ends.
#pragma once
#include <string_view>

#include "script/node_api.h"

namespace qv::script {

// What run_script returns; the run points need not look at it.
enum RunResult : int {
    run_not_found = 0,    // no file matches the path, or no memory for the data area
    run_done = 1,         // the script ran (to its end, or to a script error)
    run_load_failed = 2,  // the file could not be read (logged, or shown by oslrun)
};

// Runs the script file at `path` (a DOS path; wildcards allowed in the
// existence test) to its end and releases everything it held.  Nothing is
// shown when no file matches.  A script error is reported to the caller and
// ends the script; the caller of run_script carries on.
int run_script(ScriptHost& host, std::string_view path);

// The exit value of the last `exit` statement (it is what execscript returns).
int exit_value(ScriptHost& host);

}  // namespace qv::script
