// The virtual modem's telnet reader on arbitrary caller bytes, cut at
// arbitrary places: it must not crash, must keep its answers bounded, must
// read the same whatever the cuts, and what its writer sends must read back
// as the node's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "modem/telnet.h"

using namespace qv::modem;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool same(const qv::cable::ByteQueue& a, const qv::cable::ByteQueue& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte says where to cut the rest.
    const size_t step = 1 + data[0] % 17;
    const uint8_t* in = data + 1;
    const size_t n = size - 1;

    Telnet whole, cut;
    qv::cable::ByteQueue opening, d1, r1, d2, r2;
    whole.start(opening);
    cut.start(opening);
    whole.decode(in, n, d1, r1);
    for (size_t at = 0; at < n; at += step) cut.decode(in + at, n - at < step ? n - at : step, d2, r2);
    check(same(d1, d2));
    check(same(r1, r2));
    check(d1.size() <= n);
    // Every answer is 3 bytes, or 6 for the terminal type question.
    check(r1.size() <= size_t(kMaxNegotiations + 1) * 6);
    check(whole.info().ttype.size() <= kMaxTtype);

    // The writer's output read back.  Binary both ways: exactly the input.
    {
        Telnet writer, reader;
        qv::cable::ByteQueue q, enc, dec, ans;
        const uint8_t do_bin[] = {tn::IAC, tn::DO, tn::BINARY}, will_bin[] = {tn::IAC, tn::WILL, tn::BINARY};
        writer.start(q);
        writer.decode(do_bin, 3, dec, ans);
        reader.start(q);
        reader.decode(will_bin, 3, dec, ans);
        check(writer.binary_out() && reader.binary_in());
        ans.clear();
        writer.encode(in, n, enc);
        reader.decode(enc.data(), enc.size(), dec, ans);
        check(ans.size() == 0);
        check(dec.size() == n && std::memcmp(dec.data(), in, n) == 0);
    }
    // Not binary: the input less each LF that follows a CR (CR LF is the Enter).
    {
        Telnet writer, reader;
        qv::cable::ByteQueue enc, dec, ans, want;
        writer.encode(in, n, enc);
        reader.decode(enc.data(), enc.size(), dec, ans);
        for (size_t i = 0; i < n; ++i)
            if (!(in[i] == '\n' && i > 0 && in[i - 1] == '\r')) want.push(in[i]);
        check(ans.size() == 0);
        check(same(dec, want));
    }
    return 0;
}
