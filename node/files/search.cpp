// Searching the listings by file name, by text and by date, and reading a
// text file online.
#include "node/files/search.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/text.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/comm/log.h"
#include "node/files/file_session.h"
#include "node/comm/display.h"
#include "node/files/file_areas.h"
#include "node/files/listing.h"
#include "node/files/listing_file.h"
#include "platform/clock.h"
#include "platform/file.h"

namespace qv {

namespace {

// Asks what to look for and in which areas, then reads each chosen area's files.bbs and draws the
// entry lines that match. One Search object goes through the whole run: the questions fill in its
// terms or date, and the area loop shares its line count and stop flag, so paging runs on from one
// area to the next and a stop in one area ends them all. Kind 0 looks in the name columns, kind 2
// compares dates, and the remaining kind looks for text in the whole line. A separate command asks
// for a file name and shows that file.
constexpr int kColorError = 12;
constexpr int kColorArea = 10;
constexpr int kColorBright = 15;
constexpr int kMaxTerms = 10;
constexpr size_t kTermMax = 20;
constexpr int kTermsMax = 199;
constexpr int kDateMax = 10;
constexpr int kAreasMax = 80;
constexpr int kMaxSelected = 10;
constexpr int kReadMax = 13;
constexpr int kMinScreenLines = 10;
constexpr int kNameField = 12;  // a file name term is looked for in these columns

bool contains_ignoring_case(std::string_view hay, std::string_view needle) {
    // An empty term matches every line, which is how a file name search for *.* lists everything.
    if (needle.empty()) return true;
    return upper(hay).find(upper(needle)) != std::string::npos;
}

// What one search looks for and where it is.
struct Search {
    int kind = 0;
    std::vector<std::string> terms;
    int month = 0, day = 0, year = 0;  // kind 2; year as years since 1900
    int count = 0;                     // lines shown since the last More
    bool stopped = false;
};

// Month and day are padded to two digits and the year is printed as it is, so 3, 7 and 98 give
// 03-07-98.
std::string date_text(int month, int day, int year) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2d-%.2d-%d", month, day, year);
    return buf;
}

bool ask_date(FileSession& n, Search& s) {
    const std::tm tm = plat::local_tm(n.call.user.last_call_time);
    // The default is the day of the caller's last call. tm_mon counts from 0, hence the + 1.
    const std::string dflt = date_text(tm.tm_mon + 1, tm.tm_mday, tm.tm_year);
    std::string prompt = "New files search since, (" + key_word(n) + ")=" + dflt + "? ";
    for (;;) {
        if (!test_cd(n)) return false;
        out_color_str(n, n.call.prompt_color, prompt);
        const std::string a = read_answer(n, n.call.input_color, kDateMax);
        if (a.empty()) {
            s.month = tm.tm_mon + 1;
            s.day = tm.tm_mday;
            s.year = tm.tm_year;
            return true;
        }
        // Fewer than three numbers asks again. Month or day may have been set by then, but both
        // ways of accepting a date set all three fields.
        if (std::sscanf(a.c_str(), "%d-%d-%d", &s.month, &s.day, &s.year) == 3) return true;
        prompt = "\r\nEnter date in MM-DD-YY format. (" + key_word(n) + ")=" + dflt + "? ";
    }
}

// The areas to search, 0-based, in the order given; empty with `all` set for
// every area; false to stop.
bool ask_areas(FileSession& n, std::vector<int>& areas) {
    for (;;) {
        if (!test_cd(n)) return false;
        const std::string count = std::to_string(area_count(n));
        out_color_str(n, n.call.prompt_color,
                      "\r\nDirectories to search (1-" + count + "), (L)ist, (Q)uit, (" + key_word(n) + ")=all? ");
        const std::string a = upper(read_answer(n, n.call.input_color, kAreasMax));
        if (a == "Q") return false;
        if (a.empty()) {
            for (int i = 0; i < area_count(n); ++i) areas.push_back(i);
            return true;
        }
        if (a == "L") {
            show_area_screen(n);
            continue;
        }
        const char* p = a.c_str();
        // Reads up to ten numbers separated by blanks. A number out of range is skipped but uses
        // up one of the ten, while a 0 or something that is not a number ends the list. With 20
        // areas, "3 99 1" gives indexes 2 and 0. Repeats are kept, so an area named twice is
        // searched twice.
        for (int i = 0; i < kMaxSelected; ++i) {
            char* end = nullptr;
            const long v = std::strtol(p, &end, 10);
            if (end == p) break;
            p = end;
            if (v == 0) break;
            if (v >= 1 && v <= area_count(n)) areas.push_back(static_cast<int>(v - 1));
        }
        return true;
    }
}

// The More question after a screenful; false when the caller says no.
bool more_check(FileSession& n, Search& s) {
    // A screen length below 10 is taken as 10 in page arithmetic.
    if (s.count < std::max<int>(n.call.user.screen_lines, kMinScreenLines) - 1) return true;
    out_color_str(n, n.board().colors[color_output], "More ");
    // Only N refuses. Otherwise the cursor returns to the start of the row, ANSI callers have the
    // prompt erased, and the count starts again.
    if (ask_yes(n, n.board().colors[color_output]) == 'N') return false;
    out_str(n, "\r");
    if (n.call.user.flags & (uf_ansi_color | uf_ansi_mono)) out_str(n, "\033[K");
    s.count = 0;
    return true;
}

// The rows an entry takes as the listing reads it: one for every 82
// characters.
int rows_of(std::string_view line) {
    // Line ends do not count towards the length. When nothing else is left, find_last_not_of gives
    // npos, which wraps to 0 with the + 1, and the result is still one row. 82 characters take one
    // row and 83 take two.
    const size_t text = line.find_last_not_of("\r\n") + 1;
    return std::max(1, static_cast<int>((text + kListingLineMax - 1) / kListingLineMax));
}

bool matches(const Search& s, std::string_view line) {
    if (s.kind == 2) {
        const ListingEntry e = parse_entry_line(line);
        if (!e.has_date) return false;
        // Within a year, month and day are compared as one number: March 15 is 315 and February 20
        // is 220. The day searched from is itself included.
        return e.year > s.year || (e.year == s.year && e.month * 100 + e.day >= s.month * 100 + s.day);
    }
    const std::string_view where = s.kind == 0 ? line.substr(0, kNameField) : line;
    // One matching term is enough. An empty list of terms, as from an answer of nothing but
    // spaces, matches no line.
    return std::any_of(s.terms.begin(), s.terms.end(),
                       [&](const std::string& t) { return contains_ignoring_case(where, t); });
}

// The caller's keys between entries: P pauses, S stops the whole search.
void typed_between(FileSession& n, Search& s) {
    const int k = upper(poll_key(n));
    if (k == 'P') {
        // The key that ends a pause is used up by it, so an S pressed here resumes the search;
        // only a lost caller stops it.
        const int resume = get_key(n);
        if (resume == kKeyLost) s.stopped = true;
    } else if (k == 'S') {
        s.stopped = true;
    }
}

void search_area(FileSession& n, Search& s, int area) {
    if (!area_visible(n, area)) return;
    const FileArea& a = n.files.table[static_cast<size_t>(area)];
    out_color_str(n, kColorArea, "\r\nSearching Directory " + std::to_string(area + 1) + " ");
    out_color_str(n, kColorBright, "\"" + std::string(slot_text(a.title)) + "\"\r\n");
    // The heading moves down two rows, one for its leading CR LF and one for its own line end.
    s.count += 2;
    if (!more_check(n, s)) {
        s.stopped = true;
        return;
    }
    std::string text;
    // A listing that cannot be read skips this area only; the stop flag stays clear and the search
    // goes on to the next.
    if (!plat::read_whole_file(n.paths.resolve(area_path(n, area) + "files.bbs"), text)) return;
    int entries = 0;
    // An entry is a whole line, however long: it is matched whole and drawn
    // whole, and ends its own row, so that the next match starts a new one.
    for (std::string line : whole_lines(text)) {
        if (!test_cd(n)) {
            s.stopped = true;
            return;
        }
        // This also rules out empty lines, so line.back() below has a character to look at.
        if (!entry_line(line)) continue;
        ++entries;
        if (matches(s, line)) {
            // `line` is a copy made for this loop, so ending it here does not touch the listing.
            if (line.back() != '\n') line += "\r\n";
            draw_list_line(n, line, false);
            s.count += rows_of(line);
            if (!more_check(n, s)) {
                s.stopped = true;
                return;
            }
        }
        typed_between(n, s);
        if (s.stopped) return;
    }
    // Reached only when the listing was read to its end, so a search that was stopped leaves the
    // old count alone. It counts all entry lines, matching or not, and holds at 65535.
    n.files.line_count[static_cast<size_t>(area)] = static_cast<uint16_t>(std::min(entries, 0xFFFF));
}

}  // namespace

