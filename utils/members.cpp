// Listings read and written.
#include "utils/members.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace qv::utils {

namespace {

// Turns the verbose listings of unzip and lhasa into Member records, and prints such records as
// the tables the node reads. Both parsers cut the text into lines and take rows only between the
// first and second dashed ruler; the ZIP one then reads blank-separated words from left to right,
// while the LZH one cuts each row at offsets measured on the first ruler. No state is kept between
// calls, and nothing reports an error: a field that can't be read ends up zero, empty or at its
// Member default. Sizes and totals are capped on the way in, which keeps the ratio arithmetic
// within 64 bits.
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Accepts both LF and CRLF endings, and a final newline adds no empty line. The views point into
// `text`, so they are valid only as long as its storage is.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view l = text.substr(pos, end - pos);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        out.push_back(l);
        pos = end + 1;
    }
    return out;
}

// Asks for four dashes in a row and nothing but dashes and blanks, so a row that merely has dashes
// in its name or date doesn't count.
bool ruler(std::string_view l) {
    return l.find("----") != std::string_view::npos && l.find_first_not_of("- ") == std::string_view::npos;
}

// The next blank-separated word from `pos`.
std::string_view word(std::string_view l, size_t& pos) {
    while (pos < l.size() && l[pos] == ' ') ++pos;
    const size_t start = pos;
    while (pos < l.size() && l[pos] != ' ') ++pos;
    // At the end of the line this is an empty word, so a short row yields empty fields rather than
    // an error.
    return l.substr(start, pos - start);
}

// Sizes are held to a terabyte, so that sums and ratios of them stay in range.
constexpr int64_t kNumberMax = 1'000'000'000'000;

// Reads leading digits and stops at the first other character: "100.0%" gives 100, an empty word
// 0. Capping at every digit means v * 10 can't overflow, however long the digit run.
int64_t number(std::string_view w) {
    int64_t v = 0;
    for (char c : w) {
        if (c < '0' || c > '9') return v;
        v = std::min<int64_t>(kNumberMax, v * 10 + (c - '0'));
    }
    return v;
}

// The ceiling leaves room for ratio_percent to multiply a total by 100 without overflow.
int64_t sum(int64_t a, int64_t b) { return std::min<int64_t>(INT64_MAX / 200, a + b); }

// "2027-01-05" or "01-05-27"; "02:33".
void date_of(std::string_view w, Member& m) {
    if (w.size() == 10 && w[4] == '-') {
        m.year = static_cast<int>(number(w.substr(0, 4)));
        m.month = static_cast<int>(number(w.substr(5, 2)));
        m.day = static_cast<int>(number(w.substr(8, 2)));
    } else if (w.size() == 8 && w[2] == '-') {
        m.month = static_cast<int>(number(w.substr(0, 2)));
        m.day = static_cast<int>(number(w.substr(3, 2)));
        const int yy = static_cast<int>(number(w.substr(6, 2)));
        // Two-digit years pivot at 80, where DOS dates begin: 79 becomes 2079 and 80 becomes 1980.
        m.year = yy < 80 ? 2000 + yy : 1900 + yy;
    }
}

void time_of(std::string_view w, Member& m) {
    if (w.size() >= 5 && w[2] == ':') {
        m.hour = static_cast<int>(number(w.substr(0, 2)));
        m.minute = static_cast<int>(number(w.substr(3, 2)));
    }
}

// A trailing slash is how a listing marks a directory entry; both parsers drop such rows.
bool directory(std::string_view path) { return !path.empty() && path.back() == '/'; }

// The columns of a ruler: where each run of dashes starts and ends.
std::vector<std::pair<size_t, size_t>> columns_of(std::string_view rule) {
    std::vector<std::pair<size_t, size_t>> out;
    size_t pos = 0;
    while (pos < rule.size()) {
        const size_t start = rule.find('-', pos);
        if (start == std::string_view::npos) break;
        size_t end = rule.find(' ', start);
        if (end == std::string_view::npos) end = rule.size();
        // The end is exclusive: "---- ---" gives (0,4) and (5,8).
        out.emplace_back(start, end);
        pos = end;
    }
    return out;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Takes the half-open range [from, to) without its padding; npos as `to` means the rest of the
// line. The check on `from` is needed because substr throws when it starts past the end.
std::string_view cell(std::string_view l, size_t from, size_t to) {
    if (from >= l.size()) return {};
    return trimmed(l.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from));
}

