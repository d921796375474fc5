// qvbbs, the node program: one process per node, started in the node's
// startup directory by its start script.  It ends with the ERRORLEVEL the
// start script acts on.
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "cli/program_args.h"
#include "node/comm/console.h"
#include "node/comm/stop.h"
#include "node/core/call_cycle.h"
#include "node/core/node.h"
#include "node/core/startup.h"
#include "node/core/switches.h"
#include "platform/paths.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Before anything is read or written: --version, --help, -h; a "--" word
    // the node does not know is a mistake, while the DOS switches (/L, /B2400)
    // and other words are the node's own.
    const qv::cli::ProgramInfo program{"qvbbs", qv::switch_help()};
    for (std::string_view a : args) {
        if (qv::cli::answer_info(program, a)) return 0;
        if (a.starts_with("--")) return qv::cli::bad_switch(program, a);
    }
    auto n = std::make_unique<qv::Node>();
    const std::string cwd = qv::plat::Paths().current_dir();
    if (!qv::setup_host(*n, cwd)) {
        std::fputs("qvbbs: HOST.CFG asks for console = tty, and this is not a terminal\n", stderr);
        return 1;
    }
    // A node that cannot start says why on its local screen; when that screen
    // is drawn nowhere, whoever started the node reads it on standard error.
    bool starting = true;
    n->exit_fn = [&](int) {
        if (starting && qv::console_headless(*n)) std::fputs(qv::screen_text(*n).c_str(), stderr);
        qv::console_close(*n);  // the last frame reaches the terminal, which is given back
    };
    // SIGTERM and SIGHUP stop the node at its own pace, not in the handler.
    (void)qv::watch_stop_signals(*n);
    if (!qv::node_startup(*n, args)) return 0;
    starting = false;
    qv::call_cycle(*n);
}
