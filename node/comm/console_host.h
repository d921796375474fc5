// The console's terminal: the tty, the renderer that draws the cell model on
// it at a bounded rate, and the key decoder that reads the local keyboard from
// it.  Independent of the node, so the editors' screens can use it too.
#pragma once
#include <cstdint>
#include <deque>
#include <string>

#include "node/comm/ansi_screen.h"
#include "node/comm/console_render.h"
#include "node/comm/keys.h"
#include "platform/tty.h"
#include "platform/waitable.h"

namespace qv {

// COLORTERM says the terminal shows 24-bit colour.
bool truecolor_terminal();

class ConsoleHost {
public:
    static constexpr int64_t kFrameMs = 30;      // at most one frame per this time
    static constexpr int64_t kEscWaitMs = 50;    // how long a lone ESC waits for more
    static constexpr int64_t kSizeCheckMs = 250; // how often the window size is asked

    // Takes the terminal on in_fd/out_fd (stdin and stdout for the node);
    // false when they are not a terminal.  `keys` is the queue the waitable
    // reports on.
    bool open(bool truecolor, const std::deque<int>& keys, int in_fd = 0, int out_fd = 1);
    void close();
    bool is_open() const { return tty_.is_open(); }
    void suspend(const Screen& s, CursorShape shape);
    void resume();

    // Draws when something changed and the last frame is old enough (or `now`).
    void tick(const Screen& s, CursorShape shape, bool now);
    // Milliseconds until tick() would draw waiting changes; -1 when none wait.
    int64_t due_ms(const Screen& s, CursorShape shape);
    // Decodes what the terminal sent into `keys`; a lone ESC waits briefly for
    // the rest of its sequence.
    void read_keys(std::deque<int>& keys);
    plat::Waitable* waitable() { return &wait_; }
    int numlock() const { return decoder_.numlock(); }
    // Asks the terminal to report the mouse's buttons (again after a suspend);
    // false when the terminal is gone.
    bool enable_mouse();
    // The last click decoded by read_keys, once.
    bool take_click(LocalClick& c) { return decoder_.take_click(c); }
    // The line below the screen on a terminal with rows to spare.
    void set_footer(std::string_view text) { renderer_.set_footer(text); }
    // The terminal's window; false when unknown.
    bool size(int& cols, int& rows) const { return tty_.size(cols, rows); }

    // Pass-through: a program elsewhere (a node's shell) has the terminal
    // for a while.  The screen is given up and the terminal left raw and
    // clear; bytes go both ways as they are, and tick() draws nothing.
    // Ending it draws the whole screen again.
    void pass_through(bool on);
    bool passing_through() const { return passing_; }
    // Pass-through's bytes: what was typed (the count, 0 when nothing, -1
    // when the terminal is gone), and what the program wrote.
    long read_raw(uint8_t* buf, size_t n);
    bool write_raw(std::string_view bytes);

private:
    // Ready when the terminal has input or decoded keys wait in the queue;
    // once also after the window was resized, so that the waiting routine
    // comes round to the frame that redraws it.
    class KeyWait : public plat::Waitable {
    public:
        int wait_fd() const override { return host->tty_.input().wait_fd(); }
        bool ready_now() override {
            if (host->tty_.take_resized()) {
                host->resized_ = true;
                return true;
            }
            return queue && !queue->empty();
        }
        ConsoleHost* host = nullptr;
        const std::deque<int>* queue = nullptr;
    };
    void take_bytes(std::deque<int>& keys);
    void check_size(int64_t now);

    plat::Tty tty_;
    Renderer renderer_;
    KeyDecoder decoder_;
    KeyWait wait_;
    std::string frame_;
    int64_t last_frame_ms_ = -1;
    int64_t last_size_ms_ = -1;
    bool resized_ = false;  // the size is asked at the next tick
    bool mouse_ = false;    // the terminal was asked to report the mouse
    bool passing_ = false;  // in pass-through
};

}  // namespace qv
