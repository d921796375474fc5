// The node program's command line: DOS switches such as /L, /B2400 /E5 and
// /LB19200, each adjusting one run; and --help, which lists them.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace qv {

struct Node;

inline constexpr long kMinLockedBaud = 110;
inline constexpr long kMaxLockedBaud = 38400;

// What parse_switches found besides the CallState fields it sets.
struct SwitchResult {
    bool help = false;        // --help: print the switches and stop
    bool reload = false;      // /R: continue the call saved in SYSEXIT.DAT
    bool bad_lb = false;      // /LB outside 110-38400
};

// Reads the arguments (without the program name) into n.call.  An argument
// that does not begin with "/" is ignored, as is an unknown letter; the letter
// is compared without regard to case and a number follows it directly.
SwitchResult read_switches(Node& n, std::span<const std::string_view> args);

// Start-up step 2: read_switches, then "Invalid baud rate with /LB switch"
// and ERRORLEVEL 1 for a bad /LB.  Returns what was found.
SwitchResult parse_switches(Node& n, std::span<const std::string_view> args);

// The switch list printed by --help.
std::string switch_help();

}  // namespace qv
