// Listing text: lines, entry fields, appends.
#include "node/files/listing_file.h"

#include <cstdio>
#include <cstdlib>

#include "formats/text.h"

namespace qv {

namespace {

// The byte beside the sharing sentinel that appenders lock in turn: every
// appender finds the end of the file only while it holds it.
constexpr int64_t kAppendGate = plat::kShareSentinelOffset - 1;
constexpr int64_t kGateWindowMs = 10000;
constexpr int64_t kGateRetryMs = 50;
constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kLastByte = 0xFF;
constexpr unsigned char kCsiFinalFirst = 0x40;  // a control sequence ends in @ to ~
constexpr unsigned char kCsiFinalLast = 0x7E;

// The gate, retried every 50 ms for up to 10 seconds.
bool take_gate(plat::File& f) {
    plat::Stopwatch sw;
    for (;;) {
        // The gate is tried at least once, because the time limit is checked only after a try.
        // Only a locked result is worth waiting out; another error ends the tries at once.
        const plat::IoErr e = f.try_lock_region(kAppendGate, 1);
        if (e == plat::IoErr::ok) return true;
        if (e != plat::IoErr::locked || sw.ms() >= kGateWindowMs) return false;
        plat::clock().sleep_ms(kGateRetryMs);
    }
}

// The cast keeps bytes from 80h up from comparing as negative numbers where char is signed.
bool in_range(char c, unsigned char lo, unsigned char hi) {
    const auto b = static_cast<unsigned char>(c);
    return b >= lo && b <= hi;
}

// Takes the next word off the front of `s` and returns a view into the same text, which must
// outlive it. Blanks before the word go too, but the character that ends it stays. At a CR or LF
// the word is empty and `s` does not move on, so the later fields of a short line come out empty.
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

// The pieces joined in order give the text back unchanged. With a `max` of 4, "abcd\n" becomes
// "abcd" and "\n". `max` must be at least 1, since with 0 the position would never advance.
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

std::vector<std::string> whole_lines(std::string_view text) {
    return split_text_lines(text, std::string_view::npos);
}

bool heading_line(std::string_view line) { return !line.empty() && line.front() == '-'; }
bool empty_line(std::string_view line) { return line.empty() || line.front() == '\r' || line.front() == '\n'; }
bool entry_line(std::string_view line) { return !heading_line(line) && !empty_line(line); }

ListingEntry parse_entry_line(std::string_view line) {
    ListingEntry e;
    std::string_view rest = line;
    e.name = std::string(next_word(rest));
    const std::string size(next_word(rest));
    // A size word that does not begin with a number gives 0.
    e.size = std::strtol(size.c_str(), nullptr, 10);
    const std::string date(next_word(rest));
    // 03-07-98 gives 3, 7 and 98, the year just as written. A word such as 03-07 still sets month
    // and day, so the three fields count only when has_date is true.
    e.has_date = std::sscanf(date.c_str(), "%d-%d-%d", &e.month, &e.day, &e.year) == 3;
    const size_t start = rest.find_first_not_of(' ');
    if (start != std::string_view::npos) rest.remove_prefix(start); else rest = {};
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) rest.remove_suffix(1);
    e.description = std::string(rest);
    return e;
}

bool listing_names(std::string_view text, std::string_view name) {
    for (const std::string& line : whole_lines(text)) {
        if (!entry_line(line)) continue;
        const size_t end = line.find_first_of(" \t\r\n");
        if (same_text(std::string_view(line).substr(0, end), name)) return true;
    }
    return false;
}

std::string description_text(std::string_view typed) {
    std::string out;
    for (size_t i = 0; i < typed.size(); ++i) {
        const auto c = static_cast<unsigned char>(typed[i]);
        if (c == kEscape && i + 1 < typed.size() && typed[i + 1] == '[') {
            // ESC [, parameters and intermediates (20h-3Fh), one final byte.
            size_t j = i + 2;
            while (j < typed.size() && in_range(typed[j], kFirstPrintable, kCsiFinalFirst - 1)) ++j;
            if (j < typed.size() && in_range(typed[j], kCsiFinalFirst, kCsiFinalLast)) ++j;
            // The loop's own ++i then lands on the first character after the sequence, so ESC
            // [1;33mHi leaves Hi.
            i = j - 1;
            continue;
        }
        // CR and LF are among the bytes dropped, so a description cannot start a second listing
        // line. Bytes 80h to FEh are kept.
        if (c < kFirstPrintable || c == kDelete || c == kLastByte) continue;
        out += static_cast<char>(c);
    }
    return out;
}

bool append_listing_text(plat::File& f, std::string_view text) {
    const bool gated = take_gate(f);
    bool ok = false;
    // The end is looked up after the wait for the gate, since another node may have appended
    // during it.
    const int64_t end = f.seek_end();
    if (end >= 0) {
        std::string out;
        if (end > 0) {
            char last = 0;
            if (f.seek(end - 1) == plat::IoErr::ok && f.read(&last, 1) == 1 && last != '\n') out = "\r\n";
            (void)f.seek_end();
        }
        out += text;
        // The missing line end and the new text go out in one write.
        ok = f.write(out.data(), out.size()) == plat::IoErr::ok;
    }
    if (gated) (void)f.unlock_region(kAppendGate, 1);
    return ok;
}

}  // namespace qv
