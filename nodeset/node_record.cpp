/*
 * Converts a node record to the strings edited in a form and back, and works out the port settings
 * that depend on its IRQ. record_texts and texts_to_record index the same array by field number,
 * so they must agree on each field's place and number base. On the way back leading_number bounds
 * each number, stored_dir gives the node path its closing separator, and derive_port_masks runs
 * once the port number and IRQ are set. No state is kept between calls.
 */
#include "nodeset/node_record.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>

namespace qv {

namespace {

constexpr int kIrqs = 16;
constexpr int kFirstIrqVector = 8;  // the vector of IRQ 0
constexpr int kSlaveIrq = 8;        // IRQs from here are on the second controller
constexpr uint16_t kMasterMask = 0xFF;
constexpr long kNumberLimit = 1000000000;  // digits beyond this change nothing held in 16 bits

std::string format(const char* fmt, long v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

}  // namespace

NodeTexts record_texts(const NodeRecord& r) {
    NodeTexts t;
    t[nf_port] = format("%ld", r.port_number);
    t[nf_address] = format("%lx", r.port_address);
    t[nf_irq] = format("%ld", r.irq);
    t[nf_min_baud] = format("%ld", r.min_baud);
    t[nf_min_security] = format("%lu", r.min_security);
    t[nf_login_message] = slot_text(r.login_message);
    t[nf_node_path] = slot_text(r.node_path);
    t[nf_notes] = slot_text(r.notes);
    return t;
}

// Stops at the first character that is not a digit of `base`: "12ab" gives 12 in base 10 and
// 0x12ab in base 16. The 99 that digit_value returns for other characters exceeds both bases and
// so ends the loop.
long leading_number(std::string_view text, int base, long lo, long hi) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (base == 16 && i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        i += 2;
    long v = 0;
    for (; i < text.size() && digit_value(text[i]) < base; ++i)
        v = std::min(v * base + digit_value(text[i]), kNumberLimit);
    // The sign is applied before the limits, so "-5" with lo 0 becomes 0.
    return std::clamp(negative ? -v : v, lo, hi);
}

// The separator counts towards `max`, so a long name loses characters to make room: with max 8,
// "C:\NODES" becomes "C:\NODE\".
std::string stored_dir(std::string dir, size_t max) {
    if (dir.empty() || max == 0) return dir;
    if (dir.back() != '\\' && dir.back() != '/') {
        if (dir.size() >= max) dir.resize(max - 1);
        dir += '\\';
    }
    if (dir.size() > max) {
        dir.resize(max - 1);
        dir += '\\';
    }
    return dir;
}

void derive_port_masks(NodeRecord& r) {
    const int irq = r.irq;
    if (r.port_number == 0 || irq < 0 || irq >= kIrqs) return;
    // IRQ 4 gives bit 0x10, vector 12, enable mask 0xEF and disable mask 0x10.
    const unsigned bit = 1u << irq;
    r.int_vector = static_cast<int16_t>(irq + kFirstIrqVector);
    r.int_enable_mask = static_cast<uint16_t>(irq < kSlaveIrq ? (kMasterMask & ~bit) : bit - 1);
    r.int_disable_mask = static_cast<uint16_t>(bit);
}

void texts_to_record(const NodeTexts& t, NodeRecord& r) {
    r.port_number = static_cast<int16_t>(leading_number(t[nf_port], 10, INT16_MIN, INT16_MAX));
    r.port_address = static_cast<uint16_t>(leading_number(t[nf_address], 16, 0, UINT16_MAX));
    r.irq = static_cast<int16_t>(leading_number(t[nf_irq], 10, INT16_MIN, INT16_MAX));
    r.min_baud = static_cast<uint16_t>(leading_number(t[nf_min_baud], 10, 0, UINT16_MAX));
    r.min_security = static_cast<uint16_t>(leading_number(t[nf_min_security], 10, 0, UINT16_MAX));
    derive_port_masks(r);
    set_slot(r.login_message, t[nf_login_message]);
    set_slot(r.node_path, stored_dir(t[nf_node_path], sizeof r.node_path - 1));
    set_slot(r.notes, t[nf_notes]);
}

void replace_drive(std::string& path, int letter) {
    // The range test comes before isalpha, which is undefined for values outside unsigned char
    // other than EOF.
    if (path.size() < 2 || path[1] != ':' || letter < 0 || letter > 127 || !std::isalpha(letter)) return;
    path[0] = static_cast<char>(letter);
}

}  // namespace qv
