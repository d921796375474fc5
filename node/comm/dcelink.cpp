// DCELINK.DAT: extra connect codes of the modem, one "code speed description"
// line each, read once at start-up.
#include <algorithm>
#include <limits>
#include <string>

#include "formats/text.h"
#include "node/comm/modem.h"
#include "node/comm/terminal.h"
#include "node/comm/comm.h"
#include "platform/file.h"

namespace qv {

namespace {

constexpr char kDosEof = '\x1A';
constexpr int kTextMax = static_cast<int>(sizeof(DceLinkEntry::dce_text)) - 1;  // 30
constexpr size_t kLastNoTextBlank = 3;  // a second blank this early leaves no text
// More than 20 lines of any sensible length; the rest of a huge file is not read.
constexpr size_t kReadLimit = 64 * 1024;

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A number as the C library's "%d" reads it: blanks, an optional sign, digits.
// False when there is none; `v` saturates far beyond every field's range.
bool read_number(std::string_view s, size_t& pos, long& v) {
    while (pos < s.size() && is_space(s[pos])) ++pos;
    size_t p = pos;
    bool neg = false;
    if (p < s.size() && (s[p] == '-' || s[p] == '+')) neg = s[p++] == '-';
    if (p >= s.size() || s[p] < '0' || s[p] > '9') return false;
    v = 0;
    for (; p < s.size() && s[p] >= '0' && s[p] <= '9'; ++p) v = std::min(v * 10 + (s[p] - '0'), 10000000L);
    if (neg) v = -v;
    pos = p;
    return true;
}

}  // namespace

DceLinkEntry parse_dce_line(std::string_view line) {
    DceLinkEntry e{};
    e.dce_code = -1;
    size_t pos = 0;
    long code = 0, speed = 0;
    if (read_number(line, pos, code)) {
        if (code >= std::numeric_limits<int16_t>::min() && code <= std::numeric_limits<int16_t>::max())
            e.dce_code = static_cast<int16_t>(code);
        if (read_number(line, pos, speed) && speed >= 0 && speed <= std::numeric_limits<uint16_t>::max())
            e.dce_speed = static_cast<uint16_t>(speed);
    }
    int blanks = 0;
    size_t second = std::string_view::npos;
    for (size_t i = 0; i < line.size(); ++i) {
        if (is_blank(line[i]) && ++blanks == 2) {
            second = i;
            break;
        }
    }
    if (second != std::string_view::npos && second > kLastNoTextBlank) {
        std::string_view text = line.substr(second + 1, kTextMax);
        text = text.substr(0, text.find('\0'));
        set_slot(e.dce_text, text);
    }
    return e;
}

int parse_dcelink(std::string_view text, DceTable& t) {
    t.count = 0;
    text = text.substr(0, text.find(kDosEof));
    while (!text.empty() && t.count < kMaxDceEntries) {
        size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        t.entry[t.count++] = parse_dce_line(line.substr(0, kDceLineLen));
    }
    std::fill(t.entry + t.count, t.entry + kMaxDceEntries, DceLinkEntry{});
    return t.count;
}

void read_dcelink(Terminal& n) {
    plat::File f;
    if (plat::open_file(f, n.paths.resolve("DCELINK.DAT"), plat::Access::read, plat::Share::deny_none) !=
        plat::IoErr::ok)
        return;
    std::string text(kReadLimit, '\0');
    const long got = f.read(text.data(), text.size());
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    parse_dcelink(text, n.dce);
    n.dce.loaded = 1;
}

void show_dce_text(Terminal& n) {
    const CallState& c = n.call;
    if (c.local_call || c.preset_baud || !n.dce.loaded) return;
    if (c.dce_index < 0 || c.dce_index >= n.dce.count) return;
    out_str(n, "\r\n");
    out_str(n, slot_text(n.dce.entry[c.dce_index].dce_text));
}

}  // namespace qv
