#include "formats/name_hash.h"

namespace qv {

namespace {

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

int32_t name_hash(std::string_view name) {
    const size_t len = name.size();
    int32_t sum = 0;
    for (size_t i = 0; i < len; ++i) {
        const auto a = static_cast<int8_t>(lower_ascii(name[len - 1 - i]));
        const auto b = static_cast<int8_t>(lower_ascii(name[i]));
        sum += static_cast<int16_t>(a * b);
    }
    return sum + static_cast<int32_t>(len);
}

}  // namespace qv
