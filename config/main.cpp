// quorcon: the configuration editor.  It works on the
// files of the current directory (the system's startup directory, where
// SYSTEM.CFG lies), with the host settings of HOST.CFG there.
//
// Exit code 0 when the SysOp leaves with ESC, 1 when the program cannot run.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "config/all_nodes.h"
#include "config/quorcon.h"
#include "forms/form_program.h"

namespace {

constexpr const char* kHelp =
    "quorcon: the configuration editor of Quorvane (QUORCON).\n"
    "\n"
    "  quorcon             edit SYSTEM.CFG and the data files of the current directory\n"
    "  quorcon --all-nodes write this node's protocols (XFERS.DAT), Main board file\n"
    "                      areas (FILECTRL.DAT), sub-board file areas (into each node's\n"
    "                      NODE<n> copy) and utility settings (SYSTEM.CFG: utilities\n"
    "                      and trash directories, upload testing, virus scanner,\n"
    "                      default archive, upload space) to every other node of\n"
    "                      NODES.DAT\n"
    "  quorcon --help, -h  this text\n"
    "  quorcon --version   the program's version\n"
    "\n"
    "It takes no other switches.  Start it in the system's startup directory, the\n"
    "one that holds SYSTEM.CFG; the files of the boards are found through the paths\n"
    "stored for them.  HOST.CFG of the current directory (each key also as QV_<KEY>):\n"
    "  drive_c ... drive_z, default_drive   where the DOS paths of the records are\n"
    "  shell                                the command interpreter of Alt-D\n"
    "  console                              auto or tty (the program needs a terminal)\n";

// quorcon --all-nodes: what each node got, on standard output.
int all_nodes(const qv::plat::HostConfig& host, const std::string& dir) {
    qv::FormConsole f;
    qv::Quorcon q(f);
    q.paths = qv::plat::Paths(host, dir);
    std::vector<qv::NodeWrite> done;
    std::string why;
    if (!qv::write_to_every_node(q, done, why)) {
        std::fprintf(stderr, "quorcon: %s\n", why.c_str());
        return 1;
    }
    int failed = 0;
    for (const qv::NodeWrite& w : done) {
        std::string files;
        for (const std::string& n : w.written) files += (files.empty() ? "" : ", ") + n;
        std::printf("node %d (%s): %s\n", w.node, w.dir.c_str(), files.empty() ? "nothing written" : files.c_str());
        if (!w.problem.empty()) {
            std::printf("  %s\n", w.problem.c_str());
            ++failed;
        }
    }
    if (done.empty()) std::printf("no other node\n");
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace qv;
    const cli::ProgramInfo program{"quorcon", kHelp};
    // --all-nodes writes the settings every node shares to the other nodes,
    // without the screens, and ends.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) != "--all-nodes") continue;
        if (argc != 2) return cli::usage_error(program, "--all-nodes takes nothing else");
        plat::Paths here;
        plat::HostConfig host;
        host.load_dir(here.current_dir());
        return all_nodes(host, here.current_dir());
    }
    FormConsole f;
    FormProgram start;
    if (const int code = start_form_program(program, argc, argv, f, start); code >= 0) return code;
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
