// nodeset: the node setup program.  It takes no switches and works on the
// NODES.DAT that it finds in the current directory or along PATH (or that the
// SysOp names), with the host settings of HOST.CFG in the current directory.
//
// Exit code 0 when the SysOp leaves with ESC, 1 when the program gives up.
#include <cstdio>
#include <string_view>

#include "cli/program_args.h"
#include "nodeset/nodeset.h"
#include "platform/hostcfg.h"
#include "platform/paths.h"

namespace {

constexpr const char* kHelp =
    "nodeset: the node setup program of Quorvane (NODESET).\n"
    "\n"
    "  nodeset             edit the node table NODES.DAT and write each node's NODECFG.DAT\n"
    "  nodeset --help, -h  this text\n"
    "  nodeset --version   the program's version\n"
    "\n"
    "It takes no other switches.  NODES.DAT is looked for in the current directory,\n"
    "then along PATH; when it is not found, the program asks for the common\n"
    "directory.\n"
    "HOST.CFG of the current directory (each key also as QV_<KEY>):\n"
    "  drive_c ... drive_z, default_drive   where the DOS paths of the records are\n"
    "  shell                                the command interpreter of Alt-D\n"
    "  printer                              where F5 prints: a file that each print\n"
    "                                       is added to, or |command (say |lpr) given\n"
    "                                       the print on its input; default NODES.PRN\n"
    "  console                              auto or tty (the program needs a terminal)\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace qv;
    // It takes no switches of its own: the ones every program answers, and
    // the DOS program's "/?".
    const cli::ProgramInfo program{"nodeset", kHelp};
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (cli::answer_info(program, a)) return 0;
        if (a == "/?") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (cli::is_switch(a)) return cli::bad_switch(program, a);
    }
    plat::Paths here;
    plat::HostConfig host;
    host.load_dir(here.current_dir());

    FormConsole f;
    f.shell = host.get("shell");
    f.current_dir = here.current_dir();
    if (!form_console_open(f, host.get("console", "auto"))) {
        std::fputs("nodeset: the console is not a terminal; nodeset is a full-screen program\n", stderr);
        return 1;
    }
    NodeSet ns(f);
    ns.paths = plat::Paths(host, here.current_dir());
    ns.printer = host.get("printer");
    f.keys_gone = [&ns] { nodeset_exit(ns, 1); };
    const int code = run_nodeset(ns);
    form_console_close(f);
    return code;
}
