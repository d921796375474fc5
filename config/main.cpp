// quorcon: the configuration editor.  It takes no switches and works on the
// files of the current directory (the system's startup directory, where
// SYSTEM.CFG lies), with the host settings of HOST.CFG there.
//
// Exit code 0 when the SysOp leaves with ESC, 1 when the program cannot run.
#include <cstdio>
#include <string_view>

#include "cli/program_args.h"
#include "config/quorcon.h"
#include "platform/hostcfg.h"
#include "platform/paths.h"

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
    // It takes no switches of its own: the ones every program answers, and
    // the DOS program's "/?".
    const cli::ProgramInfo program{"quorcon", kHelp};
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (cli::answer_info(program, a)) return 0;
        if (a == "/?") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (cli::is_switch(a)) return cli::bad_switch(program, a);
    }
    plat::Paths here_dir;
    plat::HostConfig host;
    host.load_dir(here_dir.current_dir());

    FormConsole f;
    f.shell = host.get("shell");
    f.current_dir = here_dir.current_dir();
    if (!form_console_open(f, host.get("console", "auto"))) {
        std::fputs("quorcon: the console is not a terminal; quorcon is a full-screen program\n", stderr);
        return 1;
    }
    Quorcon q(f);
    q.paths = plat::Paths(host, here_dir.current_dir());
    f.keys_gone = [&f] {
        form_console_close(f);
        std::exit(1);
    };
    const int code = run_quorcon(q);
    form_console_close(f);
    return code;
}
