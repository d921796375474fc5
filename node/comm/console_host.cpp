#include "node/comm/console_host.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/clock.h"

namespace qv {

namespace {
constexpr size_t kReadBlock = 256;
constexpr int kMaxEscWaits = 4;  // a sequence arriving in pieces gets a few waits
// Button presses and releases, reported as ESC [ < b ; x ; y M / m.  The
// renderer's stop sequence switches them off again.
constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1006h";
// What a program expects of a terminal it is given: the cursor at home on a
// clear screen in the normal colours.
constexpr std::string_view kClearScreen = "\x1b[0m\x1b[H\x1b[2J";
}  // namespace

bool truecolor_terminal() {
    const char* ct = std::getenv("COLORTERM");
    if (!ct) return false;
    const std::string_view v(ct);
    return v == "truecolor" || v == "24bit";
}

bool ConsoleHost::open(bool truecolor, const std::deque<int>& keys, int in_fd, int out_fd) {
    if (!plat::Tty::is_terminal(in_fd) || !plat::Tty::is_terminal(out_fd)) return false;
    if (!tty_.open(in_fd, out_fd, Renderer::start_sequence(), Renderer::stop_sequence()))
        return false;
    wait_.host = this;
    wait_.queue = &keys;
    renderer_.set_truecolor(truecolor);
    renderer_.invalidate();
    last_frame_ms_ = last_size_ms_ = -1;
    return true;
}

void ConsoleHost::close() {
    passing_ = false;
    tty_.close();
}

void ConsoleHost::pass_through(bool on) {
    if (on == passing_ || !tty_.is_open()) return;
    passing_ = on;
    if (on) {
        std::string give;
        give += Renderer::stop_sequence();
        give += kClearScreen;
        if (!tty_.write(give)) close();
        return;
    }
    if (!tty_.write(Renderer::start_sequence())) close();
    if (mouse_) (void)tty_.write(kMouseOn);
    renderer_.invalidate();
    last_size_ms_ = -1;
}

long ConsoleHost::read_raw(uint8_t* buf, size_t n) {
    if (!tty_.is_open()) return -1;
    return tty_.read(buf, n);
}

bool ConsoleHost::write_raw(std::string_view bytes) {
    if (!tty_.is_open()) return false;
    if (tty_.write(bytes)) return true;
    close();
    return false;
}

void ConsoleHost::suspend(const Screen& s, CursorShape shape) {
    tick(s, shape, true);
    tty_.suspend();
}

void ConsoleHost::resume() {
    tty_.resume();
    tty_.write(Renderer::start_sequence());
    if (mouse_) tty_.write(kMouseOn);
    renderer_.invalidate();
    last_size_ms_ = -1;
}

bool ConsoleHost::enable_mouse() {
    if (!tty_.is_open() || !tty_.write(kMouseOn)) return false;
    mouse_ = true;
    decoder_.expect_mouse();
    return true;
}

// The size is asked now and then (not every terminal signals a resize); a
// signalled resize redraws everything, since terminals rearrange their
// contents on it.
void ConsoleHost::check_size(int64_t now) {
    bool signalled = tty_.take_resized() || resized_;
    if (!signalled && last_size_ms_ >= 0 && now - last_size_ms_ < kSizeCheckMs) return;
    resized_ = false;
    last_size_ms_ = now;
    int cols = 0, rows = 0;
    if (tty_.size(cols, rows)) renderer_.set_size(cols, rows);
    if (signalled) renderer_.invalidate();
}

void ConsoleHost::tick(const Screen& s, CursorShape shape, bool now) {
    if (!tty_.is_open() || passing_) return;
    int64_t t = plat::clock().now_ms();
    if (!now && !resized_ && last_frame_ms_ >= 0 && t - last_frame_ms_ < kFrameMs) return;
    check_size(t);
    if (!renderer_.changed(s, shape)) return;
    frame_.clear();
    renderer_.frame(s, shape, frame_);
    if (!tty_.write(frame_)) close();
    last_frame_ms_ = t;
}

int64_t ConsoleHost::due_ms(const Screen& s, CursorShape shape) {
    if (!tty_.is_open() || passing_) return -1;
    if (resized_) return 0;
    if (!renderer_.changed(s, shape)) return -1;
    if (last_frame_ms_ < 0) return 0;
    return std::max<int64_t>(0, last_frame_ms_ + kFrameMs - plat::clock().now_ms());
}

void ConsoleHost::take_bytes(std::deque<int>& keys) {
    std::array<uint8_t, kReadBlock> buf;
    for (;;) {
        long got = tty_.read(buf.data(), buf.size());
        if (got < 0) {  // the terminal is gone: go on headless
            close();
            return;
        }
        if (got == 0) return;
        decoder_.feed(buf.data(), static_cast<size_t>(got), keys);
    }
}

void ConsoleHost::read_keys(std::deque<int>& keys) {
    if (!tty_.is_open()) return;
    take_bytes(keys);
    plat::Waitable* input = &tty_.input();
    for (int i = 0; i < kMaxEscWaits && decoder_.pending() && tty_.is_open(); ++i) {
        if (plat::clock().wait(std::span<plat::Waitable* const>(&input, 1), kEscWaitMs).ready < 0) break;
        take_bytes(keys);
    }
    if (decoder_.pending()) decoder_.timeout(keys);
}

}  // namespace qv
