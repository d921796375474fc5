// The caller's side of the file areas: choosing an area, the scrolling view
// of its listing with marking, and the marked-file list.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct FileSession;

// One line of the listing in view.
struct ListLine {
    std::string text;     // as read, CR LF included when present
    int16_t marked = 0;
};

// The state of one listing view.
struct ListView {
    std::vector<ListLine> lines;
    int count = 0;       // list_count
    int cursor = 0;      // list_cursor
    int shown = 0;       // lines drawn since the last page prompt
    int page_len = 0;
    bool backward = false;
    bool first_back = true;
};

// The List Files command: pick an area and list it.
void choose_file_area(FileSession& n);
// Shows one listing (a DOS path).
void list_area(FileSession& n, const std::string& listing);

// Draws one listing line in the caller's graphics mode.
void draw_list_line(FileSession& n, std::string_view line, bool marked);
// The escape that selects DOS color `c` for a highlighted line ("\x1b[1;33m").
std::string dos_color_escape(int c);

// The marked-file list.
void review_marked(FileSession& n);
void remove_marked(FileSession& n, int index);
void show_marked(FileSession& n);
// Marks (or unmarks) a listing line of the current area; false when the list
// is full or the line cannot be marked.
bool toggle_mark(FileSession& n, ListLine& line);

// The SysOp's move of the marked files to another area (listing.cpp's "*"),
// given the listing in view so that it can be rewritten.
void move_marked(FileSession& n, ListView& view);

// The area screen ("FILES", or "M_FILES" with the remote mouse).
void show_area_screen(FileSession& n);

// The board's file colors 1-5 (name, size and date, description, marked
// line, listing prompt).
int file_color(const FileSession& n, int which);

// A typed answer of at most `max` characters in `color` with upper-case
// echo, followed by CR LF; as typed (not upper-cased).
std::string read_answer(FileSession& n, int color, int max);

// The default key's word in prompts ("Enter", or "Click" with the mouse).
std::string key_word(const FileSession& n);

}  // namespace qv
