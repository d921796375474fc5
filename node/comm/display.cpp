// Display files: finding the variant of a screen for the caller's graphics
// mode, reading it whole into one block, and the screens of the logon.
#include "node/comm/display.h"

#include <array>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

#include "formats/text.h"
#include "node/comm/display_codes.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/comm/log.h"
#include "node/comm/comm.h"
#include "platform/dirsearch.h"
#include "platform/file.h"

namespace qv {

namespace {

constexpr int kErrOpen = 4;
constexpr int kErrMemory = 6;
constexpr int kErrText = 3;
constexpr int kColorError = 12;
constexpr int kColorNormal = 7;
constexpr int64_t kShowLimit = 64000;     // the viewer's block and its index fit 16 bits
constexpr int64_t kRefusedPauseMs = 2000;
constexpr int64_t kWelcomePauseMs = 500;
constexpr int kWelcomeScreens = 9;

// The variants of a screen, in the order tried, by the caller's graphics mode.
constexpr std::array<std::array<const char*, 3>, 3> kVariants = {{
    {".ANS", ".ANC", ".ASC"},      // ANSI with color
    {".ANC", ".ASC", nullptr},     // ANSI without color
    {".ASC", nullptr, nullptr},    // ASCII
}};

// Words in a path that the viewer refuses to show: archives, programs, system
// files, pictures and private listings.
constexpr std::array<std::string_view, 11> kRefused = {
    ".ZIP", ".PAK", ".ARC", ".LZH", ".ZOO", ".SYS", ".CFG", ".COM", ".EXE", ".GIF", "PRIVATE",
};

const std::array<const char*, 3>& variants_of(const Terminal& n) {
    switch (n.call.graphics) {
    case gfx_ansi_color: return kVariants[0];
    case gfx_ansi_mono: return kVariants[1];
    default: return kVariants[2];
    }
}

// The directory of a screen type (a DOS path ending in a backslash); false for
// a type that names none.
bool screen_dir(const Terminal& n, int type, std::string& dir) {
    const BoardSettings& b = n.board();
    switch (type) {
    case scr_screens: dir = slot_text(b.screens_path); return true;
    case scr_bulletins: dir = slot_text(b.bulletins_path); return true;
    case scr_helps: dir = slot_text(b.helps_path); return true;
    case scr_menus: dir = slot_text(b.menus_path); return true;
    case scr_main_screens: dir = n.main_screens; return true;
    default: return false;
    }
}

// A screen's file as found: its DOS path (the last one tried when none was
// found) and its host path (empty when none was found).
struct Variant {
    std::string dos;
    std::string host;
};

Variant find_variant(const Terminal& n, std::string_view dir, std::string_view name) {
    Variant v;
    for (const char* ext : variants_of(n)) {
        if (!ext) break;
        v.dos.assign(dir).append(name).append(ext);
        std::string host = n.paths.resolve(v.dos);
        if (!host.empty() && plat::file_exists(host)) {
            v.host = std::move(host);
            break;
        }
    }
    return v;
}

// Reads an open file of `size` bytes whole into `block`.  A block that cannot
// be had is logged (code 6 with `what`, and code 3 with the size when
// `log_size`) and the operation is skipped.
bool read_block(Terminal& n, plat::File& f, int64_t size, std::string_view what, bool log_size,
                std::string& block) {
    try {
        block.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        block = {};
    } catch (const std::length_error&) {
        block = {};
    }
    if (block.size() != static_cast<size_t>(size)) {
        errlog(n, kErrMemory, what);
        if (log_size) {
            char text[48];
            std::snprintf(text, sizeof text, "Size requested was %lld", static_cast<long long>(size));
            errlog(n, kErrText, text);
        }
        return false;
    }
    size_t got = 0;
    while (got < block.size()) {
        long k = f.read(block.data() + got, block.size() - got);
        if (k <= 0) break;
        got += static_cast<size_t>(k);
    }
    block.resize(got);  // a file that shrank meanwhile shows what it still holds
    return true;
}

bool open_display(plat::File& f, const std::string& host) {
    return !host.empty() &&
           plat::open_file(f, host, plat::Access::read, plat::Share::deny_none) == plat::IoErr::ok;
}

bool refused_path(std::string_view upper_path) {
    for (std::string_view word : kRefused) {
        if (upper_path.find(word) != std::string_view::npos) return true;
    }
    return false;
}

// Whether a file matching "%s%s.*" (`dir`, `stem`) exists.
bool screen_exists(const Terminal& n, std::string_view dir, std::string_view stem) {
    return !plat::find_files(n.paths, std::string(dir).append(stem).append(".*")).empty();
}

// The help screens by number (show_help).
constexpr std::array<const char*, 11> kHelpScreens = {
    "MAINH", "MSGH", "FILEH", "UCFGH", "LEDH", "FSEDH", "READH", "SCANH", "FLISTH", "VIEWH", "READPH",
};
constexpr bool mouse_help(int number) { return number < 3 || number > 5; }

}  // namespace

int showa(Terminal& n, int type, std::string_view name) {
    n.term.display_paused = false;
    cls(n);
    std::string dir;
    if (!screen_dir(n, type, dir)) return 0;
    Variant v = find_variant(n, dir, name);
    if (v.host.empty()) return ascii_caller(n.call) ? 3 : 0;
    plat::File f;
    if (!open_display(f, v.host)) return 0;
    const int64_t size = f.size();
    if (size <= 0) return 0;
    std::string block;
    if (!read_block(n, f, size, v.dos, true, block)) return 0;
    f.close();
    paged_display(n, block);
    reset_color(n);
    return 1;
}

int show_menu_screen(Terminal& n, std::string_view name, std::span<const MenuKey> keys) {
    cls(n);
    Variant v = find_variant(n, slot_text(n.board().menus_path), name);
    if (v.host.empty()) {
        if (!ascii_caller(n.call)) errlog(n, kErrOpen, v.dos);
        return -1;
    }
    plat::File f;
    if (!open_display(f, v.host)) {
        errlog(n, kErrOpen, v.dos);
        return -1;
    }
    const int64_t size = f.size();
    if (size <= 0) return -1;
    std::string block;
    if (!read_block(n, f, size, v.dos, true, block)) return -1;
    f.close();
    return menu_display(n, block, keys);
}

void show(Terminal& n, std::string_view path) {
    cls(n);
    set_color(n, kColorNormal);
    const std::string upper_path = upper(path);
    if (refused_path(upper_path)) {
        out_color_str(n, kColorError, "That is not a readable file!");
        wait_ms(n, kRefusedPauseMs);
        cls(n);
        return;
    }
    plat::File f;
    if (!open_display(f, n.paths.resolve(path))) {
        errlog(n, kErrOpen, upper_path);
        return;
    }
    const int64_t size = f.size();
    if (size <= 0) return;
    if (size > kShowLimit) {
        out_color_str(n, kColorError, "\r\nFile too large to read\r\n");
        return;
    }
    std::string block;
    if (!read_block(n, f, size, upper_path, false, block)) return;
    f.close();
    paged_display(n, block);
    any_key(n);
    cls(n);
}

// The welcome screens stop after WELCOME9 however the caller left the one
// before, and at once when the caller is lost.
void show_welcome(Terminal& n) {
    n.call.abort_key = 0;
    cls(n);
    const std::string dir(slot_text(n.board().screens_path));
    char name[16];
    if (screen_exists(n, dir, "WELCOME1")) {
        out_color_str(n, kColorError,
                      n.call.mouse_mode ? "\r\nClick (Left) to Stop, (Right) to Pause"
                                        : "\r\n(S)top, (P)ause, (A)bort.");
        wait_ms(n, kWelcomePauseMs);
        for (int i = 1; i <= kWelcomeScreens; ++i) {
            reset_color(n);
            std::snprintf(name, sizeof name, "WELCOME%d", i);
            if (!screen_exists(n, dir, name)) break;
            n.call.abort_key = 0;
            showa(n, scr_screens, name);
            if (!n.call.connected) return;
            if (n.call.abort_key == 'S') {
                dumpRbuf(n);
                dumpXbuf(n);
            } else if (n.call.abort_key == 'A') {
                dumpRbuf(n);
                dumpXbuf(n);
                n.call.input_pending = 0;
                break;
            }
        }
    }
    if (!n.call.connected) return;
    std::snprintf(name, sizeof name, "%u", static_cast<unsigned>(n.call.user.security_level));
    if (screen_exists(n, dir, name)) showa(n, scr_screens, name);
}

void show_help(Terminal& n, int number) {
    if (number < 0 || number >= static_cast<int>(kHelpScreens.size())) return;
    std::string name = kHelpScreens[number];
    if (n.call.mouse_mode && mouse_help(number)) name = "M_" + name;
    // The caller asked for it: what comes next clears the screen, so he gets
    // the time to read it.
    n.call.abort_key = 0;
    if (showa(n, scr_helps, name) == 1) pause_to_read(n);
}

}  // namespace qv
