// Random display-file bytes through the paged display (or, with the top bit
// of the settings byte, the menu screen sender) on a headless node whose line
// discards what it is sent.  The first
// bytes choose the caller's settings and what the caller types meanwhile.
//
// Input: [settings] [screen lines] [k] [k bytes typed by the caller] [file...]
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "node/comm/display.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/comm/comm.h"
#include "platform/clock.h"
#include "tests/support/sink_line.h"

namespace {

constexpr uint16_t kFlagChoices[] = {
    0, qv::uf_ansi_color, qv::uf_ansi_mono, qv::uf_more, qv::uf_hotkeys, qv::uf_mouse,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static qv::plat::ManualClock clock(1767614400000);
    qv::plat::set_clock(&clock);
    if (size < 3) return 0;
    const uint8_t settings = data[0];
    const uint8_t lines = data[1];
    const size_t typed_len = std::min<size_t>(data[2], size - 3);
    std::string typed(reinterpret_cast<const char*>(data + 3), typed_len);
    std::string_view file(reinterpret_cast<const char*>(data + 3 + typed_len), size - 3 - typed_len);

    qv::test::SinkLine line(std::move(typed), qv::test::SinkLine::Carrier::always);
    auto n = std::make_unique<qv::Terminal>();
    n->exit_fn = [](int) { throw 0; };
    n->port.open_device = [&line](qv::Terminal&, int) -> qv::plat::LineDevice* { return &line; };
    n->cfg.inactivity_secs = 30;
    n->call.user.screen_lines = static_cast<int16_t>(lines % 40);
    uint16_t flags = 0;
    for (size_t i = 0; i < std::size(kFlagChoices); ++i) {
        if (settings & (1u << i)) flags |= kFlagChoices[i];
    }
    n->call.user.flags = flags;
    n->call.graphics = (flags & qv::uf_ansi_color) ? qv::gfx_ansi_color
                       : (flags & qv::uf_ansi_mono) ? qv::gfx_ansi_mono
                                                    : qv::gfx_ascii;
    n->call.mouse_mode = (settings & 0x40) ? 1 : 0;
    n->call.local_video = 1;
    // Hardware flow control: the caller's bytes are all keys (under XON/XOFF a
    // lone XOFF holds the output, and a display that fills the transmit ring
    // then waits in the serial driver for as long as the caller likes).
    n->call.cts_rts = 1;
    n->call.xon_xoff = 0;
    qv::open_port(*n, 2400);
    n->call.connected = 1;

    try {
        if (settings & 0x80) {
            static const qv::MenuKey keys[] = {{'M', 0}, {'F', 0}, {'X', 50}};
            qv::menu_display(*n, file, keys);
        } else {
            qv::paged_display(*n, file);
        }
    } catch (int) {
        // the node program ended (node_exit): a normal end of this input
    }
    return 0;
}
