// Random MENUS.DAT records (any bytes a whole file may hold; a short input
// leaves the rest zero) through the menu prompt of each of the three menus,
// on a headless node whose line discards what it is sent and hangs up when
// the caller's typing runs out.  The first bytes choose the caller's
// settings and keys.
//
// Input: [settings] [level] [k] [k bytes typed by the caller] [MENUS.DAT...]
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "node/boards/menu_internal.h"
#include "node/boards/menus.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/boards/board_session.h"
#include "platform/clock.h"
#include "tests/support/sink_line.h"

namespace {

constexpr uint16_t kFlagChoices[] = {
    0, qv::uf_ansi_color, qv::uf_ansi_mono, qv::uf_hotkeys,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static qv::plat::ManualClock clock(1767614400000);
    qv::plat::set_clock(&clock);
    if (size < 3) return 0;
    const uint8_t settings = data[0];
    const uint8_t level = data[1];
    const size_t typed_len = std::min<size_t>(data[2], size - 3);
    std::string typed(reinterpret_cast<const char*>(data + 3), typed_len);
    const uint8_t* file = data + 3 + typed_len;
    const size_t file_len = size - 3 - typed_len;

    qv::test::SinkLine line(std::move(typed), qv::test::SinkLine::Carrier::until_read);
    auto n = std::make_unique<qv::BoardSession>();
    n->exit_fn = [](int) { throw 0; };
    n->port.open_device = [&line](qv::Terminal&, int) -> qv::plat::LineDevice* { return &line; };
    n->cfg.inactivity_secs = 30;
    n->call.user.screen_lines = 24;
    n->call.user.security_level = level;
    uint16_t flags = 0;
    for (size_t i = 0; i < std::size(kFlagChoices); ++i) {
        if (settings & (1u << i)) flags |= kFlagChoices[i];
    }
    // The prompt levels without the menu screen, which would be looked for in
    // the fuzzer's own directory.
    flags |= (settings & 0x10) ? (qv::uf_level_lo | qv::uf_level_hi) : qv::uf_level_lo;
    n->call.user.flags = flags;
    n->call.graphics = static_cast<uint8_t>(1 + (settings >> 5) % 3);
    n->call.local_video = 1;
    n->call.cts_rts = 1;
    n->call.xon_xoff = 0;
    qv::open_port(*n, 2400);
    n->call.connected = 1;
    std::memcpy(n->menus.records, file, std::min(file_len, sizeof n->menus.records));

    try {
        for (const qv::MenuRecord& rec : n->menus.records) {
            qv::enter_menu(*n, rec);
            n->call.user.flags = static_cast<uint16_t>(flags & ~(qv::uf_level_lo | qv::uf_level_hi));
            qv::draw_prompt(*n, n->menus.active.prompt);
            n->call.user.flags = flags;
            qv::draw_prompt(*n, n->menus.active.prompt);
            qv::menu_prompt(*n, rec, "MENU");
        }
    } catch (int) {
        // the node program ended (node_exit): a normal end of this input
    }
    return 0;
}
