// Archives for tests: a real LZH archive, written here because Debian's
// lhasa reads LZH but cannot make it (level-0 headers and the stored method
// -lh0-, each member's CRC-16 as LHA computes it), and a ZIP damaged where
// its test must find it.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qv::test {

inline uint16_t lha_crc16(const std::string& data) {
    uint16_t c = 0;
    for (unsigned char b : data) {
        c ^= b;
        for (int i = 0; i < 8; ++i) c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : static_cast<uint16_t>(c >> 1);
    }
    return c;
}

// A byte of the first member's packed data changed: its CRC no longer holds.
inline void damage_first_member(std::string& zip) {
    const auto u16 = [&](size_t at) { return static_cast<size_t>(static_cast<uint8_t>(zip[at]) | static_cast<uint8_t>(zip[at + 1]) << 8); };
    const size_t data = 30 + u16(26) + u16(28);
    if (data + 2 < zip.size()) zip[data + 2] = static_cast<char>(zip[data + 2] ^ 0x5A);
}

// An archive of (name, bytes) members, with the end mark.
inline std::string lzh_stored(const std::vector<std::pair<std::string, std::string>>& members) {
    auto le = [](std::string& s, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    std::string out;
    for (const auto& [name, data] : members) {
        std::string body = "-lh0-";
        le(body, static_cast<uint32_t>(data.size()), 4);  // packed
        le(body, static_cast<uint32_t>(data.size()), 4);  // original
        le(body, 0x6000, 2);                              // 12:00
        le(body, 0x5A21, 2);                              // 1 Jan 2025
        body += '\x20';                                   // archive attribute
        body += '\0';                                     // level 0
        body += static_cast<char>(name.size());
        body += name;
        le(body, lha_crc16(data), 2);
        unsigned sum = 0;
        for (unsigned char b : body) sum += b;
        out += static_cast<char>(body.size());
        out += static_cast<char>(sum & 0xFF);
        out += body;
        out += data;
    }
    out += '\0';
    return out;
}

}  // namespace qv::test
