// DSZLOG lines: blank-separated fields in a fixed order.
#include "node/files/dszlog.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "node/files/listing_file.h"

namespace qv {

namespace {

// Turns the text of a driver's log into TransferLogEntry records. parse_transfer_log splits the
// text into lines, and each line is cut into words that are stored by position, numbers held to
// their field's range. Lines that end too early are dropped, so callers see only entries with a
// file name.
constexpr size_t kFields = 12;
// Counted from 0, so a line needs at least 11 words; the twelfth, the serial number, is optional.
constexpr size_t kNameField = 10;  // fields before it must all be there

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> w;
    size_t pos = 0;
    // Words after the twelfth are ignored.
    while (w.size() < kFields) {
        pos = line.find_first_not_of(" \t\r\n", pos);
        if (pos == std::string_view::npos) break;
        const size_t end = line.find_first_of(" \t\r\n", pos);
        w.push_back(line.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
        if (end == std::string_view::npos) break;
        pos = end;
    }
    return w;
}

// A decimal number held to [lo, hi]; 0 when the word is not a number.
template <typename T>
T number(std::string_view word, int64_t lo = std::numeric_limits<T>::min(), int64_t hi = std::numeric_limits<T>::max()) {
    const std::string s(word);
    errno = 0;
    // Text without leading digits gives 0, and a huge number stops at the limit of long long
    // before the clamp: "70000" becomes 65535 in a uint16_t field.
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
    return static_cast<T>(std::clamp<int64_t>(v, lo, hi));
}

template <size_t N>
void word_into(char (&slot)[N], std::string_view w) {
    set_slot(slot, w);
}

}  // namespace

bool parse_transfer_log_line(std::string_view line, TransferLogEntry& e) {
    e = TransferLogEntry{};
    const std::vector<std::string_view> w = words(line);
    if (w.size() <= kNameField) return false;
    // words() yields no empty word, so there is a first character.
    e.transfer_code = w[0][0];
    // The lower limit 0 keeps a negative count from turning into a credit.
    e.bytes = number<int32_t>(w[1], 0);
    e.bps = number<uint16_t>(w[2]);
    word_into(e.bps_word, w[3]);
    e.cps = number<uint16_t>(w[4]);
    word_into(e.cps_word, w[5]);
    e.errors = number<int16_t>(w[6]);
    word_into(e.errors_word, w[7]);
    e.flow_stops = number<int16_t>(w[8]);
    e.block_length = number<int16_t>(w[9]);
    word_into(e.file_name, w[10]);
    if (w.size() > 11) e.serial_number = number<int16_t>(w[11]);
    return true;
}

std::vector<TransferLogEntry> parse_transfer_log(std::string_view text) {
    std::vector<TransferLogEntry> out;
    for (const std::string& line : split_text_lines(text, kTransferLogLine)) {
        TransferLogEntry e;
        if (parse_transfer_log_line(line, e)) out.push_back(e);
    }
    return out;
}

std::string logged_base_name(const TransferLogEntry& e) {
    const std::string_view name = slot_text(e.file_name);
    // The colon counts too, so "C:A.ZIP" and "C:\DL\A.ZIP" both give "A.ZIP".
    const size_t cut = name.find_last_of("\\/:");
    return std::string(cut == std::string_view::npos ? name : name.substr(cut + 1));
}

}  // namespace qv
