// Terminal input and output: the primitives every part uses to talk to the
// caller.  Everything shown goes through out_char to the local screen and,
// unless the call is local, to the transmit ring; every key comes from the
// receive ring or the local keyboard.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "node/comm/caller_keys.h"
#include "node/comm/caller_window.h"
#include "node/comm/prompt_line.h"

namespace qv {

struct Terminal;
struct UserRecord;

// Internal key codes lie outside 0-255, so a caller's bytes FE and FF are only
// bytes; extended keys (scan code << 8) are multiples of 256.
inline constexpr int kKeyLost = 0x1FF;   // the caller was lost
inline constexpr int kKeyDone = 0x1FE;   // the SysOp key handler performed a function
inline constexpr int kKeyMouse = 0x10B;  // a remote mouse report follows
// What the SysOp key handler gives the terminal for a function after which
// the caller's prompt is drawn again (a time or security change, a chat):
// the terminal draws it, and its input routines then see kKeyDone, except
// that a line being typed goes on.
inline constexpr int kKeyRedraw = 0x1FD;

// Private state of the terminal routines.
struct TermState {
    int16_t cur_color = 7;      // last color set by set_color
    int16_t cur_bright = 3;     // 0 normal, 1 bold, 3 unknown
    uint8_t line_upper = 0;     // upper-case echo of get_line
    int16_t pw_echo = 0;        // get_line echoes "*"
    int16_t stop_locked = 0;    // the S key is ignored by displays
    int16_t mouse_clicked = 0;  // the local mouse was clicked
    int64_t local_look_ms = 0;  // when a display last looked at the local keyboard
    CallerKeys keys;            // the caller's keys as the decoder read them
    CallerWindow window;        // the caller's window as his line told it
    bool display_paused = false;  // the last display ended at its own pause code (Ctrl-A)
    PromptLine line;            // the caller's current line, to draw the prompt again

    // Names shown by display codes; the menus that own them set them.
    std::string cur_board_title;     // title of the current sub-board (Ctrl-K A)
    std::string cur_file_area_name;  // the current file area (Ctrl-K E), set by the file menu
    std::string cur_msg_area_name;   // the current message area (Ctrl-K F), set by the message menu
};

// Output.
void out_char(Terminal& n, int c);
void out_str(Terminal& n, std::string_view s);
void crlf(Terminal& n);
void set_color(Terminal& n, int color);
void reset_color(Terminal& n);
void out_color_str(Terminal& n, int color, std::string_view s);
void cls(Terminal& n);
void pad(Terminal& n, int len, int width);
void out_num(Terminal& n, unsigned v);

// Labels of the caller's settings.
const char* graphics_label(const UserRecord& u);   // 13 characters
const char* on_off(bool on);                       // "ON " / "OFF"
const char* editor_label(const UserRecord& u);     // 18 characters
std::string_view first_name(const UserRecord& u);

// Input.
void wait_input(Terminal& n);
int get_key(Terminal& n);
int poll_key(Terminal& n);          // -1 when no key waits
// Reads a line of at most `max` characters into `buf`, which holds max + 1.
void get_line(Terminal& n, char* buf, int max);
void get_line_color(Terminal& n, int color, char* buf, int max);
int ask_yes(Terminal& n, int color);
int ask_no(Terminal& n, int color);
void any_key(Terminal& n);
// A screen or text the caller was meant to read is not wiped by the next
// screen's clear: the system's pause (any_key), unless the display paused at
// its end by itself or the caller stopped or aborted it (S, A).
void pause_to_read(Terminal& n);
void pause_output(Terminal& n);
void drain_output(Terminal& n);
int tx_pending(Terminal& n);
// Hands what it can of the transmit ring to the line, then tx_pending: true
// while output still waits (a drain loop blocks only when it must).
bool output_left(Terminal& n);
// The More prompt of lists and displays: 'Y' go on, 'N' end quietly, 'S' or 'A'.
int more_prompt(Terminal& n);

// A wait for the output to leave.  Output that does not move for the
// inactivity time (at least a minute) ends the call as inactivity does: a
// caller whose terminal holds the line with XOFF, or a modem that keeps CTS
// low, cannot keep the node waiting for as long as he likes.
class OutputWait {
public:
    explicit OutputWait(Terminal& n);
    // Hands what it can to the line; true while output still waits, false once
    // it has left, the caller is gone or the call was ended for the stall.
    bool pending();
    // A wait for input came between (a pause): the stall counts from now.
    void restart();

private:
    Terminal& n_;
    int64_t moved_ms_;  // when the output last moved
    int left_;          // what the transmit ring held then
};

// Waits until the transmit ring is empty or the caller is lost; keys typed
// meanwhile stay.  Output held past the stall limit ends the call as
// inactivity does.
void wait_tx_empty(Terminal& n);

// Waits `ms` of clock time while output keeps leaving (the system's delays
// between texts).
void wait_ms(Terminal& n, int64_t ms);

}  // namespace qv
