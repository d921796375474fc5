/*
 * Counts the output without keeping it, and hands out the typed keys once enough bytes have been
 * written.
 */
#include "tests/support/sink_line.h"

#include <algorithm>
#include <cstring>

namespace qv::test {

void SinkLine::type_after(std::string keys, int64_t after) {
    typed_ = std::move(keys);
    pos_ = 0;
    // Counted from what was already sent: with bytes at 100 and after at 20, keys come due at 120.
    answer_after_ = bytes + after;
    one_per_read_ = true;
}

long SinkLine::write(const uint8_t*, size_t n) {
    ++writes;
    bytes += static_cast<int64_t>(n);
    return static_cast<long>(n);
}

long SinkLine::read(uint8_t* data, size_t n) {
    if (!keys_due()) return 0;
    // keys_due() has made sure that a key is left, so the subtraction cannot wrap.
    const size_t k = std::min(one_per_read_ ? size_t{1} : n, typed_.size() - pos_);
    std::memcpy(data, typed_.data() + pos_, k);
    pos_ += k;
    return static_cast<long>(k);
}

plat::ModemStatus SinkLine::status() {
    plat::ModemStatus s;
    s.dcd = carrier_ == Carrier::always || pos_ < typed_.size();
    return s;
}

bool SinkLine::ready_now() { return keys_due(); }

}  // namespace qv::test
