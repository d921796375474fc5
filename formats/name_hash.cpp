/*
 * Pairs each character with its mirror from the other end, so a name and its reverse hash alike.
 */
#include "formats/name_hash.h"
#include "formats/text.h"

namespace qv {

namespace {

}  // namespace

int32_t name_hash(std::string_view name) {
    const size_t len = name.size();
    int32_t sum = 0;
    for (size_t i = 0; i < len; ++i) {
        // Bytes from 80h up count as negative here.
        const auto a = static_cast<int8_t>(lower_char(name[len - 1 - i]));
        const auto b = static_cast<int8_t>(lower_char(name[i]));
        sum += static_cast<int16_t>(a * b);
    }
    return sum + static_cast<int32_t>(len);
}

}  // namespace qv
