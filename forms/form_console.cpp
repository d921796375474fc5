// The editors' terminal, keys and direct screen writes.
#include "forms/form_console.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <span>

#include "forms/forms.h"
#include "node/comm/console_host.h"
#include "node/comm/keys.h"
#include "platform/clock.h"

namespace qv {

namespace {

// Carries the keyboard, screen and terminal work beneath the form screens. Keys from the terminal
// or push_key wait in f.keys; raw_key takes them out, form_code translates them, and next_key
// passes them to read_key, get_char and get_line. Output changes only the cells, cursor and color
// held in the FormConsole, which are handed to the ConsoleHost while waiting for a key, in
// form_flush and on closing. Without an open host the same calls work on the cells and the queued
// keys alone.
constexpr int kExtendedBase = 128;  // an extended key's code is this + its scan code
constexpr int kTabStop = 8;
constexpr uint8_t kFirstPrintable = 0x20, kLastPrintable = 0x7E;

ConsoleHost* open_host(FormConsole& f) {
    ConsoleHost* h = f.host.get();
    return h && h->is_open() ? h : nullptr;
}

// No key can come: the program cannot go on.
void no_more_keys(FormConsole& f) {
    // keys_gone may throw, and then nothing below runs. If it returns, the terminal is given back
    // before std::exit, which does not destroy objects on the stack.
    if (f.keys_gone) f.keys_gone();
    form_console_close(f);
    std::exit(1);
}

// The next key in BIOS form, waiting for the terminal as long as it takes.
int raw_key(FormConsole& f) {
    for (;;) {
        // Queued keys come first, so pushed keys work headless and keys already read are still
        // delivered after the terminal has gone.
        if (!f.keys.empty()) {
            const int k = f.keys.front();
            f.keys.pop_front();
            return k;
        }
        ConsoleHost* h = open_host(f);
        if (!h) {
            no_more_keys(f);
            continue;
        }
        // Drawing before the wait shows the user everything written since the last key.
        h->tick(f.screen, f.cursor, true);
        plat::Waitable* w = h->waitable();
        (void)plat::clock().wait(std::span<plat::Waitable* const>(&w, 1), -1);
        // The loop then looks at the queue again: a wake-up that brought no key simply waits once
        // more.
        h->read_keys(f.keys);
    }
}

// read_key's code of a BIOS-form key; -1 for a key it has no code for.
int form_code(int bios) {
    if (bios >= 0 && bios < kExtendedBase) return bios;
    // Home has scan code 71, so it becomes 128 + 71 = 199, which is fk_home.
    if (const int scan = key_scan(bios)) return kExtendedBase + scan;
    return -1;
}

void line_feed(FormConsole& f) {
    Screen& s = f.screen;
    if (s.cur_row < Screen::kRows) {
        ++s.cur_row;
        return;
    }
    // Moves rows 2 to 25 up by one. Copying forward is correct for this overlap because the target
    // lies before the source. The cursor stays on the last row.
    std::copy(s.cells.begin() + Screen::kCols, s.cells.end(), s.cells.begin());
    s.fill(1, Screen::kRows, Screen::kCols, Cell{' ', f.text_attr});
}

}  // namespace

// Defined here because the header only declares ConsoleHost, and the unique_ptr needs the complete
// type to destroy it.
FormConsole::FormConsole() = default;
FormConsole::~FormConsole() = default;

// --- the terminal ---

bool form_console_open(FormConsole& f, std::string_view mode) {
    std::string m(mode);
    for (char& c : m) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (m == "none") {
        form_console_close(f);
        return false;
    }
    return form_console_open_on(f, 0, 1);
}

bool form_console_open_on(FormConsole& f, int in_fd, int out_fd) {
    // The old host must release the terminal before a new one opens it.
    form_console_close(f);
    auto host = std::make_unique<ConsoleHost>();
    if (!host->open(truecolor_terminal(), f.keys, in_fd, out_fd)) return false;
    // The host is stored only once it is open, so a failed open leaves f.host null.
    f.host = std::move(host);
    form_flush(f);
    return true;
}

void form_console_close(FormConsole& f) {
    if (!f.host) return;
    // Flushing has to come before close, since form_flush does nothing without an open host. With
    // no host at all the function returns early, so calling it twice is harmless.
    form_flush(f);
    f.host->close();
    f.host.reset();
}

void form_flush(FormConsole& f) {
    if (ConsoleHost* h = open_host(f)) h->tick(f.screen, f.cursor, true);
}

// --- keys ---

void push_key(FormConsole& f, int bios_key) { f.keys.push_back(bios_key); }

void push_keys(FormConsole& f, std::string_view text) {
    // The cast keeps bytes from 128 up from turning into negative codes.
    for (char c : text) f.keys.push_back(static_cast<uint8_t>(c));
}

int next_key(FormConsole& f) {
    for (;;) {
        const int code = form_code(raw_key(f));
        if (code >= 0) return code;
    }
}

int read_key(FormConsole& f) {
    const int code = next_key(f);
    if (code != fk_alt_d) return code;
    shell_out(f);
    // Callers take 0 as no key: the field editor just goes on with its loop.
    return 0;
}

int get_char(FormConsole& f, bool echo) {
    const int code = next_key(f);
    if (code >= kExtendedBase) return 0;
    if (echo) con_putc(f, static_cast<uint8_t>(code));
    return code;
}

std::string get_line(FormConsole& f, size_t max) {
    std::string line;
    for (;;) {
        const int code = next_key(f);
        if (code == fk_enter) {
            con_print(f, "\r\n");
            return line;
        }
        if (code == fk_backspace) {
            // Backspace on an empty line does nothing, so a prompt in front of it is not erased.
            if (!line.empty()) {
                line.pop_back();
                con_print(f, "\b \b");
            }
        } else if (code >= kFirstPrintable && code <= kLastPrintable && line.size() < max) {
            line += static_cast<char>(code);
            con_putc(f, static_cast<uint8_t>(code));
        }
    }
}

// --- the screen ---

void put_text(FormConsole& f, int col, int row, std::string_view text) {
    f.screen.local_attr = f.text_attr;
    f.screen.print(col, row, text);
}

void set_attr(FormConsole& f, int fg, int bg) {
    // Black on white is 0 + 16 x 7 = 112; white on black is 7.
    f.text_attr = static_cast<uint8_t>(fg + 16 * bg);
    f.screen.local_attr = f.text_attr;
}

void set_cursor(FormConsole& f, int col, int row) {
    if (col < 1 || col > Screen::kCols || row < 1 || row > Screen::kRows) return;
    f.screen.cur_col = col;
    f.screen.cur_row = row;
}

void cursor_off(FormConsole& f) { f.cursor = CursorShape::off; }
void cursor_on(FormConsole& f) { f.cursor = CursorShape::underline; }
void cursor_block(FormConsole& f) { f.cursor = CursorShape::block; }

void clear_screen(FormConsole& f) {
    f.screen.cells.fill(Cell{' ', f.text_attr});
    f.screen.cur_col = f.screen.cur_row = 1;
}

void con_putc(FormConsole& f, uint8_t c) {
    Screen& s = f.screen;
    switch (c) {
    case '\r': s.cur_col = 1; return;
    case '\n': line_feed(f); return;
    case '\b':
        if (s.cur_col > 1) --s.cur_col;
        return;
    case '\a': ++s.bells; return;
    case '\t':
        // A tab writes at least one space: from column 1 or 5 it stops at column 9. From column 73
        // it fills the row and stops at column 1 of the next.
        do con_putc(f, ' ');
        while ((s.cur_col - 1) % kTabStop != 0);
        return;
    default: break;
    }
    s.cell(s.cur_col, s.cur_row) = Cell{c, f.text_attr};
    // Wrapping happens as soon as column 80 is written, not at the next character, so filling row
    // 25 scrolls at once.
    if (++s.cur_col > Screen::kCols) {
        s.cur_col = 1;
        line_feed(f);
    }
}

void con_print(FormConsole& f, std::string_view text) {
    for (char c : text) con_putc(f, static_cast<uint8_t>(c));
}

void pause_ms(FormConsole& f, int64_t ms) {
    // Without this, text written just before the pause would not be drawn until later.
    form_flush(f);
    plat::clock().sleep_ms(ms);
}

}  // namespace qv
