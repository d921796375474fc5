// The text callers type into their records: printable bytes only, trailing
// blanks lost.
#include "node/users/caller_text.h"

#include "formats/text.h"
#include "node/users/user_store.h"

namespace qv {

namespace {

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kLastByte = 0xFF;

// Bytes 80h to FEh pass, so text is not limited to ASCII.
bool printable(unsigned char b) { return b >= kFirstPrintable && b != kDelete && b != kLastByte; }

}  // namespace

std::optional<std::string> caller_text(std::string_view typed) {
    // A tab at the end refuses the whole text; only spaces are trimmed below.
    for (char c : typed)
        if (!printable(static_cast<unsigned char>(c))) return std::nullopt;
    // For "Al  " `end` is 1 and two characters stay; empty or all-blank input gives npos, hence an
    // empty string, not nullopt.
    const size_t end = typed.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view() : typed.substr(0, end + 1));
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool is_new_word(std::string_view s) { return same_text(s, "NEW"); }

}  // namespace qv
