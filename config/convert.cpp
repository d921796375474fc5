/*
 * Turns numbers and answers into form texts and back; the functions work on their arguments alone
 * and share no state.
 */
#include "config/convert.h"
#include "formats/text.h"

#include <cctype>
#include <cstdio>

namespace qv {

namespace {

// Digits beyond this change nothing that a field of 32 bits or less can hold.
constexpr long kNumberLimit = 100000000000L;

}  // namespace

std::string dec_text(long value) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%ld", value);
    return buf;
}

long text_number(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long v = 0;
    // The cap is applied after each digit, so the next step starts from at most 100000000000 and a
    // long run of digits cannot overflow.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = std::min(v * 10 + (text[i] - '0'), kNumberLimit);
    return negative ? -v : v;
}

bool says_yes(std::string_view text) { return !text.empty() && (text[0] == 'Y' || text[0] == 'y'); }

std::string with_cr(std::string text) {
    // An empty text gets its ending too and becomes "|", whereas the two functions below leave an
    // empty text empty.
    if (text.empty() || text.back() != '|') text += '|';
    return text;
}

std::string with_backslash(std::string text) {
    if (!text.empty() && text.back() != '\\') text += '\\';
    return text;
}

std::string with_dot(std::string text) {
    if (!text.empty() && text.front() != '.') text.insert(text.begin(), '.');
    return text;
}

}  // namespace qv
