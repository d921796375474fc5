// The web line's own HTTP and WebSocket readers on arbitrary bytes cut at
// arbitrary places: a request head is read the same whatever the cuts and
// never beyond its bound; the frame reader reads the same whatever the cuts,
// never yields more payload than it was given, answers within bounds, and a
// frame the server wrote reads back (masked as a client would) as its
// payload exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "modem/http_request.h"
#include "modem/ws_frame.h"

using namespace qv::modem;
using qv::cable::ByteQueue;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}
std::string str(const ByteQueue& q) { return std::string(reinterpret_cast<const char*>(q.data()), q.size()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t step = 1 + data[0] % 29;
    const uint8_t* in = data + 1;
    const size_t n = size - 1;

    {
        HttpRequest whole, cut;
        const size_t used = whole.take(in, n);
        size_t used_cut = 0;
        for (size_t at = 0; at < n && cut.state() == HttpRequest::State::partial; at += step)
            used_cut += cut.take(in + at, n - at < step ? n - at : step);
        check(whole.state() == cut.state());
        check(used <= n);
        if (whole.state() == HttpRequest::State::complete) {
            check(used == used_cut);
            check(whole.method() == cut.method() && whole.path() == cut.path());
            check(whole.field("upgrade") == cut.field("upgrade"));
            check(!whole.path().empty() && whole.path()[0] == '/');
        }
    }
    {
        WsReader whole, cut;
        ByteQueue d1, r1, d2, r2;
        whole.read(in, n, d1, r1);
        for (size_t at = 0; at < n; at += step) cut.read(in + at, n - at < step ? n - at : step, d2, r2);
        check(str(d1) == str(d2));
        check(str(r1) == str(r2));
        check(whole.ended() == cut.ended() && whole.broken() == cut.broken());
        check(d1.size() <= n);
        std::string t1, t2;
        while (whole.take_text(t1)) check(t1.size() <= ws::kMaxText);
        (void)cut.take_text(t2);
    }
    {
        // The server's frame of the input, masked as a client's, reads back as the input.
        ByteQueue f;
        ws::put_frame(f, ws::kBinary, in, n);
        std::string client(reinterpret_cast<const char*>(f.data()), f.size());
        const size_t head = n < 126 ? 2 : n < 65536 ? 4 : 10;
        client[1] = static_cast<char>(client[1] | 0x80);
        const char key[4] = {0x37, 0x00, static_cast<char>(0xA5), 0x5C};
        client.insert(head, key, 4);
        for (size_t i = 0; i < n; ++i) client[head + 4 + i] = static_cast<char>(client[head + 4 + i] ^ key[i % 4]);
        WsReader r;
        ByteQueue d, rep;
        for (size_t at = 0; at < client.size(); at += step)
            r.read(reinterpret_cast<const uint8_t*>(client.data()) + at, std::min(step, client.size() - at), d, rep);
        check(!r.broken());
        check(d.size() == n && (n == 0 || std::memcmp(d.data(), in, n) == 0));
        check(rep.size() == 0);
    }
    return 0;
}
