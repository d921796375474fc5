// Random caller bytes through the remote mouse's readers on a headless node
// whose line discards what it is sent: keys are read as a mouse menu reads
// them, every lead-in's report is read and mapped onto the menus, the lists
// and a one-line choice, until the bytes run out (the caller then sits idle
// until the inactivity limit hangs him up).  The click state must always be
// a valid position or none.
//
// Input: [screen lines] [mode: bit 0 lists, bit 1 mouse mode off] [caller bytes...]
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "node/comm/mouse.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/comm/comm.h"
#include "platform/clock.h"
#include "tests/support/sink_line.h"

namespace {

// Every region of every table on row (i % 25) + 1, columns from i.
qv::MouseConfig busy_config() {
    qv::MouseConfig c{};
    auto* regions = reinterpret_cast<qv::MouseRegion*>(&c);
    const size_t count = offsetof(qv::MouseConfig, reserved1) / sizeof(qv::MouseRegion);
    for (size_t i = 0; i < count; ++i)
        regions[i] = qv::MouseRegion{static_cast<uint16_t>(i % 25 + 1), static_cast<uint16_t>(i % 80),
                                     static_cast<uint16_t>(i % 80 + 3)};
    return c;
}

constexpr qv::ClickColumns kButtons[] = {{1, 9}, {15, 40}, {47, 59}};
constexpr int kMaxKeys = 256;

void check_click(const qv::Terminal& n, int button) {
    const qv::MouseState& m = n.mouse;
    if (button != m.click_button) __builtin_trap();
    if (button == 0) {
        if (m.click_col != 0 || m.click_row != 0) __builtin_trap();
        return;
    }
    const int rows = std::max<int>(n.call.user.screen_lines, 10);
    if (button < 1 || button > 4 || m.click_col < 1 || m.click_col > 80 || m.click_row < 1 ||
        m.click_row > rows)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static qv::plat::ManualClock clock(1767614400000);
    qv::plat::set_clock(&clock);
    if (size < 2) return 0;
    const uint8_t lines = data[0];
    const uint8_t mode = data[1];
    qv::test::SinkLine line(std::string(reinterpret_cast<const char*>(data + 2), size - 2), qv::test::SinkLine::Carrier::always);
    auto n = std::make_unique<qv::Terminal>();
    n->exit_fn = [](int) { throw 0; };
    n->port.open_device = [&line](qv::Terminal&, int) -> qv::plat::LineDevice* { return &line; };
    n->cfg.inactivity_secs = 30;
    n->call.user.screen_lines = static_cast<int16_t>(lines % 40);
    n->call.user.flags = qv::uf_ansi_mono | qv::uf_hotkeys | qv::uf_more | qv::uf_mouse;
    n->call.mouse_mode = (mode & 2) ? 0 : 1;  // without it a caller's 11 is a key
    n->mouse.cfg = busy_config();
    n->mouse.available = true;
    // Hardware flow control: the caller's bytes are all keys.
    n->call.cts_rts = 1;
    n->call.xon_xoff = 0;
    qv::open_port(*n, 2400);
    n->call.connected = 1;

    try {
        for (int i = 0; i < kMaxKeys && n->call.connected; ++i) {
            if (mode & 1) {
                const int item = qv::list_click(*n, static_cast<qv::ClickList>(i % 5));
                if (item != qv::kClickQuit && item != qv::kClickNone && (item < 0 || item >= qv::kClickItems))
                    __builtin_trap();
                continue;
            }
            const int k = qv::get_key(*n);
            if (k == qv::kKeyLost) break;
            if (k != qv::kKeyMouse) continue;
            const int button = qv::read_mouse_report(*n);
            check_click(*n, button);
            const int index = qv::menu_click(*n, i % 3 + 1);
            if (index < -1 || index > 15 || (button == 0 && index != -1)) __builtin_trap();
            const int letter = qv::choice_click(*n, kButtons, "AGD");
            if (letter != 0 && letter != 'A' && letter != 'G' && letter != 'D') __builtin_trap();
        }
    } catch (int) {
        // the node program ended (node_exit): a normal end of this input
    }
    return 0;
}
