// What every program of the system answers on its command line, before it
// reads or writes any file: --version, --help and -h print and end the
// program with 0; a switch it does not know gets one line on standard error
// and the exit status 2.
#pragma once
#include <string>
#include <string_view>

namespace qv::cli {

inline constexpr int kExitUsage = 2;

struct ProgramInfo {
    std::string_view name;  // "qvbbs"
    std::string help;       // the --help text, ending in a newline
};

// "qvbbs (Quorvane) 0.9.0\n"
std::string version_text(std::string_view name);

// --version, --help or -h: the text goes to standard output and true is
// returned (the program then ends with 0); false for any other argument.
bool answer_info(const ProgramInfo& p, std::string_view arg);

// "qvinit: unknown switch --foo (qvinit --help lists them)" on standard
// error; returns kExitUsage.
int bad_switch(const ProgramInfo& p, std::string_view arg);

// "qvinit: WHY (qvinit --help tells more)" on standard error; returns
// kExitUsage.
int usage_error(const ProgramInfo& p, std::string_view why);

// A switch word: one that starts with "-" (and is not "-" alone).
bool is_switch(std::string_view arg);

// A number argument of decimal digits only, from lo to hi (a node number, a
// count of seconds); false for anything else.
bool number_arg(std::string_view arg, int lo, int hi, int& out);

}  // namespace qv::cli
