// qvxfer, the protocol driver of the sample system: the node runs it as it
// runs any driver (XFERS.DAT names it, with DSZLOG set), and it runs the
// lrzsz program the command line names on the caller's line, then writes
// the transfer log.  See README.md.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/program_args.h"
#include "xfer/command.h"
#include "xfer/dos_name.h"
#include "xfer/outcome.h"
#include "xfer/session.h"

namespace {

using namespace qv::xfer;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Before the transfer starts the caller's terminal still shows text, so the
// reason goes there (and to whoever ran the driver by hand).
int refuse(const std::string& why) {
    const std::string text = "qvxfer: " + why + "\r\n";
    (void)!::write(2, text.data(), text.size());
    return kExitFailed;
}

bool read_text(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

std::string current_dir() {
    char buf[4096];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

// The one file an XMODEM receive is told the name of: a plain 8.3 name that
// nothing in the directory has yet.
bool receivable(const std::string& dir, const std::string& name, std::string& why) {
    if (!dos_8_3(name)) {
        why = "\"" + name + "\" is not a plain DOS file name";
        return false;
    }
    for (const std::string& n : directory_names(dir))
        if (same_dos_name(n, name)) {
            why = name + " exists already";
            return false;
        }
    return true;
}

int write_log(const std::vector<LogEntry>& entries) {
    const char* log = std::getenv("DSZLOG");
    if (!log || !*log) return kExitOk;
    std::string why;
    if (!append_log(log, entries, why)) {
        refuse("cannot write the transfer log " + why);
        return kExitFailed;
    }
    return kExitOk;
}

int send(const Command& c) {
    std::vector<std::string> paths;
    if (!c.list_file.empty()) {
        std::string text;
        if (!read_text(c.list_file, text)) return refuse("cannot read the list " + c.list_file);
        paths = list_paths(text);
    } else {
        paths.push_back(c.file);
    }
    if (paths.empty()) return refuse("the list names no file");
    if (c.protocol == Protocol::xmodem && paths.size() > 1) return refuse("XMODEM sends one file");
    Report report;
    const SessionEnd end = run_session(lrzsz_argv(c, paths), report);
    if (end.status < 0) return refuse(c.program + " could not be started (is lrzsz installed?)");
    const int logged = write_log(sent_entries(c, paths, report, end.ending, end.run_ms));
    return end.ending == Ending::done && logged == kExitOk ? kExitOk : kExitFailed;
}

int receive(const Command& c) {
    const std::string dir = current_dir();
    std::vector<std::string> files;
    if (c.protocol == Protocol::xmodem) {
        std::string why;
        if (!receivable(dir, c.file, why)) return refuse(why);
        files.push_back(c.file);
    }
    const std::set<std::string> before = directory_names(dir);
    Report report;
    const SessionEnd end = run_session(lrzsz_argv(c, files), report);
    if (end.status < 0) return refuse(c.program + " could not be started (is lrzsz installed?)");
    const std::vector<LogEntry> entries = settle_received(dir, before, c, report, end.ending, end.run_ms);
    bool all_kept = end.ending == Ending::done;
    for (const LogEntry& e : entries) all_kept = all_kept && e.code == 'R';
    const int logged = write_log(entries);
    return all_kept && logged == kExitOk ? kExitOk : kExitFailed;
}

}  // namespace

constexpr const char* kHelp =
    "usage: qvxfer \"[port N] [speed N] sz|rz|sb|rb|sx|rx [-k|-c|-8] [@LIST | FILE]\"\n"
    "Runs the lrzsz program on standard input and output and writes the transfer log named by DSZLOG.\n"
    "  qvxfer --help, -h   this text;  qvxfer --version   the program's version\n";

int main(int argc, char** argv) {
    const qv::cli::ProgramInfo program{"qvxfer", kHelp};
    if (argc < 2) {
        std::fputs(kHelp, stderr);
        return kExitUsage;
    }
    // The record's command line comes as one argument; a first word that is a
    // switch of the program's own is answered as every program answers it.
    const std::string_view first = argv[1];
    if (qv::cli::answer_info(program, first)) return kExitOk;
    if (first.starts_with("--")) return qv::cli::bad_switch(program, first);
    // The node gives the whole command line as one argument; by hand it may come as several.
    std::string line;
    for (int i = 1; i < argc; ++i) line += (i > 1 ? " " : "") + std::string(argv[i]);
    Command c;
    std::string why;
    if (!parse_command(line, c, why)) {
        refuse(why);
        return kExitUsage;
    }
    return c.sending ? send(c) : receive(c);
}
