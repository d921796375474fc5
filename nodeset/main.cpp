// nodeset: the node setup program.  It takes no switches and works on the
// NODES.DAT that it finds in the current directory or along PATH (or that the
// SysOp names), with the host settings of HOST.CFG in the current directory.
//
// Exit code 0 when the SysOp leaves with ESC, 1 when the program gives up.
#include "forms/form_program.h"
#include "nodeset/nodeset.h"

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
    FormConsole f;
    FormProgram start;
    if (const int code = start_form_program({"nodeset", kHelp}, argc, argv, f, start); code >= 0) return code;
    NodeSet ns(f);
    ns.paths = start.paths;
    ns.printer = start.host.get("printer");
    f.keys_gone = [&ns] { nodeset_exit(ns, 1); };
    const int code = run_nodeset(ns);
    form_console_close(f);
    return code;
}
