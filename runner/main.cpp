// oslrun: runs one script at the shell prompt, with the console in place of
// the caller's terminal and stand-ins that report the node routines' calls.
//
//   oslrun <filename>
//
// Exit code 0 after the script ran (to its end or to a script error), 1 for
// the usage text or a script that could not be loaded.
#include "platform/hostcfg.h"
#include "platform/paths.h"
#include "runner/console.h"
#include "runner/runner_host.h"

int main(int argc, char** argv) {
    using namespace qv;
    runner::TerminalIo io;
    runner::Console con(io);
    plat::Paths here;
    plat::HostConfig host_cfg;
    host_cfg.load_dir(here.current_dir());
    runner::RunnerHost host(con, plat::Paths(host_cfg, here.current_dir()), host_cfg.get("shell"));
    return runner::oslrun(con, host, argc - 1, argv + 1);
}
