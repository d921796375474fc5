// The SysOp's local screen: an 80 x 25 cell model that the node writes into,
// with its own ANSI interpreter (node/comm/ansi_screen.h), the waiting box and
// the status line of row 25.  When the console is a terminal a renderer draws
// the model on it and the local keyboard is read from it; headless, the model
// is kept, nothing is drawn and no local keys arrive (tests push their own).
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "formats/common.h"
#include "node/comm/ansi_screen.h"
#include "node/comm/keys.h"

namespace qv::plat {
class HostConfig;
class Waitable;
}

namespace qv {

struct Terminal;
class ConsoleHost;
class ConsoleServer;

// Status texts of the waiting box.
enum BoxStatus { box_waiting = 0, box_ring = 1, box_answering = 2, box_local = 3,
                 box_checking = 4, box_offhook = 5, box_init = 6 };

struct LocalScreen : Screen {
    LocalScreen();
    ~LocalScreen();
    LocalScreen(const LocalScreen&) = delete;
    LocalScreen& operator=(const LocalScreen&) = delete;

    // Where the DOS node found its video memory; kept for what reports it.
    uint16_t vid_seg = 0xB800;      // B000h on a monochrome adapter
    uint16_t vid_page_off = 0;      // active display page x 4096
    uint8_t  under_desqview = 0;    // there is no DESQview here
    int      screen_rows = kRows;   // row 25 is the status line
    int      box_x = 25, box_y = 7; // waiting box position (1-based offsets)
    time32   box_moved = 0;         // when the box last moved
    uint8_t  box_drawn = 0;         // the box is on the screen
    // The next maintenance event's time "hh:mm"; the event scheduler sets it,
    // empty when there is none (the box then shows "None").
    std::string next_event_hhmm;
    CursorShape cursor = CursorShape::underline;
    std::deque<int> keys;           // local keys decoded or pushed, BIOS form
    std::deque<int> key_from;       // beside each key: the console it came from (0 = this terminal)
    int key_console = 0;            // the console of the key taken last
    uint32_t since_tick = 0;        // characters written since the renderer looked
    std::unique_ptr<ConsoleHost> host;      // the terminal; nullptr headless
    std::unique_ptr<ConsoleServer> server;  // the console socket; nullptr when not served
};

// --- the console and its terminal ---

// Opens the console as HOST.CFG's `console` says: "auto" draws on the terminal
// when stdin and stdout are terminals, "tty" insists on it, "none" is
// headless.  Returns true when a terminal is drawn on.
bool console_open(Terminal& n, std::string_view mode);
// The same with the `console` key of HOST.CFG (default "auto").
bool console_open(Terminal& n, const plat::HostConfig& host);
// Opens the console on another terminal (tests use a pseudo-terminal).
bool console_open_on(Terminal& n, int in_fd, int out_fd);
// Gives the terminal back as it was (also done at exit and on fatal signals)
// and closes the console socket, whose file goes.
void console_close(Terminal& n);
// No terminal is drawn on by this program (consoles may be attached).
bool console_headless(const Terminal& n);
// Serves the local screen on the console socket in `dir` (the node's
// directory, once the node has made it its own): consoles attach to it with
// qvcon, see the screen and type the SysOp's keys.  False with `why` when
// the socket cannot be made.
bool console_listen(Terminal& n, const std::string& dir, std::string* why);
// Somebody sees the screen: it is drawn on the terminal, or a console is
// attached.  Between calls nothing is redrawn by the clock when nobody does.
bool console_watched(Terminal& n);
// Console `id` is attached (0, this program's terminal, when it is drawn on).
bool console_attached(Terminal& n, int id);
// Draws the changes when the last frame is at least the frame time old.  The
// node's waits call it when they wake.
void console_tick(Terminal& n);
// Draws the changes now (before a wait blocks, before a child program runs).
void console_flush(Terminal& n);
// Milliseconds until console_tick will draw waiting changes (-1 when nothing
// waits); a wait blocks no longer than this.
int64_t console_due_ms(Terminal& n);
// Hands the terminal to a child program (the SysOp's DOS shell) and takes it
// back, redrawing the whole screen.
void console_suspend(Terminal& n);
void console_resume(Terminal& n);
// The terminal bell: the PC speaker of the DOS node.  Sounded with the next frame.
void console_bell(Terminal& n);

// --- the local keyboard ---

// A local key is waiting (reads what the terminal sent without blocking).
bool local_key_waiting(Terminal& n);
// The next local key in BIOS form (node/comm/keys.h), -1 when none; the
// console it came from is n.screen.key_console afterwards.
int local_get_key(Terminal& n);
// What a wait blocks on for the local keyboard and the attached consoles;
// nullptr headless with no console socket.
plat::Waitable* console_waitable(Terminal& n);
// Queues a local key as if the SysOp typed it (tests; works headless too).
void push_local_key(Terminal& n, int code);
// NumLock: on unless the terminal reported it off (the page bell sounds only
// while it is on).
bool numlock_on(Terminal& n);

// --- the local mouse ---

// Asks the console's terminal to report the mouse; false headless.
bool console_mouse_on(Terminal& n);
// The last click of the SysOp's mouse since the last look (reads what the
// terminal sent without blocking).
bool console_click(Terminal& n, LocalClick& c);

// --- writing to the local screen ---

// The local side of out_char: control characters, ANSI sequences, text.
void local_putc(Terminal& n, int c);
// Writes text as it is at col, row in local_attr; the cursor goes after it.
void local_print(Terminal& n, int col, int row, std::string_view text);
void local_color(Terminal& n, int fg, int bg);
// Clears rows 1-24, redraws the status line, cursor to 1,1.
void local_cls(Terminal& n);
void cursor_on(Terminal& n);
void cursor_off(Terminal& n);
void cursor_block(Terminal& n);
// Back to the normal state of the local ANSI interpreter.
void reset_ansi(Terminal& n);
// The video adapter and page, at start-up.
void detect_video(Terminal& n);
// F5: the mirror of the call on the local screen off or on.
void toggle_video(Terminal& n);
// An ERROR.LOG line on row 24 in light red, keeping the cursor.
void show_error_line(Terminal& n, std::string_view line);

// --- the waiting box and the status line ---

void draw_box(Terminal& n);
// The box's title line: "   Quorvane v" and the version, 22 columns.
std::string box_title();
void box_status(Terminal& n, int status);
// The bottom line during a call (with local_video and a caller's name).
void status_line(Terminal& n);
// A name of 15 or more characters as "%c. %.11s" (initial, second word).
std::string short_name(std::string_view name);

}  // namespace qv
