// Running an outside tool (unzip, zip, lhasa, clamscan) with its arguments
// as they are, never through a shell: its exit status, and what it wrote on
// its standard output when that is wanted.
#pragma once
#include <string>
#include <vector>

namespace qv::utils {

struct ToolResult {
    int status = -1;     // -1: it could not be started
    std::string output;  // its standard output (when captured)
};

// Runs argv (argv[0] looked up along PATH) in the current directory.  With
// `capture` its output is returned, else it goes where ours goes; its error
// output goes where ours goes.
ToolResult run_tool(const std::vector<std::string>& argv, bool capture);

// The first of `names` that lies on PATH; empty when none does.
std::string on_path(const std::vector<std::string>& names);

// The words of an argument string (the node passes a tool's whole argument
// string as one argument).
std::vector<std::string> words_of(const std::vector<std::string>& args);

}  // namespace qv::utils
