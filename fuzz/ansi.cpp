// Random bytes into the local ANSI interpreter (as a caller's display file
// would send them), with a frame drawn now and then: the cursor, the saved
// cursor and the escape buffer stay within their bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "node/comm/ansi_screen.h"
#include "node/comm/console.h"
#include "node/comm/console_render.h"

namespace {

void check(const qv::Screen& s) {
    using qv::Screen;
    bool ok = s.cur_col >= 1 && s.cur_col <= Screen::kCols && s.cur_row >= 1 && s.cur_row <= Screen::kRows &&
              s.saved_col >= 1 && s.saved_col <= Screen::kCols && s.saved_row >= 1 &&
              s.saved_row <= Screen::kRows && s.esc_len >= 0 && s.esc_len <= Screen::kEscMax;
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    qv::Screen s;
    qv::Renderer r;
    s.mono_local = data[0] & 1;
    if (data[0] & 2) r.set_size(40 + data[0] % 50, 10 + data[0] % 20);
    std::string frame;
    for (size_t i = 1; i < size; ++i) {
        s.putc(data[i]);
        check(s);
        if (i % 97 == 0) {
            frame.clear();
            r.frame(s, (data[0] & 4) ? qv::CursorShape::underline : qv::CursorShape::off, frame);
            if (r.changed(s, (data[0] & 4) ? qv::CursorShape::underline : qv::CursorShape::off)) std::abort();
        }
    }
    return 0;
}
