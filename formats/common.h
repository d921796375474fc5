// Shared definitions of the record layouts: little-endian packed records whose
// sizes and field offsets are checked where each record is declared.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

static_assert(std::endian::native == std::endian::little,
              "the record layouts are little-endian images of the files");

namespace qv {

using time32 = int32_t;  // seconds since 1970-01-01 (the DOS C library's time_t)

// Text of a fixed char[N] slot read from a file: up to the first NUL or N bytes.
template <size_t N>
std::string_view slot_text(const char (&slot)[N]) {
    size_t n = 0;
    while (n < N && slot[n] != '\0') ++n;
    return std::string_view(slot, n);
}

// Stores `text` in a char[N] slot: at most N-1 bytes, NUL-terminated, rest zero.
template <size_t N>
void set_slot(char (&slot)[N], std::string_view text) {
    size_t n = text.size() < N - 1 ? text.size() : N - 1;
    std::memset(slot, 0, N);
    std::memcpy(slot, text.data(), n);
}

// 16-bit counters saturate instead of wrapping.
inline uint16_t add_sat16(uint16_t a, long b) {
    long v = static_cast<long>(a) + b;
    if (v < 0) return 0;
    if (v > 0xFFFF) return 0xFFFF;
    return static_cast<uint16_t>(v);
}

// 32-bit counters (the system's totals) saturate likewise.
inline uint32_t add_sat32(uint32_t a, int64_t b) {
    const int64_t v = static_cast<int64_t>(a) + b;
    if (v < 0) return 0;
    if (v > 0xFFFFFFFFLL) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(v);
}

}  // namespace qv
