// LZH headers of levels 0, 1 and 2.
#include "utils/lzh_walk.h"

#include <cstdint>

namespace qv::utils {

namespace {

constexpr size_t kMethodAt = 2;      // "-lh5-"
constexpr size_t kPackedAt = 7;      // 32-bit packed size
constexpr size_t kLevelAt = 20;
constexpr size_t kLevel01Min = 22;   // up to and with the name length byte
constexpr size_t kLevel2Min = 26;
constexpr int kMembersMax = 65535;

uint32_t le16(std::string_view b, size_t at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8;
}

uint32_t le32(std::string_view b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

bool method_ok(std::string_view b, size_t at) {
    const std::string_view m = b.substr(at + kMethodAt, 5);
    return m.size() == 5 && m[0] == '-' && m[1] == 'l' && m[4] == '-';
}

// The offset of the member after the one at `at`; 0 when it is broken.
size_t next_member(std::string_view b, size_t at) {
    const size_t left = b.size() - at;
    if (left < kLevel2Min || !method_ok(b, at)) return 0;
    const uint8_t level = static_cast<uint8_t>(b[at + kLevelAt]);
    const uint64_t packed = le32(b, at + kPackedAt);
    uint64_t length = 0;
    if (level == 0 || level == 1) {
        const uint64_t header = static_cast<uint8_t>(b[at]) + 2u;
        if (header < kLevel01Min || header > left) return 0;
        // Level 1: the extension headers count in the packed size.
        length = header + packed;
    } else if (level == 2) {
        const uint64_t header = le16(b, at);
        if (header < kLevel2Min || header > left) return 0;
        length = header + packed;
    } else {
        return 0;
    }
    if (length > left) return 0;
    return at + static_cast<size_t>(length);
}

}  // namespace

int lzh_member_count(std::string_view bytes) {
    size_t at = 0;
    int count = 0;
    while (at < bytes.size() && bytes[at] != '\0') {
        const size_t next = next_member(bytes, at);
        if (next == 0 || count == kMembersMax) return -1;
        ++count;
        at = next;
    }
    return count > 0 ? count : -1;
}

}  // namespace qv::utils
