// quorcon: the configuration editor.  It takes no switches and works on the
// files of the current directory (the system's startup directory, where
// SYSTEM.CFG lies), with the host settings of HOST.CFG there.
//
// Exit code 0 when the SysOp leaves with ESC, 1 when the program cannot run.
#include <cstdlib>

#include "config/quorcon.h"
#include "forms/form_program.h"

namespace {

constexpr const char* kHelp =
    "quorcon: the configuration editor of Quorvane (QUORCON).\n"
    "\n"
    "  quorcon             edit SYSTEM.CFG and the data files of the current directory\n"
    "  quorcon --help, -h  this text\n"
    "  quorcon --version   the program's version\n"
    "\n"
    "It takes no other switches.  Start it in the system's startup directory, the\n"
    "one that holds SYSTEM.CFG; the files of the boards are found through the paths\n"
    "stored for them.  HOST.CFG of the current directory (each key also as QV_<KEY>):\n"
    "  drive_c ... drive_z, default_drive   where the DOS paths of the records are\n"
    "  shell                                the command interpreter of Alt-D\n"
    "  console                              auto or tty (the program needs a terminal)\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace qv;
    FormConsole f;
    FormProgram start;
    if (const int code = start_form_program({"quorcon", kHelp}, argc, argv, f, start); code >= 0) return code;
    Quorcon q(f);
    q.paths = start.paths;
    f.keys_gone = [&f] {
        form_console_close(f);
        std::exit(1);
    };
    const int code = run_quorcon(q);
    form_console_close(f);
    return code;
}
