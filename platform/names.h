// Checks of file names typed by callers (files to download, upload, read or
// extract; archive members) before they reach a path or a child program.
#pragma once
#include <string_view>

namespace qv::plat {

// A plain DOS file name: letters, digits and "_-@+,." (and the CP437 letters
// 80h-FEh), one or more characters, not starting with "." or "-" (a hidden
// host file, or an option to the program the name is passed to), without
// "..", and so without any "/", "\", ":", control character, blank or shell
// metacharacter.  `allow_wildcards` admits "*" and "?" as well (download
// requests).
bool plain_dos_name(std::string_view name, bool allow_wildcards = false);

}  // namespace qv::plat
