// Node start-up: the host settings of the startup directory, the file-sharing
// check, the switches, the configuration files and tables, the serial port,
// and the reload of a saved call; then the call cycle takes over.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace qv {

struct Node;

inline constexpr std::string_view kBanner =
    "\r\n             A Quorvane BBS Program - Multi-Node Version             ";
inline constexpr std::string_view kLoadingData = "\r\nLoading data.";

// The host set-up that stands for the PC the DOS node ran on: HOST.CFG of
// `current_dir` (the node's startup directory), its drive mappings for the
// path resolver, and the local console in the mode HOST.CFG names.  False
// when the console must be a terminal and is not.
bool setup_host(Node& n, const std::string& current_dir);

// A message of the start-up on the local screen.
void local_message(Node& n, std::string_view text);

// The text rows of the local screen that are not blank, one per line in
// UTF-8: what a headless node reports when it cannot start.
std::string screen_text(const Node& n);

// Start-up steps 1-16 with the program's arguments (without its name).
// Returns false when --help asked only for the switch list; does not return
// when the node cannot start.
bool node_startup(Node& n, std::span<const std::string_view> args);

}  // namespace qv
