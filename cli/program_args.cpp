// The answers common to every program's command line.
#include "cli/program_args.h"

#include <cstdio>

#include "cli/version.h"

namespace qv::cli {

namespace {

// Builds the replies and exit status shared by the command lines. Output goes through one helper
// that flushes at once, so the text is out before the caller goes on. No state is kept and nothing
// here ends the program: the caller acts on the returned bool or status.
void put(std::FILE* to, const std::string& text) {
    std::fputs(text.c_str(), to);
    std::fflush(to);
}

}  // namespace

std::string version_text(std::string_view name) {
    return std::string(name) + " (Quorvane) " + std::string(kVersion) + "\n";
}

bool answer_info(const ProgramInfo& p, std::string_view arg) {
    if (arg == "--version") {
        put(stdout, version_text(p.name));
        return true;
    }
    if (arg == "--help" || arg == "-h") {
        put(stdout, p.help);
        return true;
    }
    return false;
}

int bad_switch(const ProgramInfo& p, std::string_view arg) {
    const std::string name(p.name);
    put(stderr, name + ": unknown switch " + std::string(arg) + " (" + name + " --help lists them)\n");
    return kExitUsage;
}

int usage_error(const ProgramInfo& p, std::string_view why) {
    const std::string name(p.name);
    put(stderr, name + ": " + std::string(why) + " (" + name + " --help tells more)\n");
    return kExitUsage;
}

bool is_switch(std::string_view arg) { return arg.size() > 1 && arg.front() == '-'; }

bool number_arg(std::string_view arg, int lo, int hi, int& out) {
    constexpr size_t kMaxDigits = 9;  // no overflow of an int
    // The digits are checked before any arithmetic, so an empty argument, a sign or a space is
    // refused. Leading zeros count towards the nine: 0000000001 fails. `out` is left untouched on
    // every failure.
    if (arg.empty() || arg.size() > kMaxDigits || arg.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    int v = 0;
    for (char c : arg) v = v * 10 + (c - '0');
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

}  // namespace qv::cli
