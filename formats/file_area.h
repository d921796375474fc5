// FILECTRL.DAT: the file areas of a board (area n is record n - 1), and the
// caller's marked-file list kept while the files menu runs.
#pragma once
#include "formats/common.h"

namespace qv {

#pragma pack(push, 1)

inline constexpr int kMaxFileAreas = 200;  // areas the editor keeps per board
inline constexpr int kMaxMarked = 20;      // MAX_MARKED: entries of the marked-file list
inline constexpr int kExtractArea = 200;   // marked-entry area of the caller's archive
                                           //   of extracted files

// FileArea::upload_restrictions bits, meaningful in area 1 only; the editor
// sets exactly one of them.
enum UploadRestriction : uint16_t {
    ur_compressed_only = 1u << 0,     // C: compressed files only
    ur_compressed_except = 1u << 1,   // E: compressed, with the exceptions list
    ur_none = 1u << 2,                // N: no restrictions
};

struct FileArea {
    char     title[36];             // area name as callers see it, at most 35 characters
    char     path[81];              // area directory with drive letter, ends in a backslash;
                                    //   its files.bbs lives here
    uint16_t min_security;          // lowest security level that may see and search it
    uint16_t upload_restrictions;   // UploadRestriction bits (area 1 only)
    uint8_t  reserved1[1];          // zero
};
static_assert(sizeof(FileArea) == 122);
static_assert(offsetof(FileArea, title) == 0);
static_assert(offsetof(FileArea, path) == 36);
static_assert(offsetof(FileArea, min_security) == 117);
static_assert(offsetof(FileArea, upload_restrictions) == 119);
static_assert(offsetof(FileArea, reserved1) == 121);

#pragma pack(pop)

// One entry of the caller's marked-file list (memory only).  The file name is
// the text of `line` up to the first blank, at most 12 characters.
struct MarkedEntry {
    char    line[84];    // the whole listing line as read, CR LF included when present
    int16_t area;        // 0-based area of the listing, kExtractArea for the archive
};
using marked_entry = MarkedEntry;

}  // namespace qv
