// qvarc: the archivers of the utilities directory.  qvinit links it there
// as PKZIP.EXE, PKUNZIP.EXE and LHARC.EXE; the name it is run by says which
// it is (or the first argument, "qvarc pkzip -v FOO.ZIP", by hand).
#include <cstdio>
#include <string>
#include <vector>

#include "cli/program_args.h"
#include "utils/archivers.h"
#include "utils/tool_run.h"

namespace {

std::string role_of(std::string name) {
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    const size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

constexpr const char* kHelp =
    "usage: PKZIP|PKUNZIP|LHARC ARGUMENTS (qvarc is linked under these names)\n"
    "       qvarc pkzip|pkunzip|lharc ARGUMENTS\n"
    "The archive commands of the utilities directory over zip, unzip and lhasa.\n"
    "  qvarc --help, -h   this text;  qvarc --version   the program's version\n";

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string role = role_of(argc > 0 ? argv[0] : "");
    // Run as itself, it answers what every program answers.
    const qv::cli::ProgramInfo program{"qvarc", kHelp};
    if (role == "QVARC" && !args.empty()) {
        if (qv::cli::answer_info(program, args.front())) return 0;
        if (args.front().starts_with("--")) return qv::cli::bad_switch(program, args.front());
    }
    if (role == "QVARC" && !args.empty()) {
        role = role_of(args.front());
        args.erase(args.begin());
    }
    const std::vector<std::string> words = qv::utils::words_of(args);
    if (role == "PKZIP") return qv::utils::pkzip(words);
    if (role == "PKUNZIP") return qv::utils::pkunzip(words);
    if (role == "LHARC") return qv::utils::lharc(words);
    std::fputs(kHelp, stderr);
    return qv::utils::kArcUsage;
}
