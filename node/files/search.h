// Searching the file listings and reading a text file online.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct FileSession;

// Kind 0 by file name, 1 by text, 2 new files since a date.
void search_files(FileSession& n, int kind);
// The "Read a Text file" command.
void read_text_file(FileSession& n);

// A typed file name as a search term: up to its first ".", without its first
// wildcard, ending at a second ("*ZIP*" is ZIP, "FOO.ZIP" FOO, "*.ZIP" empty).
std::string name_search_term(std::string_view typed);
// An answer split at blanks into at most 10 terms of at most 20 characters.
std::vector<std::string> split_terms(std::string_view answer);

}  // namespace qv
