// CDROM.DAT: the directories of a CD-ROM that name lookups and wildcard
// matches use instead of the file areas when the file exists.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct FileSession;

struct CdromDir {
    std::string path;          // DOS directory, ends in a backslash
    uint32_t min_security = 0;
};

struct CdromDirs {
    std::string organisation;  // "ALPHA" or "TOPIC" (not used by lookups)
    std::vector<CdromDir> dirs;  // searched one by one
    std::vector<CdromDir> bins;  // after the ROM line: alphabetical bins in key order
};

// Whether CDROM.DAT exists in the current board's startup path.
bool cdrom_present(const FileSession& n);
// Reads CDROM.DAT; false (after the system's message or log entry) when it
// cannot be opened or lacks the MAG line.
bool read_cdrom(FileSession& n, CdromDirs& out);
// Parses the text of CDROM.DAT; false when the MAG line is missing.
bool parse_cdrom(std::string_view text, CdromDirs& out);
// The bin directory that holds `name`: the first whose key (the last component
// of its path) is not below the name's first four letters; "" when none.
std::string cdrom_bin_for(const CdromDirs& cd, std::string_view name);

}  // namespace qv