// lhasa's stamp: "Jan  1  2025" (an older file) or "Jan  5 02:33" (this year's).
void stamp_of(std::string_view s, int this_year, Member& m) {
    size_t pos = 0;
    // Each call moves `pos` on, so the three must stay in this order. An unknown month name leaves
    // the month as it was.
    const std::string_view mon = word(s, pos), day = word(s, pos), last = word(s, pos);
    for (size_t i = 0; i < kMonths.size(); ++i)
        if (mon == kMonths[i]) m.month = static_cast<int>(i + 1);
    m.day = static_cast<int>(number(day));
    if (last.find(':') != std::string_view::npos) {
        // A stamp with a clock time carries no year, so the caller's year is filled in.
        m.year = this_year;
        time_of(last, m);
    } else {
        m.year = static_cast<int>(number(last));
    }
}

// The share saved, as PKZIP shows it: 300 bytes packed to 100 give 100 - 33 = 67. A member that
// grew gives a negative figure, and the length test avoids dividing by zero.
int ratio_percent(const Member& m) {
    if (m.length <= 0) return 0;
    return static_cast<int>(100 - (m.size * 100) / m.length);
}

// The arguments pass through C varargs, so strings must come as c_str() and 64-bit values cast to
// match %lld.
std::string printed(const char* fmt, auto... args) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

}  // namespace

std::string member_name(const Member& m) {
    const size_t slash = m.path.find_last_of('/');
    return slash == std::string::npos ? m.path : m.path.substr(slash + 1);
}

//  Length   Method    Size  Cmpr    Date    Time   CRC-32   Name
// --------  ------  ------- ---- ---------- ----- --------  ----
//       12  Stored       12   0% 2027-01-05 02:33 af083b2d  README.TXT
std::vector<Member> parse_unzip_listing(std::string_view text) {
    std::vector<Member> out;
    int rulers = 0;
    for (std::string_view l : lines_of(text)) {
        if (ruler(l)) {
            // The second ruler ends the members; the totals line under it must not be read as one.
            if (++rulers == 2) break;
            continue;
        }
        if (rulers != 1) continue;
        Member m;
        size_t pos = 0;
        m.length = number(word(l, pos));
        m.method = std::string(word(l, pos));
        m.size = number(word(l, pos));
        (void)word(l, pos);  // the ratio
        date_of(word(l, pos), m);
        time_of(word(l, pos), m);
        m.crc = std::string(word(l, pos));
        while (pos < l.size() && l[pos] == ' ') ++pos;
        // The name is the rest of the line, not a word, so blanks inside it survive.
        m.path = std::string(l.substr(pos));
        if (m.path.empty() || directory(m.path)) continue;
        out.push_back(m);
    }
    return out;
}

//  PERMSSN    UID  GID    PACKED    SIZE  RATIO METHOD CRC     STAMP          NAME
// ---------- ----------- ------- ------- ------ ---------- ------------ -------------
// [generic]                   12      12 100.0% -lh0- 9778 Jan  1  2025 readme.txt
std::vector<Member> parse_lhasa_listing(std::string_view text, int this_year) {
    std::vector<Member> out;
    std::vector<std::pair<size_t, size_t>> cols;
    for (std::string_view l : lines_of(text)) {
        if (ruler(l)) {
            if (!cols.empty()) break;
            cols = columns_of(l);
            continue;
        }
        constexpr size_t kColumns = 8;  // permissions, owner, packed, size, ratio, method and CRC, stamp, name
        // Skips the heading lines above the ruler, and every row if the ruler has too few columns
        // to index.
        if (cols.size() < kColumns) continue;
        Member m;
        m.size = number(cell(l, cols[2].first, cols[2].second));
        m.length = number(cell(l, cols[3].first, cols[3].second));
        // Method and CRC share one ruler column, as in "-lh0- 9778", and are split by words.
        const std::string_view method_crc = cell(l, cols[5].first, cols[5].second);
        size_t pos = 0;
        m.method = std::string(word(method_crc, pos));
        m.crc = std::string(word(method_crc, pos));
        stamp_of(cell(l, cols[6].first, cols[6].second), this_year, m);
        // Names may run past their dashes, so this cell is open-ended.
        m.path = std::string(cell(l, cols[7].first, std::string_view::npos));
        if (m.path.empty() || directory(m.path)) continue;
        out.push_back(m);
    }
    return out;
}

