// The text helpers of the whole system.  Keys, DOS names and typed answers are
// compared and stored in ASCII upper case: only a-z change, so CP437 letters
// above 127 stay as they are, as they did under the DOS programs.
#pragma once
#include <string>
#include <string_view>

namespace qv {

constexpr int upper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
constexpr int lower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
constexpr char upper_char(char c) { return static_cast<char>(upper(static_cast<unsigned char>(c))); }
constexpr char lower_char(char c) { return static_cast<char>(lower(static_cast<unsigned char>(c))); }

inline std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upper_char(c);
    return out;
}
inline std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lower_char(c);
    return out;
}
// The two strings are equal ignoring ASCII case.
constexpr bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower_char(a[i]) != lower_char(b[i])) return false;
    return true;
}

// A blank between words: space or tab.
constexpr bool is_blank(int c) { return c == ' ' || c == '\t'; }
// A key that answers yes: Y or y.
constexpr bool is_yes(int c) { return c == 'Y' || c == 'y'; }

}  // namespace qv
