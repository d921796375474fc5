// The caller file-name check: a whitelist, so that no character with a meaning
// to a path, a shell or a child program's options gets through.
#include "platform/names.h"

namespace qv::plat {

namespace {

constexpr unsigned char kFirstHighLetter = 0x80;  // CP437 accented letters and symbols
constexpr unsigned char kLastHighLetter = 0xFE;   // FFh is a blank in CP437

bool name_char(unsigned char c, bool allow_wildcards) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
    case '_': case '-': case '@': case '+': case ',': case '.': return true;
    case '*': case '?': return allow_wildcards;
    default: return c >= kFirstHighLetter && c <= kLastHighLetter;
    }
}

}  // namespace

bool plain_dos_name(std::string_view name, bool allow_wildcards) {
    if (name.empty() || name.front() == '.' || name.front() == '-') return false;
    if (name.find("..") != std::string_view::npos) return false;
    for (char c : name)
        if (!name_char(static_cast<unsigned char>(c), allow_wildcards)) return false;
    return true;
}

}  // namespace qv::plat
