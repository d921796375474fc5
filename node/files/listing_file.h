// The text of a listing (files.bbs and its kind): reading it as lines,
// taking an entry line apart, and appending whole lines while other nodes
// append too.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace qv {

// The lines of a text as a reader with room for `max` characters takes them:
// each ends after its LF or after `max` characters, so a longer line is read
// as several.
std::vector<std::string> split_text_lines(std::string_view text, size_t max);

// The whole lines of a text, however long (each with its line end).
std::vector<std::string> whole_lines(std::string_view text);

// Kinds of listing line.
bool heading_line(std::string_view line);  // begins with "-"
bool empty_line(std::string_view line);    // begins with CR (or is nothing)
bool entry_line(std::string_view line);    // neither

// An entry line taken apart: name (first word), size (second), date (third,
// as month-day-year), the rest the description.
struct ListingEntry {
    std::string name;
    long size = 0;
    int month = 0, day = 0, year = 0;
    bool has_date = false;   // the third word held three numbers
    std::string description;
};
ListingEntry parse_entry_line(std::string_view line);

// Whether a listing's text has an entry line for `name` (ignoring case).
bool listing_names(std::string_view text, std::string_view name);

// A caller's description as a listing may hold it: control bytes (below 20h,
// 7Fh, FFh) are dropped, with the rest of an ANSI sequence that ESC leads, so
// that no caller can clear, blink or beep the screens of later callers.
std::string description_text(std::string_view typed);

// Appends `text` (whole lines) at the end of an open listing.  The appenders
// of all nodes take turns on one gate byte (retried every 50 ms for 10
// seconds, then written all the same, as the system always has); a last line
// left without its end by a crash is ended first, so the new line stands
// whole.  False when the write failed.
bool append_listing_text(plat::File& f, std::string_view text);

}  // namespace qv
