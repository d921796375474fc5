// lrzsz's messages, line by line.  Lines end in LF or CR (its progress
// lines are redrawn with CR); a line longer than any it writes is cut.
#include "xfer/report.h"

#include <algorithm>
#include <array>

namespace qv::xfer {

namespace {

constexpr size_t kLineMax = 1024;
constexpr size_t kNotesMax = 8;

// "PREFIX NAME": a file starts.
constexpr std::array<std::string_view, 3> kStarts = {"Sending: ", "Receiving: ", "rx: ready to receive "};
// "PREFIX NAME": a file is refused or cannot be opened.
constexpr std::array<std::string_view, 4> kSkips = {"sz: skipped: ", "file exists, skipped: ", "sz: cannot open ",
                                                    "rz: cannot open "};

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

std::string_view base_of(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// "cannot open NAME: reason": the name without the reason.
std::string_view before_reason(std::string_view s) {
    const size_t colon = s.rfind(": ");
    return colon == std::string_view::npos ? s : s.substr(0, colon);
}

}  // namespace

void Report::feed(std::string_view bytes, int64_t now_ms) {
    for (char c : bytes) {
        if (c == '\n' || c == '\r') {
            line(partial_, now_ms);
            partial_.clear();
        } else if (partial_.size() < kLineMax) {
            partial_ += c;
        }
    }
}

void Report::finish(int64_t now_ms) {
    if (!partial_.empty()) line(partial_, now_ms);
    partial_.clear();
    if (!files_.empty() && files_.back().ended_ms < 0) files_.back().ended_ms = now_ms;
}

void Report::line(std::string_view raw, int64_t now_ms) {
    const std::string_view l = trimmed(raw);
    if (l.empty()) return;
    for (std::string_view p : kStarts)
        if (starts_with(l, p) || l == trimmed(p)) return start(trimmed(l.substr(std::min(p.size(), l.size()))), now_ms);
    // XMODEM's sender: "Sending NAME, N blocks: Give your local XMODEM receive command now."
    if (starts_with(l, "Sending ") && l.find(" blocks: ") != std::string_view::npos) {
        const std::string_view rest = l.substr(8);
        return start(rest.substr(0, rest.rfind(", ")), now_ms);
    }
    for (std::string_view p : kSkips)
        if (starts_with(l, p)) {
            std::string_view name = trimmed(l.substr(p.size()));
            if (p.find("cannot open") != std::string_view::npos) name = before_reason(name);
            return skip(name, now_ms);
        }
    if (starts_with(l, "Retry ")) {
        if (!files_.empty() && files_.back().ended_ms < 0) ++files_.back().errors;
        return;
    }
    if (starts_with(l, "Bytes Sent:") || starts_with(l, "Bytes received:") || l == "Skipped") return;
    note(l);
}

void Report::start(std::string_view name, int64_t now_ms) {
    if (!files_.empty() && files_.back().ended_ms < 0) files_.back().ended_ms = now_ms;
    // YMODEM's batch ends with an empty header: "Sending: ".
    if (name.empty()) return;
    ReportedFile f;
    f.name = std::string(name);
    f.started_ms = now_ms;
    files_.push_back(f);
}

// A skip names the file it refused (sz with the path it was given): it is
// the one under way when that one has its name, else a file of its own
// that never started; the one before it has ended then.
void Report::skip(std::string_view name, int64_t now_ms) {
    if (!files_.empty() && files_.back().ended_ms < 0 && base_of(files_.back().name) == base_of(name)) {
        files_.back().skipped = true;
        return;
    }
    if (!files_.empty() && files_.back().ended_ms < 0) files_.back().ended_ms = now_ms;
    ReportedFile f;
    f.name = std::string(name);
    f.skipped = true;
    f.started_ms = f.ended_ms = now_ms;
    files_.push_back(f);
}

void Report::note(std::string_view l) {
    if (notes_.size() < kNotesMax) notes_.emplace_back(l);
}

}  // namespace qv::xfer
