// The menus of the test board: the three MENUS.DAT records with keys of
// their own, written where load_menus finds them, and the menu screens.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "formats/menu.h"
#include "node/boards/menus.h"
#include "node/boards/board_session.h"
#include "tests/support/support.h"

namespace qv::test {

// Key of command i at byte i.
inline constexpr std::string_view kMainKeys = "?BCSUFGJMRDPEXW";      // 15
inline constexpr std::string_view kMessageKeys = "?ACKEGNPQRLUSZF";   // 15
inline constexpr std::string_view kFilesKeys = "?CDGLMNPQRFTUVXZ";    // 16
inline constexpr uint16_t kCallerLevel = 10;  // the test caller's level

// A menu record as the configuration editor writes it: every command at
// `security`, the editor's default prompt, columns and colors.
inline MenuRecord menu_record(std::string_view keys, uint16_t security = kCallerLevel,
                              std::string_view prompt = "!15Command?") {
    MenuRecord r{};
    for (size_t i = 0; i < keys.size(); ++i) {
        r.keys[i] = keys[i];
        r.key_security[i] = security;
    }
    for (size_t i = keys.size(); i < kMenuSlots; ++i) r.key_security[i] = kUnusedSecurity;
    set_slot(r.prompt, prompt);
    r.prompt_column[0] = r.prompt_column[1] = r.prompt_column[2] = 1;
    r.menu_output_color = 11;
    r.menu_input_color = 15;
    r.key_count = static_cast<int16_t>(keys.size());
    return r;
}

using MenuSet = std::array<MenuRecord, kMenuCount>;

inline MenuSet default_menus() {
    return {menu_record(kMainKeys), menu_record(kMessageKeys), menu_record(kFilesKeys)};
}

inline std::string menus_bytes(const MenuSet& m) {
    return std::string(reinterpret_cast<const char*>(m.data()), sizeof(MenuRecord) * m.size());
}

// Writes MENUS.DAT into the board's startup path and loads it, beside a
// FILECTRL.DAT without areas so that the files menu opens.
template <class S>
inline void install_menus(TestCall<S>& t, const MenuSet& m = default_menus()) {
    t.dir.write("BBS/MENUS.DAT", menus_bytes(m));
    if (!t.dir.exists("BBS/FILECTRL.DAT")) t.dir.write("BBS/FILECTRL.DAT", "");
    ASSERT_TRUE(load_menus(t.n));
}

// The three menu screens in plain ASCII.
template <class S>
inline void install_screens(TestCall<S>& t) {
    t.dir.write("BBS/MENUS/MAINM.ASC", "main");
    t.dir.write("BBS/MENUS/MSGM.ASC", "msgs");
    t.dir.write("BBS/MENUS/FILEM.ASC", "file");
    t.dir.write("BBS/SCREENS/GOODBYE.ASC", "bye");
}

template <class S>
inline void set_flags(TestCall<S>& t, uint16_t set, uint16_t clear = 0) {
    t.n.call.user.flags = static_cast<uint16_t>((t.n.call.user.flags & ~clear) | set);
}

// What the caller types, one entry a second after the other, so that each
// comes after the prompt that reads it (the menus empty the receive buffer
// after every choice).
template <class S>
inline void type_each(TestCall<S>& t, std::initializer_list<std::string_view> entries,
                      int64_t step_ms = 1000) {
    int64_t at = t.clock.now_ms();
    for (std::string_view e : entries) {
        at += step_ms;
        t.type_at(at, e);
    }
}

}  // namespace qv::test
