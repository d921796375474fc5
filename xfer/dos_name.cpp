// Received names made DOS names.
#include "xfer/dos_name.h"

#include "platform/names.h"

namespace qv::xfer {

namespace {

// Decides whether a name has the 8.3 form, and makes such a name from whatever a sender supplied.
// dos_name_for keeps a name that already fits apart from its letter case; any other is cut at its
// last dot, mapped character by character and put through the same check again. An empty result
// tells the caller that no name could be made.
constexpr size_t kStemMax = 8;
constexpr size_t kExtMax = 3;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A character a DOS name may hold anywhere but first (the platform's check
// takes a name, so a one-letter name asks it; "-" may not start a name).
bool name_char(char c) { return c == '-' || (c != '.' && plat::plain_dos_name(std::string_view(&c, 1))); }

// Each character read gives one written, so the cut at `max` counts replaced characters too.
std::string mapped_part(std::string_view part, size_t max) {
    std::string out;
    for (char c : part) {
        if (out.size() == max) break;
        out += name_char(c) ? upper(c) : '_';
    }
    return out;
}

}  // namespace

bool dos_8_3(std::string_view name) {
    if (!plat::plain_dos_name(name)) return false;
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos) return name.size() <= kStemMax;
    if (name.find('.', dot + 1) != std::string_view::npos) return false;
    // For "ABCDEFGH.TXT" the dot is at 8 and 12 - 8 - 1 leaves 3, both at their limits. A leading
    // dot fails.
    return dot >= 1 && dot <= kStemMax && name.size() - dot - 1 <= kExtMax;
}

std::string dos_name_for(std::string_view received) {
    const size_t slash = received.find_last_of("/\\");
    if (slash != std::string_view::npos) received = received.substr(slash + 1);
    if (dos_8_3(received)) {
        std::string name(received);
        for (char& c : name) c = upper(c);
        return name;
    }
    // "my file.tar.gz" splits into "my file.tar" and "gz" and becomes "MY_FILE_.GZ": the inner dot
    // maps to "_" as the eighth character.
    const size_t dot = received.rfind('.');
    const std::string_view stem = dot == std::string_view::npos ? received : received.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? std::string_view() : received.substr(dot + 1);
    std::string name = mapped_part(stem, kStemMax);
    if (!name.empty() && name.front() == '-') name.front() = '_';
    const std::string e = mapped_part(ext, kExtMax);
    if (!e.empty()) name += "." + e;
    // Mapping cannot rescue every name: ".profile" has no stem, becomes ".PRO" and ends up empty
    // here.
    return dos_8_3(name) ? name : std::string();
}

bool same_dos_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

}  // namespace qv::xfer
