// Random packets into both ends of the console socket's messages: what a
// console reads from a node (screens, hellos, the shell's bytes) and what a
// node reads from a console (keys, window sizes, typed bytes).  A message
// that does not add up changes nothing; one that is taken leaves the cursor
// on the screen and a whole key list; a screen built from the result and
// read back gives the same cells.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "node/comm/ansi_screen.h"
#include "node/comm/console_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qv;
    const std::string_view msg(reinterpret_cast<const char*>(data), size);

    Screen s;
    const Screen before = s;
    CursorShape shape = CursorShape::off;
    uint32_t bells = 0;
    if (link::apply_screen(msg, s, shape, bells)) {
        if (s.cur_col < 1 || s.cur_col > Screen::kCols || s.cur_row < 1 || s.cur_row > Screen::kRows) std::abort();
        if (static_cast<int>(shape) > static_cast<int>(CursorShape::block)) std::abort();
        // What a node would send of this screen reads back as it is.
        s.bells = bells;
        link::ScreenCopy copy;
        const std::string again = copy.update(s, shape);
        Screen t;
        CursorShape shape2 = CursorShape::off;
        uint32_t bells2 = 0;
        if (!link::apply_screen(again, t, shape2, bells2) || t.cells != s.cells || shape2 != shape ||
            bells2 != bells || copy.differs(s, shape))
            std::abort();
    } else if (s.cells != before.cells || s.cur_col != before.cur_col || s.cur_row != before.cur_row) {
        std::abort();
    }

    std::vector<int> keys;
    if (link::read_keys(msg, keys)) {
        if (keys.size() != (size - 1) / 2) std::abort();
        for (int k : keys)
            if (k < 0 || k > 0xFFFF) std::abort();
        if (link::keys_message(keys) != msg) std::abort();
    } else if (!keys.empty()) {
        std::abort();
    }

    int cols = 0, rows = 0, version = 0, node = 0;
    if (link::read_window(msg, cols, rows) && (cols < 1 || rows < 1 || cols > 0xFFFF || rows > 0xFFFF)) std::abort();
    if (link::read_hello(msg, version, node) && link::hello_message(node).substr(2) != msg.substr(2)) std::abort();
    std::string_view bytes;
    for (link::Kind k : {link::k_output, link::k_input})
        if (link::read_bytes(msg, k, bytes) && (bytes.size() != size - 1 || bytes.size() > link::kMaxBytes))
            std::abort();
    return 0;
}