std::string zip_table(std::string_view archive, const std::vector<Member>& members) {
    std::string t = "Searching ZIP: " + std::string(archive) + "\r\n\r\n";
    t += " Length  Method   Size  Ratio   Date    Time    CRC-32  Attr  Name\r\n";
    t += " ------  ------   ----- -----   ----    ----   -------- ----  ----\r\n";
    int64_t length = 0, size = 0;
    for (const Member& m : members) {
        // Every column one word, so that the name stays the ninth.
        const std::string method = m.method.empty() ? "-" : m.method, crc = m.crc.empty() ? "00000000" : m.crc;
        // The remainders by 100 hold date and time fields to two digits; the date is
        // month-day-year here.
        t += printed("%7lld  %-7.7s %7lld %4d%%  %02d-%02d-%02d  %02d:%02d  %8.8s --w-  ", static_cast<long long>(m.length),
                     method.c_str(), static_cast<long long>(m.size), ratio_percent(m), m.month % 100, m.day % 100,
                     m.year % 100, m.hour % 100, m.minute % 100, crc.c_str());
        t += member_name(m) + "\r\n";
        length = sum(length, m.length);
        size = sum(size, m.size);
    }
    t += " ------          ------  ---                                  -------\r\n";
    // Exists only to pass the totals through ratio_percent.
    Member all;
    all.length = length;
    all.size = size;
    t += printed("%7lld         %7lld %3d%%                                 %7zu\r\n", static_cast<long long>(length),
                 static_cast<long long>(size), ratio_percent(all), members.size());
    return t;
}

std::string lharc_table(std::string_view archive, const std::vector<Member>& members) {
    std::string t = " Listing of archive : '" + std::string(archive) + "'\r\n\r\n";
    t += "  Name          Original    Packed  Ratio   Date     Time   Attr Type  CRC\r\n";
    t += "--------------  --------  -------- ------ -------- -------- ---- ----- ----\r\n";
    int64_t length = 0, size = 0;
    for (const Member& m : members) {
        const std::string name = member_name(m);
        // Unlike the ZIP table, the ratio is packed over original, so a stored member shows
        // 100.0%, and the date runs year-month-day.
        t += printed("%-14s  %8lld  %8lld %5.1f%% %02d-%02d-%02d %02d:%02d:00 a--w %-5.5s %4.4s\r\n", name.c_str(),
                     static_cast<long long>(m.length), static_cast<long long>(m.size),
                     m.length > 0 ? 100.0 * static_cast<double>(m.size) / static_cast<double>(m.length) : 0.0,
                     m.year % 100, m.month % 100, m.day % 100, m.hour % 100, m.minute % 100, m.method.c_str(),
                     m.crc.c_str());
        length = sum(length, m.length);
        size = sum(size, m.size);
    }
    t += "--------------  --------  -------- ------ -------- --------\r\n";
    t += printed("%5zu files     %8lld  %8lld %5.1f%%\r\n", members.size(), static_cast<long long>(length),
                 static_cast<long long>(size),
                 length > 0 ? 100.0 * static_cast<double>(size) / static_cast<double>(length) : 0.0);
    return t;
}

}  // namespace qv::utils
