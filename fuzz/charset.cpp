// The edge's character set on arbitrary bytes cut at arbitrary places: the
// UTF-8 reader and the CP437 writer read the same whatever the cuts, the
// writer's output reads back as the input, and the charset probe finds its
// answer wherever it lies among the caller's bytes and never lets it
// through, nor loses or reorders anything else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "modem/charset.h"
#include "modem/probe.h"

using namespace qv::modem;
using qv::cable::ByteQueue;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

std::string str(const ByteQueue& q) { return std::string(reinterpret_cast<const char*>(q.data()), q.size()); }

template <class F>
void in_steps(const uint8_t* p, size_t n, size_t step, F f) {
    for (size_t at = 0; at < n; at += step) f(p + at, n - at < step ? n - at : step);
}

bool glyph_of_control(uint8_t c) {
    const bool kept = c == 0 || c == 7 || c == 8 || c == 9 || c == 10 || c == 12 || c == 13 || c == 27;
    return (c < 0x20 && !kept) || c == 0x7F;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t step = 1 + data[0] % 13;
    const size_t at = data[1] % (size - 1);  // where the probe's answer goes
    const uint8_t* in = data + 2;
    const size_t n = size - 2;

    // UTF-8 in: cuts change nothing; never more bytes out than in.
    {
        Utf8Reader whole, cut;
        ByteQueue a, b;
        whole.decode(in, n, a);
        in_steps(in, n, step, [&](const uint8_t* p, size_t k) { cut.decode(p, k, b); });
        check(str(a) == str(b));
        check(whole.pending() == cut.pending());
        check(a.size() <= n);
    }
    // CP437 out: cuts change nothing; three bytes each at most; read back,
    // the glyphs are the bytes again (the pictures of control bytes as "?")
    // as long as no escape sequence keeps bytes as they are.
    {
        Utf8Writer whole, cut;
        ByteQueue a, b;
        whole.encode(in, n, a);
        in_steps(in, n, step, [&](const uint8_t* p, size_t k) { cut.encode(p, k, b); });
        check(str(a) == str(b));
        check(a.size() <= 3 * n);
        if (!std::memchr(in, 0x1B, n)) {
            Utf8Reader r;
            ByteQueue back;
            r.decode(a.data(), a.size(), back);
            check(r.pending() == 0);
            std::string want(reinterpret_cast<const char*>(in), n);
            for (char& c : want)
                if (glyph_of_control(static_cast<uint8_t>(c))) c = '?';
            check(str(back) == want);
        }
    }
    // The probe: the caller's bytes with an answer put among them.  Without
    // an ESC of their own, the answer is found and everything else passes in
    // order; with one, nothing is lost either way.
    {
        const std::string answer = "\x1b[" + std::to_string(1 + (n ? in[0] : 0) % 50) + ";2R";
        std::string bytes(reinterpret_cast<const char*>(in), n);
        const std::string before = bytes.substr(0, at < n ? at : n), after = bytes.substr(at < n ? at : n);
        const std::string all = before + answer + after;
        CharsetProbe whole, cut;
        ByteQueue a, b;
        whole.take(reinterpret_cast<const uint8_t*>(all.data()), all.size(), a);
        in_steps(reinterpret_cast<const uint8_t*>(all.data()), all.size(), step,
                 [&](const uint8_t* p, size_t k) { cut.take(p, k, b); });
        whole.stop(a);
        cut.stop(b);
        check(str(a) == str(b));
        check(whole.answer() == cut.answer());
        if (bytes.find('\x1b') == std::string::npos) {
            check(whole.answer() == CharsetProbe::Answer::utf8);
            check(str(a) == before + after);
        } else if (whole.answer() == CharsetProbe::Answer::none) {
            check(str(a) == all);
        } else {
            // One answer-shaped sequence was taken out, nothing else.
            check(str(a).size() < all.size() && all.size() - str(a).size() <= 16);
        }
    }
    return 0;
}
