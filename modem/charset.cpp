#include "modem/charset.h"

#include <array>

#include "formats/cp437.h"

namespace qv::modem {

namespace {

constexpr uint8_t kEsc = 0x1B;

// The control bytes a terminal obeys; every other byte is a glyph.
constexpr bool is_control(uint8_t c) {
    return c == 0x00 || c == 0x07 || c == 0x08 || c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D ||
           c == kEsc;
}

struct Out {
    uint8_t len;
    uint8_t b[3];
};

std::array<Out, 256> make_table() {
    std::array<Out, 256> t{};
    for (int i = 0; i < 256; ++i) {
        const uint8_t c = static_cast<uint8_t>(i);
        if (is_control(c)) {
            t[i] = {1, {c, 0, 0}};
            continue;
        }
        std::string_view g = cp437::glyph_utf8(c);
        t[i].len = static_cast<uint8_t>(g.size());
        for (size_t k = 0; k < g.size(); ++k) t[i].b[k] = static_cast<uint8_t>(g[k]);
    }
    return t;
}

const std::array<Out, 256>& table() {
    static const std::array<Out, 256> t = make_table();
    return t;
}

// Printable ASCII, the bulk of every screen: copied as it is.
constexpr bool plain(uint8_t c) { return c >= 0x20 && c < 0x7F; }

}  // namespace

size_t utf8_of_cp437(uint8_t c, uint8_t out[3]) {
    const Out& o = table()[c];
    for (int k = 0; k < o.len; ++k) out[k] = o.b[k];
    return o.len;
}

void Utf8Writer::encode(const uint8_t* in, size_t n, cable::ByteQueue& out) {
    const auto& t = table();
    // At most three bytes for each, so the room is taken once.
    uint8_t* const start = out.prepare(n * 3);
    uint8_t* o = start;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = in[i];
        if (st_ != Esc::none) {
            // Inside an escape sequence the bytes are the terminal's, as they are.
            if (st_ == Esc::esc) {
                if (c == '[') {
                    st_ = Esc::csi;
                    *o++ = c;
                    continue;
                }
                if (c >= 0x20 && c < 0x7F) {
                    st_ = Esc::none;
                    *o++ = c;
                    continue;
                }
                st_ = Esc::none;  // not a sequence after all: the byte is drawn
            } else if (c >= 0x20 && c < 0x7F) {
                if (c >= 0x40) st_ = Esc::none;  // the final byte
                *o++ = c;
                continue;
            } else {
                st_ = Esc::none;  // a broken sequence ends at a byte that cannot be in one
            }
        }
        if (plain(c)) {
            *o++ = c;
            continue;
        }
        if (c == kEsc) st_ = Esc::esc;
        const Out& e = t[c];
        o[0] = e.b[0];
        o[1] = e.b[1];
        o[2] = e.b[2];
        o += e.len;
    }
    out.commit(static_cast<size_t>(o - start));
}

void Utf8Reader::bad(cable::ByteQueue& out) {
    out.push('?');
    have_ = need_ = 0;
}

void Utf8Reader::release(cable::ByteQueue& out) {
    out.append(seq_, have_);
    have_ = need_ = 0;
}

void Utf8Reader::decode(const uint8_t* in, size_t n, cable::ByteQueue& out) {
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = in[i];
        if (have_ == 0) {
            if (c < 0x80) {
                out.push(c);
                continue;
            }
            if (c >= 0xC2 && c <= 0xDF) need_ = 2;
            else if (c >= 0xE0 && c <= 0xEF) need_ = 3;
            else if (c >= 0xF0 && c <= 0xF4) need_ = 4;
            else {
                out.push('?');  // a continuation byte alone, or no UTF-8 lead byte
                continue;
            }
            seq_[have_++] = c;
            continue;
        }
        if ((c & 0xC0) != 0x80) {
            // The character was cut short: it is one "?", and this byte starts anew.
            bad(out);
            --i;
            continue;
        }
        // The second byte's range rules out overlong forms, surrogates and
        // characters past U+10FFFF.
        if (have_ == 1) {
            const uint8_t lead = seq_[0];
            const bool ok = (lead == 0xE0 && c >= 0xA0) || (lead == 0xED && c < 0xA0) ||
                            (lead == 0xF0 && c >= 0x90) || (lead == 0xF4 && c < 0x90) ||
                            (lead != 0xE0 && lead != 0xED && lead != 0xF0 && lead != 0xF4);
            if (!ok) {
                bad(out);
                --i;
                continue;
            }
        }
        seq_[have_++] = c;
        if (have_ < need_) continue;
        char32_t u = seq_[0] & (0x7F >> need_);
        for (int k = 1; k < need_; ++k) u = (u << 6) | (seq_[k] & 0x3F);
        have_ = need_ = 0;
        const int b = cp437::from_unicode(u);
        out.push(b >= 0x80 ? static_cast<uint8_t>(b) : '?');
    }
}

}  // namespace qv::modem
