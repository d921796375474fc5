// oslrun's console routines.
#include "runner/console.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/waitable.h"

namespace qv::runner {

namespace {

// Collects output in a string and sends it to a ConsoleIo in blocks, and takes keys one at a time
// from the same ConsoleIo. Pending output is also sent before a key is read, so a prompt is on the
// screen before the wait for its answer. On a terminal, raw mode lasts only for the read of one
// key; when stdin is no terminal, C stdio carries both directions.
constexpr size_t kFlushAt = 4096;    // output goes out in blocks of about this size
constexpr int kFormFeed = 12;
constexpr int kBackspace = 8;
constexpr int kStatusRow = 25;
constexpr size_t kLineCleared = 4;   // get_line clears this many bytes first
// ANSI color numbers of the PC colors 0-7.
constexpr int kAnsiColor[8] = {30, 34, 32, 36, 31, 35, 33, 37};

}  // namespace

TerminalIo::TerminalIo() {
    if (tty_.open(0, 1, "", "")) tty_.suspend();
}

TerminalIo::~TerminalIo() { tty_.close(); }

void TerminalIo::write(std::string_view bytes) {
    if (tty_.is_open()) {
        tty_.write(bytes);
        return;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

int TerminalIo::read_key() {
    if (!tty_.is_open()) {
        int c = std::fgetc(stdin);
        return c == EOF ? -1 : c;
    }
    tty_.resume();
    uint8_t b = 0;
    long n;
    // Reads before it waits, as a key may already be there; a wake that brings no input just goes
    // round again.
    while ((n = tty_.read(&b, 1)) == 0) {
        plat::Waitable* src = &tty_.input();
        plat::clock().wait({&src, 1}, -1);
    }
    tty_.suspend();
    return n < 0 ? -1 : b;
}

void Console::out_char(int c) {
    if (c == kFormFeed) {
        out_ += "\x1b[2J\x1b[H";
    } else {
        out_ += static_cast<char>(c);
    }
    if (out_.size() >= kFlushAt) flush();
}

void Console::out_str(std::string_view s) {
    for (char c : s) out_char(static_cast<unsigned char>(c));
}

void Console::set_color(int color) {
    char seq[16];
    // Colors above 7 are bold plus the color modulo 8: 12 gives 1;31. Adding 8 keeps a negative
    // color inside the table, so -1 picks entry 7.
    std::snprintf(seq, sizeof seq, "\x1b[%s%dm", color > 7 ? "1;" : "0;", kAnsiColor[(color % 8 + 8) % 8]);
    out_str(seq);
}

void Console::out_color_str(int color, std::string_view s) {
    set_color(color);
    out_str(s);
    set_color(7);
}

int Console::get_key() {
    flush();
    return io_.read_key();
}

bool Console::get_line(char* buf, int max) {
    // The min keeps the clearing inside buf: with max 2 only 3 bytes are cleared.
    std::memset(buf, 0, std::min(kLineCleared, static_cast<size_t>(max) + 1));
    int n = 0;
    while (n < max) {
        int key = get_key();
        if (key < 0) {
            buf[n] = '\0';
            return false;
        }
        if (key == kBackspace) {
            if (n > 0) {
                --n;
                out_str("\b \b");
            }
            continue;
        }
        // Either code drops what was typed: the first byte becomes NUL, and the empty line still
        // counts as read.
        if (key == 254 || key == 255) {
            std::memset(buf, 0, std::min(kLineCleared, static_cast<size_t>(max) + 1));
            return true;
        }
        buf[n++] = static_cast<char>(key);
        out_char(key);
        if (key == '\r') {
            buf[n - 1] = '\0';
            return true;
        }
    }
    buf[n] = '\0';  // a full line ends without its CR
    return true;
}

void Console::status_line(std::string_view message) {
    char move[16];
    std::snprintf(move, sizeof move, "\x1b[%d;1H", kStatusRow);
    // The literal is split because a hex escape would take the 7 as another digit. ESC 7 saves the
    // cursor, ESC 8 restores it.
    out_ += "\x1b" "7";
    out_ += move;
    out_ += "\x1b[2K";
    out_ += message;
    out_ += "\x1b" "8";
    flush();
}

void Console::flush() {
    if (out_.empty()) return;
    io_.write(out_);
    out_.clear();
}

}  // namespace qv::runner
