// qvcon: the local console of a node, from any terminal (over SSH too).
//
//   qvcon [--dir DIR] [N]
//
// With N: node N of the system in DIR (the directory qvinit wrote, or its
// common directory; default: the current directory), found as qvctl finds
// it.  Without N: the node whose directory is DIR (default: the current
// directory).  Ctrl-] detaches; the node goes on.  Several consoles may
// watch one node at once.
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/program_args.h"
#include "qvcon/attach.h"
#include "qvcon/find_node.h"

namespace {

using namespace qv;

constexpr const char* kHelp =
    "usage: qvcon [--dir DIR] [N]\n"
    "       qvcon --help | -h | --version\n"
    "\n"
    "Attaches this terminal to a running node's local console: it shows the\n"
    "node's screen as the node draws it (the waiting box, the call), and the\n"
    "keys typed here are the SysOp's keys at the node's keyboard (F1-F10, the\n"
    "Alt keys, chat; Alt-J opens the SysOp's shell on this terminal).\n"
    "Ctrl-] detaches; the node goes on.  Several consoles may watch one node.\n"
    "  N          node N of the system in DIR, found through its NODES.DAT as\n"
    "             qvctl finds it\n"
    "  --dir DIR  with N: the system's directory (where common/ is) or its\n"
    "             common directory; without N: the node's own directory;\n"
    "             default: the current directory\n"
    "The node serves its console on qvbbs-console.sock in its directory, for\n"
    "the user it runs as (and root) only.  A terminal of 80 x 26 or more shows\n"
    "the whole screen with a line below it.\n";

struct Args {
    std::string dir = ".";
    int node = 0;  // 0: DIR is the node's directory
};

// The exit status when the arguments end the program, else -1.
int parse(int argc, char** argv, const cli::ProgramInfo& program, Args& a) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (cli::answer_info(program, arg)) return 0;
        if (arg == "--dir") {
            if (i + 1 >= argc) return cli::usage_error(program, "--dir needs a value");
            a.dir = argv[++i];
        } else if (cli::is_switch(arg)) {
            return cli::bad_switch(program, arg);
        } else if (a.node != 0 || !cli::number_arg(arg, 1, 250, a.node)) {
            return cli::usage_error(program, "not a node number: " + std::string(arg));
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    const cli::ProgramInfo program{"qvcon", kHelp};
    Args a;
    if (const int rc = parse(argc, argv, program, a); rc >= 0) return rc;
    std::string dir = a.dir, why;
    if (a.node != 0 && !con::node_dir_of(a.dir, a.node, dir, why)) {
        std::fprintf(stderr, "qvcon: %s\n", why.c_str());
        return 1;
    }
    const con::Outcome end = con::attach(dir);
    switch (end.how) {
    case con::Ended::detached: std::printf("qvcon: detached from node %d; the node goes on.\n", end.node); return 0;
    case con::Ended::node_gone: std::printf("qvcon: node %d has closed its console.\n", end.node); return 0;
    case con::Ended::no_node: std::fprintf(stderr, "qvcon: %s\n", end.why.c_str()); return 1;
    case con::Ended::terminal_gone:
        std::fprintf(stderr, "qvcon: this is not a terminal (or it went away)\n");
        return 1;
    }
    return 1;
}
