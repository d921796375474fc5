// The command line a protocol record gives the transfer driver, after the
// node has expanded its $ codes: which lrzsz program runs, with which of its
// options, on which files.
//
//     [port N] [speed N] PROGRAM [OPTION...] [@LIST | FILE]
//
// PROGRAM is one of lrzsz's: sz and rz (ZMODEM), sb and rb (YMODEM batch),
// sx and rx (XMODEM).  The operand is the rest of the line, so that a path
// with blanks in it (the $4 of a download) stays whole.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace qv::xfer {

enum class Protocol { zmodem, ymodem, xmodem };

struct Command {
    Protocol protocol = Protocol::zmodem;
    bool sending = true;          // a download: the node sends to the caller
    std::string program;          // "sz"
    std::vector<std::string> options;  // lrzsz options the SysOp gave (-k, -c, -8)
    std::string list_file;        // @LIST without its "@"
    std::string file;             // FILE: a path to send, or the name to receive (rx)
    int port = 0;                 // the port digit of $1 (not used: the line is stdin)
    long speed = 0;               // the connect rate of $2 (not used)
};

// Takes a command line apart; false with the reason when it names no known
// program, an option that is not allowed, or lacks the file a program needs.
bool parse_command(std::string_view line, Command& out, std::string& why);

// The block length the log reports for a command.
int block_length(const Command& c);

// The arguments of the lrzsz program (argv[0] is its name) for `files`:
// verbose on its error output, which the driver reads, and receiving
// restricted to plain names in the working directory.
std::vector<std::string> lrzsz_argv(const Command& c, const std::vector<std::string>& files);

// The paths of a download list: one per line (CR LF or LF), blank lines skipped.
std::vector<std::string> list_paths(std::string_view text);

}  // namespace qv::xfer
