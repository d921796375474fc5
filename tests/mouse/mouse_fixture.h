// The remote mouse in tests: click reports as a terminal sends them, a caller
// who uses the mouse, and MOUSECFG.DAT files with regions of their own.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "formats/mouse.h"
#include "formats/user.h"
#include "node/comm/mouse.h"
#include "node/comm/comm.h"
#include "tests/support/support.h"

namespace qv::test {

inline constexpr char kLeadIn = 11;

// The report of a click: Ctrl-K "[" button column row, with 17 and 19 sent
// as "a" and "c" as the terminal does.
inline std::string click(int button, int col, int row) {
    auto byte = [](int v) { return static_cast<char>(v == 17 ? 'a' : v == 19 ? 'c' : v); };
    return std::string{kLeadIn, '[', static_cast<char>(button), byte(col), byte(row)};
}
inline std::string left(int col, int row) { return click(1, col, row); }
inline std::string right(int col, int row) { return click(2, col, row); }

// A caller in mouse mode as the mouse test leaves him: ANSI without color (no
// color codes in what he receives), hot keys, page prompts, 25 lines.
template <class S>
inline void mouse_caller(TestCall<S>& t) {
    t.n.call.user.flags = uf_ansi_mono | uf_hotkeys | uf_more | uf_mouse;
    t.n.call.graphics = gfx_ansi_mono;
    t.n.call.user.screen_lines = 25;
    t.n.call.mouse_mode = 1;
    set_slot(t.n.call.key_label, "Click");
}

inline MouseRegion region(int row, int first, int last) {
    return MouseRegion{static_cast<uint16_t>(row), static_cast<uint16_t>(first), static_cast<uint16_t>(last)};
}

// Regions laid out as a screen of buttons: entry i of a table on row i + 1
// (lists wrap after 20 rows into a second column of buttons), columns 1-10.
inline void fill_table(MouseRegion* table, int count) {
    for (int i = 0; i < count; ++i) table[i] = region(i % 20 + 1, i < 20 ? 1 : i < 40 ? 21 : 41, i < 20 ? 10 : i < 40 ? 30 : 50);
}

inline MouseConfig sample_config() {
    MouseConfig c{};
    fill_table(c.main_menu, 15);
    fill_table(c.file_menu, 16);
    fill_table(c.msg_menu, 15);
    fill_table(c.msg_area_list, kListRegions);
    fill_table(c.file_area_list, kListRegions);
    fill_table(c.bulletin_list, kListRegions);
    fill_table(c.door_list, kListRegions);
    fill_table(c.subboard_list, kListRegions);
    return c;
}

inline std::string config_bytes(const MouseConfig& c) {
    return std::string(reinterpret_cast<const char*>(&c), sizeof c);
}

// Writes MOUSECFG.DAT into the Main board's startup path and loads it.
template <class S>
inline void install_mousecfg(TestCall<S>& t, const MouseConfig& c = sample_config()) {
    t.dir.write("BBS/MOUSECFG.DAT", config_bytes(c));
    ASSERT_TRUE(read_mousecfg(t.n));
}

}  // namespace qv::test
