// The start-up that the full-screen programs share (quorcon, nodeset): the
// command line, which holds only what every program answers (--version,
// --help, -h) and the DOS programs' "/?", HOST.CFG of the current directory,
// and the form console on the terminal.
#pragma once
#include <string>

#include "cli/program_args.h"
#include "forms/form_console.h"
#include "platform/hostcfg.h"
#include "platform/paths.h"

namespace qv {

struct FormProgram {
    plat::HostConfig host;  // HOST.CFG of the current directory (and QV_<KEY>)
    plat::Paths paths;      // DOS paths with HOST.CFG's drives, from the current directory
};

// Reads the command line and HOST.CFG and opens `f` on the terminal.  Returns
// -1 when the program goes on, else the status it ends with: 0 after the help
// or version, 2 after an unknown switch, 1 when the console is not a terminal
// (said on standard error).
int start_form_program(const cli::ProgramInfo& program, int argc, char** argv, FormConsole& f,
                       FormProgram& out);

}  // namespace qv
