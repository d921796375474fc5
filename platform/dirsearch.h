// DOS directory search: wildcard patterns matched as DOS matches them, normal
// files only, in a stable order.
//
// DOS compares a name and a pattern as two fixed fields, the name part and the
// extension, each padded with blanks: "*" fills the rest of its field with "?",
// "?" matches any one character or the padding, and letters match ignoring
// case.  So "*" in the name part matches up to the dot and anything written
// after it in that part is ignored ("A*B.TXT" is "A*.TXT"); "*.*" matches every
// name, also those without an extension; "FOO??" matches FOO, FOO1 and FOO12;
// "*" alone (no dot) matches only names without an extension; "FOO." matches
// only FOO.  Host names longer than 8.3 are split at their last dot and their
// fields compared at whatever length they have.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace qv::plat {

class Paths;

// One file found by a directory search.
struct DirEntry {
    std::string name;       // as stored on the host
    std::string host_path;  // directory + "/" + name
    int64_t size = 0;       // bytes
    time32 mtime = 0;       // modification time on the system clock
};

// Whether `name` matches the DOS wildcard `pattern` (no directory parts).
bool dos_wild_match(std::string_view pattern, std::string_view name);
// Whether a pattern holds a wildcard character.
bool has_wildcards(std::string_view pattern);

// Normal files of host directory `host_dir` matching `pattern`, sorted by name
// ignoring case.  Hidden host files (a leading dot: the system's own temporaries)
// and everything that is not a regular file are left out.  A missing directory
// (or an empty `host_dir`, an unmapped drive) gives no entries.
std::vector<DirEntry> find_files(const std::string& host_dir, std::string_view pattern);

// The same for a DOS path with a wildcard name ("C:\BBS\BULLET*.*",
// "MSGS\*.IDX"), resolved through `paths`.
std::vector<DirEntry> find_files(const Paths& paths, std::string_view dos_pattern);

// The spelling under which `name` exists in `host_dir`: exactly `name` when it
// exists so, else the first entry (in sorted order) equal to it ignoring case.
// False when there is none.
bool find_name_ignoring_case(const std::string& host_dir, std::string_view name, std::string& found);

}  // namespace qv::plat
