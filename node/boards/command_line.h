// Command lines that the SysOp configured (doors, maintenance events) for the
// command interpreter.
#pragma once
#include <string>
#include <string_view>

namespace qv {

struct BoardSession;

// `program` and `args` joined by a blank.  A program that names a file (a
// DOS path, or a name in the current directory, which the DOS command
// interpreter searched first) is given by its host path; any other word is
// left for the interpreter to find along the search path.
std::string command_line(BoardSession& n, std::string_view program, std::string_view args);

// A whole configured command line: its first word is the program.
std::string command_line(BoardSession& n, std::string_view line);

}  // namespace qv