// Reduces a file name pattern to the plain text searched for. The first wildcard is dropped, and a
// second one or a dot ends the term: *ab*.zip gives "ab", and *.* gives an empty term.
std::string name_search_term(std::string_view typed) {
    std::string term;
    bool wild = false;
    for (char c : typed) {
        if (c == '.') break;
        if (c == '?' || c == '*') {
            if (wild) break;
            wild = true;
            continue;
        }
        term += c;
    }
    return term;
}

std::vector<std::string> split_terms(std::string_view answer) {
    std::vector<std::string> terms;
    size_t pos = 0;
    while (static_cast<int>(terms.size()) < kMaxTerms) {
        pos = answer.find_first_not_of(' ', pos);
        if (pos == std::string_view::npos) break;
        const size_t end = answer.find(' ', pos);
        // A term longer than 20 characters loses its tail; the rest does not become a term of its
        // own, because the next search starts at the space. For the last word `end` is npos, and
        // substr stops at the end of the answer.
        terms.emplace_back(answer.substr(pos, std::min(end - pos, kTermMax)));
        if (end == std::string_view::npos) break;
        pos = end;
    }
    return terms;
}

void search_files(FileSession& n, int kind) {
    Search s;
    s.kind = kind;
    if (kind == 0 || kind == 1) {
        out_color_str(n, n.call.prompt_color,
                      kind == 0 ? "Filename(s) to search for (separate multiple entries with spaces, 10 max)\r\n: "
                                : "String(s) to search for (separate multiple entries with spaces,10 max)\r\n: ");
        const std::string a = read_answer(n, n.call.input_color, kTermsMax);
        if (a.empty()) return;
        s.terms = split_terms(a);
        // Only name searches treat wildcards and dots specially; a text search looks for them as
        // typed.
        if (kind == 0)
            for (std::string& t : s.terms) t = name_search_term(t);
    } else if (!ask_date(n, s)) {
        return;
    }
    std::vector<int> areas;
    if (!ask_areas(n, areas)) return;
    cls(n);
    out_color_str(n, kColorError, "S to Stop, P to Pause\r\n\n");
    for (int a : areas) {
        search_area(n, s, a);
        if (s.stopped || !test_cd(n)) break;
    }
    // The closing key press is asked for only after a search that ran to its end with the caller
    // still connected.
    if (!s.stopped && test_cd(n)) any_key(n);
}

void read_text_file(FileSession& n) {
    out_color_str(n, n.call.prompt_color, "\r\nText file to Read: (" + key_word(n) + ")=none? ");
    const std::string a = read_answer(n, n.call.input_color, kReadMax);
    if (a.empty()) return;
    // The path shown is read from the session after find_file reports success, so that call has to
    // come first.
    if (find_file(n, a, 0)) show(n, n.files.found_path);
}

}  // namespace qv
