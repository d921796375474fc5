// Listing text: lines, entry fields, appends.
#include "node/files/listing_file.h"

#include <cstdio>
#include <cstdlib>

namespace qv {

namespace {

// The byte beside the sharing sentinel that appenders lock in turn: every
// appender finds the end of the file only while it holds it.
constexpr int64_t kAppendGate = plat::kShareSentinelOffset - 1;
constexpr int64_t kGateWindowMs = 10000;
constexpr int64_t kGateRetryMs = 50;

// The gate, retried every 50 ms for up to 10 seconds.
bool take_gate(plat::File& f) {
    plat::Stopwatch sw;
    for (;;) {
        const plat::IoErr e = f.try_lock_region(kAppendGate, 1);
        if (e == plat::IoErr::ok) return true;
        // Only a lock held by someone else is worth waiting for; another error gives up at once.
        // The time is checked after the attempt, so there is at least one try.
        if (e != plat::IoErr::locked || sw.ms() >= kGateWindowMs) return false;
        plat::clock().sleep_ms(kGateRetryMs);
    }
}

// Takes the next word off the front of s, so repeated calls walk through the fields. CR and LF end
// a word but are not skipped, so at the line's end further calls return empty words.
std::string_view next_word(std::string_view& s) {
    const size_t start = s.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        s = {};
        return {};
    }
    s.remove_prefix(start);
    const size_t end = s.find_first_of(" \t\r\n");
    std::string_view w = s.substr(0, end);
    s.remove_prefix(w.size());
    return w;
}

}  // namespace

// Each line keeps its LF. With max 82, a line of 102 bytes becomes pieces of 82 and 20. max must
// be at least 1, or pos would not advance.
std::vector<std::string> split_text_lines(std::string_view text, size_t max) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t len = 0;
        while (pos + len < text.size() && len < max) {
            if (text[pos + len++] == '\n') break;
        }
        lines.emplace_back(text.substr(pos, len));
        pos += len;
    }
    return lines;
}

bool heading_line(std::string_view line) { return !line.empty() && line.front() == '-'; }
bool empty_line(std::string_view line) { return line.empty() || line.front() == '\r' || line.front() == '\n'; }
bool entry_line(std::string_view line) { return !heading_line(line) && !empty_line(line); }

ListingEntry parse_entry_line(std::string_view line) {
    ListingEntry e;
    std::string_view rest = line;
    e.name = std::string(next_word(rest));
    const std::string size(next_word(rest));
    // Text that is not a number gives 0.
    e.size = std::strtol(size.c_str(), nullptr, 10);
    const std::string date(next_word(rest));
    // A partial date can still fill some of the fields, so they count only when has_date is set.
    // The year stays as written: 01-05-98 gives 98.
    e.has_date = std::sscanf(date.c_str(), "%d-%d-%d", &e.month, &e.day, &e.year) == 3;
    const size_t start = rest.find_first_not_of(' ');
    if (start != std::string_view::npos) rest.remove_prefix(start); else rest = {};
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) rest.remove_suffix(1);
    e.description = std::string(rest);
    return e;
}

bool append_listing_text(plat::File& f, std::string_view text) {
    const bool gated = take_gate(f);
    bool ok = false;
    // The end is looked up after the gate is requested, so that another appender's text is already
    // counted.
    const int64_t end = f.seek_end();
    if (end >= 0) {
        std::string out;
        // A last line without LF is closed first, so the new text starts on its own line; an empty
        // file needs nothing.
        if (end > 0) {
            char last = 0;
            if (f.seek(end - 1) == plat::IoErr::ok && f.read(&last, 1) == 1 && last != '\n') out = "\r\n";
            (void)f.seek_end();
        }
        out += text;
        ok = f.write(out.data(), out.size()) == plat::IoErr::ok;
    }
    if (gated) (void)f.unlock_region(kAppendGate, 1);
    return ok;
}

}  // namespace qv
