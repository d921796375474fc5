// What the files menu holds for the call: the area table, the current
// area and the caller's marked-file list (kept in the Node).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formats/file_area.h"

namespace qv {

// What the files menu holds from entering it to leaving it.
struct FileAreas {
    bool loaded = false;               // the table is loaded (the files menu runs)
    std::vector<FileArea> table;       // FILECTRL.DAT in file order
    std::vector<uint16_t> line_count;  // lines of each area's listing as last counted
    int current = 0;                   // the current area, 0-based
    std::string work_name;             // first word of the caller's name, upper case, 8 at most
    int page_len = 23;                 // lines per listing page
    bool marking = false;              // the marked-file list could be allocated
    std::vector<MarkedEntry> marked;   // the caller's selection, at most kMaxMarked
    // Result of the last successful find_file.
    std::string found_path;            // DOS directory + name
    int32_t found_size = 0;
    std::string converted_name;        // an upload's name after conversion to the default format
    bool goodbye = false;              // log off after the transfer (from the confirmation)
    int64_t transfer_secs = 0;         // how long the last protocol driver ran
};

}  // namespace qv
