// qvscan: the virus scanner of the utilities directory (SYSTEM.CFG's
// scanner setting names it, "QVSCAN.EXE *.*"), over ClamAV.
#include <string>
#include <vector>

#include "cli/program_args.h"
#include "utils/scanner.h"
#include "utils/tool_run.h"

namespace {

// Command-line front of the virus scan: main passes its arguments through words_of, answers an
// information switch or refuses an unknown one, and otherwise returns the code from scan as the
// exit status.
constexpr const char* kHelp =
    "usage: qvscan [--daemon] FILE...\n"
    "Scans the files with ClamAV (clamscan, or clamdscan with --daemon): exit 0\n"
    "when every file is clean, 1 when one is infected, 2 when the scan failed.\n"
    "  qvscan --help, -h   this text;  qvscan --version   the program's version\n";

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::vector<std::string> words = qv::utils::words_of(args);
    const qv::cli::ProgramInfo program{"qvscan", kHelp};
    if (!words.empty() && qv::cli::answer_info(program, words.front())) return 0;
    // Only the first word is checked here; later words starting with a dash reach scanner_argv,
    // which skips all but --daemon.
    if (!words.empty() && words.front().starts_with("--") && words.front() != "--daemon")
        return qv::cli::bad_switch(program, words.front());
    return qv::utils::scan(words);
}
