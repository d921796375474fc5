// The file areas of the current board (FILECTRL.DAT), their listings
// (files.bbs, private.bbs), the CD-ROM directories of CDROM.DAT, and the
// caller's marked-file list: the storage that the listing, transfer and
// archive routines share.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/file_area.h"
#include "node/files/file_state.h"

namespace qv {

struct FileSession;

inline constexpr int kListingLineMax = 82;  // characters of a listing line read at once
inline constexpr int kDosNameMax = 12;      // an 8.3 name
inline constexpr int kMarkedCompare = 13;   // a marked entry matches a listing line on these


// Loading (mode 1, entering the files menu) and freeing (mode 0) the table.
int load_file_areas(FileSession& n, int mode);
// Deletes every file in the temporary work directory.
void clear_work_dir(FileSession& n);

// Locates a plain file name in the current area, the work directory and every
// area the caller may see (or the CD-ROM directories); mode 0 announces
// "Searching for", mode 1 "Checking".  1 when found (found_path, found_size).
int find_file(FileSession& n, std::string_view name, int mode);
int cdrom_find_file(FileSession& n, std::string_view name);
// Writes every file matching a wildcard pattern in the areas the caller may
// see to w.tmp in the work directory; the number of matches.
int list_matching_files(FileSession& n, std::string_view pattern);
// Appends an entry for an uploaded file in area 1 to files.bbs (private.bbs
// when `is_private`).
void add_listing_entry(FileSession& n, std::string_view file_name, std::string_view description, bool is_private);

// The entry line of a listing: name, blanks up to column 21 for the size,
// MM-DD-YY with the year as years since 1900, the description, CR LF.
std::string listing_entry_line(std::string_view name, int64_t size, time32 date,
                               std::string_view description);

// A name a caller typed that may reach a path: one 8.3-style DOS name with
// no drive, directory, "..", control or shell characters; `wildcards` allows
// "*" and "?".
bool plain_dos_name(std::string_view name, bool wildcards = false);

// The name part of a marked entry or listing line: up to the first blank,
// at most 12 characters.
std::string entry_name(std::string_view line);
// Whether two listing lines match on their first 13 characters.
bool same_entry(std::string_view a, std::string_view b);

// DOS path helpers of the areas.
std::string area_path(const FileSession& n, int area);         // "" when out of range
std::string temp_dir(const FileSession& n);
bool area_visible(const FileSession& n, int area);             // the caller meets its security
int area_count(const FileSession& n);

// The host file `dos_dir` + `name` when it exists as a normal file (found
// ignoring case); "" otherwise.  `dos_found` gets directory + the name as
// stored.
std::string find_in_dir(const FileSession& n, const std::string& dos_dir, std::string_view name,
                        std::string* dos_found = nullptr);

}  // namespace qv
