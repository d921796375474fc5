// oslrun: runs one script at the shell prompt, with the console in place of
// the caller's terminal and stand-ins that report the node routines' calls.
//
//   oslrun <filename>
//
// Exit code 0 after the script ran (to its end or to a script error), 1 for
// the usage text or a script that could not be loaded, 2 for an unknown
// switch.
#include <string_view>

#include "cli/program_args.h"
#include "platform/hostcfg.h"
#include "platform/paths.h"
#include "runner/console.h"
#include "runner/runner_host.h"

namespace {

constexpr const char* kHelp =
    "usage: oslrun <filename>\n"
    "       oslrun --help | -h | --version\n"
    "\n"
    "Runs the script <filename> with this terminal in place of the caller's; the\n"
    "node's routines are stand-ins that say what they were asked.  HOST.CFG of the current directory\n"
    "(each key also as QV_<KEY>):\n"
    "  drive_c ... drive_z, default_drive   where the DOS paths are\n"
    "  shell                                the command interpreter of shell commands\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace qv;
    // The switches every program answers, before anything is opened; a file
    // name after "--" may start with "-".
    const cli::ProgramInfo program{"oslrun", kHelp};
    int first = 1;
    if (argc > 1) {
        const std::string_view a = argv[1];
        if (cli::answer_info(program, a)) return 0;
        if (a == "--") first = 2;
        else if (cli::is_switch(a)) return cli::bad_switch(program, a);
    }
    runner::TerminalIo io;
    runner::Console con(io);
    plat::Paths here;
    plat::HostConfig host_cfg;
    host_cfg.load_dir(here.current_dir());
    runner::RunnerHost host(con, plat::Paths(host_cfg, here.current_dir()), host_cfg.get("shell"));
    return runner::oslrun(con, host, argc - first, argv + first);
}
