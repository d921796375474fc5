// Random caller bytes through the caller's key decoder as the input routines
// read them on a headless node whose line discards what it is sent: lines
// (get_line) and keys with and without hot keys, in and out of mouse mode,
// until the bytes run out (the caller then sits idle until the inactivity
// limit hangs him up).  A line holds text only (no control character, no
// DEL), never more than it may; a key is a byte, a known internal code or
// nothing; the decoder never holds more than a sequence.
//
// Input: [mode: bit 0 hot keys, bit 1 mouse mode, bits 2-3 line length] [caller bytes...]
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "node/comm/caller_keys.h"
#include "node/comm/mouse.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/comm/comm.h"
#include "platform/clock.h"
#include "tests/support/sink_line.h"

namespace {

constexpr int kMaxReads = 256;
constexpr int kLengths[] = {1, 3, 15, 72};

void check_line(const char* buf, int max) {
    const size_t len = strnlen(buf, static_cast<size_t>(max) + 1);
    if (len > static_cast<size_t>(max)) __builtin_trap();
    for (size_t i = 0; i < len; ++i) {
        const auto c = static_cast<uint8_t>(buf[i]);
        if (c < 0x20 || c == 0x7F) __builtin_trap();
    }
}

void check_key(int k) {
    const bool byte = k >= 0 && k <= 0xFF;
    const bool internal = k == qv::kKeyLost || k == qv::kKeyDone || k == qv::kKeyMouse;
    if (!byte && !internal) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static qv::plat::ManualClock clock(1767614400000);
    qv::plat::set_clock(&clock);
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    qv::test::SinkLine line(std::string(reinterpret_cast<const char*>(data + 1), size - 1),
                            qv::test::SinkLine::Carrier::always);
    auto n = std::make_unique<qv::Terminal>();
    n->exit_fn = [](int) { throw 0; };
    n->port.open_device = [&line](qv::Terminal&, int) -> qv::plat::LineDevice* { return &line; };
    n->cfg.inactivity_secs = 30;
    n->call.user.screen_lines = 25;
    n->call.user.flags = qv::uf_ansi_mono | ((mode & 1) ? qv::uf_hotkeys : 0);
    n->call.mouse_mode = (mode & 2) ? 1 : 0;
    n->call.cts_rts = 1;  // hardware flow control: the caller's bytes are all keys
    n->call.xon_xoff = 0;
    qv::open_port(*n, 2400);
    n->call.connected = 1;
    const int max = kLengths[(mode >> 2) & 3];

    try {
        for (int i = 0; i < kMaxReads && n->call.connected; ++i) {
            if (i % 2 == 0) {
                char buf[80];
                std::memset(buf, 'x', sizeof buf);
                qv::get_line(*n, buf, max);
                check_line(buf, max);
            } else {
                const int k = qv::get_key(*n);
                check_key(k);
                if (k == qv::kKeyMouse) (void)qv::read_mouse_report(*n);
            }
            if (n->term.keys.keys.size() > qv::KeyDecoder::kMaxHeld) __builtin_trap();
        }
    } catch (int) {
        // the node program ended (node_exit): a normal end of this input
    }
    return 0;
}
