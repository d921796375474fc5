// qvctl: starts, stops and lists the nodes of a system.
//
//   qvctl [--dir DIR] [--no-systemd] [--timeout SECS] start|stop|restart|status [N...]
//
// DIR is the system's directory (qvinit's DIR, whose common/ holds
// NODES.DAT) or its common directory; default: the current directory.
// Without N every node of NODES.DAT.  Exit status 0 when every node ended
// up as asked, 1 when one did not, 2 for a usage error.
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/program_args.h"
#include "qvctl/control.h"
#include "qvctl/node_table.h"
#include "tools/service_files.h"

namespace {

using namespace qv;

constexpr const char* kHelp =
    "usage: qvctl [--dir DIR] [--no-systemd] [--timeout SECS] start|stop|restart|status [N...]\n"
    "       qvctl --help | -h | --version\n"
    "\n"
    "Starts, stops and lists the nodes of a Quorvane system: every node of its\n"
    "NODES.DAT, or nodes N...\n"
    "  start    starts the node's start script headless (its output in run.out in\n"
    "           the node's directory) and waits until the node program is up\n"
    "  stop     SIGTERM to the start script, which passes it on to the node: the\n"
    "           call ends as a hang-up ends it; after SECS (30) SIGKILL\n"
    "  restart  stop, then start\n"
    "  status   each node's state, process and the caller NODES.DAT names (the\n"
    "           last one logged on)\n"
    "  --dir DIR      the system's directory (where common/ is) or its common\n"
    "                 directory; default: the current directory\n"
    "  --no-systemd   never through systemd\n"
    "  --timeout SECS how long a stopped node gets before it is killed (30)\n"
    "A node whose unit quorvane-node@N.service (qvinit writes it beside the\n"
    "system) runs its directory under systemd is started and stopped with\n"
    "systemctl.\n";

// The values here hold for whatever the command line leaves out; an empty verb means no command
// has been seen, an empty node list means every node of the table.
struct Args {
    std::string dir = ".";
    bool use_systemd = true;
    int timeout_secs = sample::kStopTimeoutSecs;
    std::string verb;
    std::vector<int> nodes;
};

// The exit status when the arguments end the program, else -1.
int parse(int argc, char** argv, const cli::ProgramInfo& program, Args& a) {
    // One pass with switches allowed anywhere: the first plain word becomes the verb and each
    // later one must be a number. So "stop 2 --timeout 60 3" gives stop, nodes 2 and 3, and 60
    // seconds.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (cli::answer_info(program, arg)) return 0;
        if (arg == "--dir" || arg == "--timeout") {
            if (i + 1 >= argc) return cli::usage_error(program, std::string(arg) + " needs a value");
            // Stepping i here consumes the value, so it is not examined as an argument itself:
            // "--dir --help" names a directory.
            const std::string_view v = argv[++i];
            if (arg == "--dir") a.dir = std::string(v);
            else if (!cli::number_arg(v, 1, 3600, a.timeout_secs))
                return cli::usage_error(program, "--timeout takes seconds from 1 to 3600");
        } else if (arg == "--no-systemd") {
            a.use_systemd = false;
        } else if (cli::is_switch(arg)) {
            return cli::bad_switch(program, arg);
        } else if (a.verb.empty()) {
            if (arg != "start" && arg != "stop" && arg != "restart" && arg != "status")
                return cli::usage_error(program, "unknown command " + std::string(arg));
            a.verb = std::string(arg);
        } else {
            int n = 0;
            // Only the fixed range is checked here, as the table is not read yet; main compares
            // the number with the table's size.
            if (!cli::number_arg(arg, 1, 250, n)) return cli::usage_error(program, "not a node number: " + std::string(arg));
            a.nodes.push_back(n);
        }
    }
    if (a.verb.empty()) return cli::usage_error(program, "give start, stop, restart or status");
    return -1;
}

// State is looked up afresh for each row. A node whose program runs on another machine sharing the
// common directory shows as running with "-" for its PID.
void print_status(const ctl::Control& c, const std::vector<const ctl::NodeEntry*>& nodes) {
    std::printf("%-5s %-9s %-8s %-8s %s\n", "NODE", "STATE", "PID", "BY", "CALLER");
    for (const ctl::NodeEntry* e : nodes) {
        const ctl::NodeState s = node_state(c, *e);
        const std::string pid = s.pid > 0 ? std::to_string(s.pid) : "-";
        std::printf("%-5d %-9s %-8s %-8s %s\n", e->number, s.state.c_str(), pid.c_str(),
                    s.manager.empty() ? "-" : s.manager.c_str(), e->caller.empty() ? "-" : e->caller.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    const cli::ProgramInfo program{"qvctl", kHelp};
    Args a;
    if (const int rc = parse(argc, argv, program, a); rc >= 0) return rc;

    ctl::NodeTable table;
    std::string why;
    if (!ctl::read_node_table(a.dir, table, why)) {
        std::fprintf(stderr, "qvctl: %s\n", why.c_str());
        return 1;
    }
    // These point into table.nodes, so the table must stay unchanged while they are in use.
    std::vector<const ctl::NodeEntry*> chosen;
    if (a.nodes.empty()) {
        for (const ctl::NodeEntry& e : table.nodes) chosen.push_back(&e);
    } else {
        std::set<int> seen;
        // All the numbers are checked before any node is touched: with four nodes, "stop 1 9"
        // fails without stopping node 1.
        for (int n : a.nodes) {
            if (n > static_cast<int>(table.nodes.size())) {
                std::fprintf(stderr, "qvctl: the system has no node %d (NODES.DAT has %zu)\n", n, table.nodes.size());
                return 1;
            }
            // A repeated number is taken once, in the order first given: "restart 2 1 2" restarts
            // 2, then 1. parse lets no number below 1 through, so the index cannot wrap.
            if (seen.insert(n).second) chosen.push_back(&table.nodes[static_cast<size_t>(n) - 1]);
        }
    }
    // Control keeps a reference to the table, not a copy. --timeout changes only the stop wait,
    // turned into milliseconds (30 becomes 30000); the start wait is fixed at 10000.
    const ctl::Control c{table, a.use_systemd, 10000, a.timeout_secs * 1000};
    if (a.verb == "status") {
        print_status(c, chosen);
        return 0;
    }
    bool ok = true;
    for (const ctl::NodeEntry* e : chosen) {
        // The call stands left of && so that it runs even after an earlier node failed; with `ok`
        // first, one failure would skip all the nodes after it.
        if (a.verb == "start") ok = ctl::start_node(c, *e) && ok;
        else if (a.verb == "stop") ok = ctl::stop_node(c, *e) && ok;
        else ok = ctl::restart_node(c, *e) && ok;
        // Output to a pipe or file is buffered, so without this a node's lines could appear late,
        // after messages on stderr about later nodes.
        std::fflush(stdout);
    }
    return ok ? 0 : 1;
}
