// quorcon: the configuration editor.  It works on the
// files of the current directory (the system's startup directory, where
// SYSTEM.CFG lies), with the host settings of HOST.CFG there.
//
// Exit code 0 when the SysOp leaves with ESC, 1 when the program cannot run.
#include <cstdio>
#include <string_view>

#include "config/all_nodes.h"
#include "config/quorcon.h"
#include "platform/hostcfg.h"
#include "platform/paths.h"

namespace {

constexpr const char* kHelp =
    "quorcon: the configuration editor of Quorvane (QUORCON).\n"
    "\n"
    "  quorcon          edit SYSTEM.CFG and the data files of the current directory\n"
    "  quorcon --all-nodes\n"
    "                   write this node's protocols (XFERS.DAT), Main board file areas\n"
    "                   (FILECTRL.DAT), sub-board file areas (into each node's NODE<n>\n"
    "                   copy) and utility settings (SYSTEM.CFG: utilities and\n"
    "                   trash directories, upload testing, virus scanner, default\n"
    "                   archive, upload space) to every other node of NODES.DAT\n"
    "\n"
    "Start it in the system's startup directory, the one\n"
    "that holds SYSTEM.CFG; the files of the boards are found through the paths\n"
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
    bool spread = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "/?") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (a == "--all-nodes") {
            spread = true;
            continue;
        }
        std::fprintf(stderr, "quorcon: unknown switch %s (--help lists them)\n", argv[i]);
        return 1;
    }
    plat::Paths here_dir;
    plat::HostConfig host;
    host.load_dir(here_dir.current_dir());
    if (spread) return all_nodes(host, here_dir.current_dir());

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
