/*
 * Turns a configured program and its arguments into one shell line, with the program quoted by its
 * resolved host path when that file exists and left as typed otherwise.
 */
#include "node/boards/command_line.h"

#include "node/boards/board_session.h"
#include "platform/file.h"

namespace qv {

namespace {

// A host path as one word for the interpreter, whatever characters it holds.
std::string shell_word(const std::string& s) {
    std::string w = "'";
    // Inside single quotes only the quote itself needs care: it closes the word, adds an escaped
    // quote and reopens, so it's becomes 'it'\''s'.
    for (char c : s) w += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return w + "'";
}

}  // namespace

std::string command_line(BoardSession& n, std::string_view program, std::string_view args) {
    const std::string host = program.empty() ? std::string() : n.paths.resolve(program);
    const std::string word = !host.empty() && plat::file_exists(host) ? shell_word(host) : std::string(program);
    return word + " " + std::string(args);
}

std::string command_line(BoardSession& n, std::string_view line) {
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::string(line);
    line.remove_prefix(start);
    const size_t blank = line.find(' ');
    // A lone program name still gets the joining blank, with nothing after it.
    if (blank == std::string_view::npos) return command_line(n, line, {});
    return command_line(n, line.substr(0, blank), line.substr(blank + 1));
}

}  // namespace qv
