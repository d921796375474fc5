// AREACODE.DAT and EXCHANGE.DAT with random content, searched as the
// call-back verifier searches them, and random phone numbers split and
// dialled.  Whatever the bytes: the search gives the same answer however the
// file is cut into blocks; a code found is one a line of the file gives; and
// a dial string never carries anything but digits after the dial command,
// before its closing "~~|".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "node/users/callback.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Some line of `text` (before an end-of-file mark) gives `code` with `one`.
bool some_line_gives(std::string_view text, const std::string& code, bool one) {
    text = text.substr(0, text.find('\x1a'));
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const auto got = qv::code_of_line(text.substr(at, end - at));
        if (got && got->first == code && got->second == one) return true;
        at = end + 1;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const std::string code(reinterpret_cast<const char*>(data), 3);
    const size_t cut = data[3];
    const std::string_view text(reinterpret_cast<const char*>(data) + 4, size - 4);

    qv::CodeSearch whole(code);
    whole.feed(text);
    const qv::CodeMatch w = whole.finish();
    qv::CodeSearch pieces(code);
    const size_t step = cut % 7 + 1;
    for (size_t at = 0; at < text.size(); at += step) pieces.feed(text.substr(at, step));
    const qv::CodeMatch p = pieces.finish();
    check(w.listed == p.listed && w.dial_one == p.dial_one);
    if (w.listed) check(digits(code) && some_line_gives(text, code, w.dial_one));

    const auto phone = qv::split_phone(text.substr(0, 40));
    if (phone) {
        check(phone->area.size() == 3 && phone->exchange.size() == 3 && !phone->number.empty());
        check(digits(phone->area) && digits(phone->exchange) && digits(phone->number));
        const std::string dial = qv::dial_string("ATDT", *phone, cut & 1, cut & 2);
        check(dial.rfind("ATDT", 0) == 0 && dial.size() > 7);
        check(dial.substr(dial.size() - 3) == "~~|");
        check(digits(std::string_view(dial).substr(4, dial.size() - 7)));
    }
    return 0;
}
