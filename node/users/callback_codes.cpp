// The call-back verifier's numbers: the phone number's parts, the code files
// and the dial string.
#include <cstddef>

#include "node/users/callback.h"

namespace qv {

namespace {

constexpr char kDosEof = 26;
constexpr size_t kCodeLen = 3;
constexpr std::string_view kDialEnd = "~~|";

// An empty string is refused, so split_phone also turns down a number with nothing after its
// second dash.
bool digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

std::optional<PhoneParts> split_phone(std::string_view phone) {
    const size_t first = phone.find('-');
    if (first == std::string_view::npos) return std::nullopt;
    const size_t second = phone.find('-', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    // The last part takes everything after the second dash, so a third dash ends up in it and
    // fails the digit check below.
    PhoneParts p{std::string(phone.substr(0, first)),
                 std::string(phone.substr(first + 1, second - first - 1)),
                 std::string(phone.substr(second + 1))};
    if (p.area.size() != kCodeLen || p.exchange.size() != kCodeLen) return std::nullopt;
    if (!digits(p.area) || !digits(p.exchange) || !digits(p.number)) return std::nullopt;
    return p;
}

std::optional<std::pair<std::string, bool>> code_of_line(std::string_view line) {
    line = line.substr(0, 5);
    // The marked form must be tried first: "1212" gives 212 with the mark, but read as a plain
    // code it would give 121. A bare "121" is too short for this form and stays a plain code.
    if (line.size() > kCodeLen && line[0] == '1' && digits(line.substr(1, kCodeLen)))
        return std::pair{std::string(line.substr(1, kCodeLen)), true};
    if (line.size() >= kCodeLen && digits(line.substr(0, kCodeLen)))
        return std::pair{std::string(line.substr(0, kCodeLen)), false};
    return std::nullopt;
}

// The line's head is kept in the object between calls, so a line may be split across two blocks.
void CodeSearch::feed(std::string_view bytes) {
    for (char c : bytes) {
        if (ended_) return;
        if (c == kDosEof) {
            end_line();
            ended_ = true;
            return;
        }
        if (c == '\n') {
            end_line();
            continue;
        }
        if (head_len_ < kHeadMax) head_[head_len_++] = c;
    }
}

CodeMatch CodeSearch::finish() {
    if (!ended_) end_line();
    ended_ = true;
    return match_;
}

void CodeSearch::end_line() {
    const std::string_view line(head_, head_len_);
    // Emptied before any return, so that the next line starts afresh even when this one is
    // skipped.
    head_len_ = 0;
    if (match_.listed || line.empty()) return;
    const auto code = code_of_line(line);
    // callback_verify passes an empty code when the phone can't be split. It equals no three-digit
    // code, so listed stays false and the missing phone parts are never used there.
    if (!code || code->first != code_) return;
    match_.listed = true;
    match_.dial_one = code->second;
}

std::string dial_string(std::string_view dial_cmd, const PhoneParts& phone, bool area_one,
                        bool exchange_one) {
    std::string s(dial_cmd);
    // For 212-555-0100 the digits are 12125550100 with the area marked, 15550100 with only the
    // exchange marked, and 5550100 with neither.
    if (area_one)
        s += "1" + phone.area;
    else if (exchange_one)
        s += "1";
    s += phone.exchange;
    s += phone.number;
    s += kDialEnd;
    return s;
}

}  // namespace qv
