// The node's side of the local console: writing into the cell model, the
// cursor and the mirror switch, and the terminal with its keyboard.
#include "node/comm/console.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "formats/text.h"
#include "node/comm/console_host.h"
#include "node/comm/console_server.h"
#include "node/comm/comm.h"
#include "platform/hostcfg.h"

namespace qv {

namespace {

// During long output without a wait (a local call shows a whole file at once)
// the renderer is still offered a frame now and then.
constexpr uint32_t kTickEvery = 4096;
constexpr int kErrorRow = 24;
constexpr int kErrorColor = 12;

// A host whose terminal went away stays in the pointer, but closed. Callers get nullptr for that
// just as for no host at all, and go on headless.
ConsoleHost* open_host(Terminal& n) {
    ConsoleHost* h = n.screen.host.get();
    return h && h->is_open() ? h : nullptr;
}

ConsoleServer* server(Terminal& n) {
    ConsoleServer* s = n.screen.server.get();
    return s && s->is_open() ? s : nullptr;
}

// The last frame has to be drawn while the terminal is still open, so the flush comes first. The
// server was handed a pointer to a member of the host, so it is told to drop it when the host
// goes.
void close_host(Terminal& n) {
    if (!n.screen.host) return;
    console_flush(n);
    n.screen.host->close();
    n.screen.host.reset();
    if (ConsoleServer* srv = server(n)) srv->also_watch(nullptr);
}

// Keys from this program's terminal came from console 0.
void note_terminal_keys(LocalScreen& s) {
    while (s.key_from.size() < s.keys.size()) s.key_from.push_back(0);
    while (s.key_from.size() > s.keys.size()) s.key_from.pop_back();
}

// Takes in what the terminal and the attached consoles sent.
void take_console_input(Terminal& n) {
    // read_keys adds codes without a source, so note_terminal_keys must follow it before anything
    // else is queued. With 3 codes and 1 source, for example, two zeros are appended; a later key
    // from an attached console would otherwise stand beside the wrong source.
    LocalScreen& s = n.screen;
    if (ConsoleServer* srv = server(n)) srv->serve(s.keys, s.key_from);
    if (ConsoleHost* h = open_host(n)) {
        h->read_keys(s.keys);
        note_terminal_keys(s);
        // A terminal that went away while reading wakes nothing any more.
        if (!h->is_open())
            if (ConsoleServer* srv = server(n)) srv->also_watch(nullptr);
    }
}

}  // namespace

// Constructor and destructor are defined here because the header just forward-declares ConsoleHost
// and ConsoleServer, and unique_ptr needs the complete types to destroy them.
LocalScreen::LocalScreen() = default;
LocalScreen::~LocalScreen() = default;

// --- the console and its terminal ---

bool console_open(Terminal& n, std::string_view mode) {
    // Just "none" is told apart here; other modes try descriptors 0 and 1, and the result tells
    // whether both were terminals.
    if (lower(mode) == "none") {
        console_close(n);
        return false;
    }
    return console_open_on(n, 0, 1);
}

bool console_open(Terminal& n, const plat::HostConfig& host) {
    return console_open(n, host.get("console", "auto"));
}

// The old host is given up before the new one is tried, so a failed open leaves the screen
// headless. The new host keeps a pointer to n.screen.keys; LocalScreen declares the queue before
// the host, so the host is destroyed first.
bool console_open_on(Terminal& n, int in_fd, int out_fd) {
    close_host(n);
    auto host = std::make_unique<ConsoleHost>();
    if (!host->open(truecolor_terminal(), n.screen.keys, in_fd, out_fd)) return false;
    n.screen.host = std::move(host);
    if (ConsoleServer* srv = server(n)) srv->also_watch(n.screen.host->waitable());
    console_flush(n);
    return true;
}

// close_host returns early without a host, so the server gets its own flush here to send the last
// state before its socket closes.
void console_close(Terminal& n) {
    close_host(n);
    if (!n.screen.server) return;
    console_flush(n);
    n.screen.server->close();
    n.screen.server.reset();
}

bool console_headless(const Terminal& n) { return !n.screen.host || !n.screen.host->is_open(); }

bool console_listen(Terminal& n, const std::string& dir, std::string* why) {
    auto srv = std::make_unique<ConsoleServer>();
    if (!srv->open(dir, n.call.node_num, n.screen.keys, why)) return false;
    // console_open_on makes the same link, so the terminal and the server may be started in either
    // order.
    if (ConsoleHost* h = open_host(n)) srv->also_watch(h->waitable());
    if (n.screen.server) n.screen.server->close();
    n.screen.server = std::move(srv);
    return true;
}

bool console_watched(Terminal& n) {
    if (open_host(n)) return true;
    ConsoleServer* srv = server(n);
    return srv && srv->attached() > 0;
}

bool console_attached(Terminal& n, int id) {
    if (id == 0) return open_host(n) != nullptr;
    ConsoleServer* srv = server(n);
    return srv && srv->attached(id);
}

// Passing false lets the host hold the frame back until kFrameMs has passed. The character count
// restarts even when nothing was drawn.
void console_tick(Terminal& n) {
    if (ConsoleHost* h = open_host(n)) h->tick(n.screen, n.screen.cursor, false);
    if (ConsoleServer* srv = server(n)) srv->tick(n.screen, n.screen.cursor, false);
    n.screen.since_tick = 0;
}

void console_flush(Terminal& n) {
    if (ConsoleHost* h = open_host(n)) h->tick(n.screen, n.screen.cursor, true);
    if (ConsoleServer* srv = server(n)) srv->tick(n.screen, n.screen.cursor, true);
    n.screen.since_tick = 0;
}

// The nearer of the two deadlines counts, and -1 means nothing waits: -1 and 12 give 12, 20 and 12
// give 12, 20 and -1 give 20.
int64_t console_due_ms(Terminal& n) {
    int64_t due = -1;
    if (ConsoleHost* h = open_host(n)) due = h->due_ms(n.screen, n.screen.cursor);
    if (ConsoleServer* srv = server(n)) {
        const int64_t d = srv->due_ms(n.screen, n.screen.cursor);
        if (d >= 0 && (due < 0 || d < due)) due = d;
    }
    return due;
}

void console_suspend(Terminal& n) {
    if (ConsoleHost* h = open_host(n)) h->suspend(n.screen, n.screen.cursor);
}

// The host's resume marks its picture as unknown, so the flush after it draws the whole screen and
// not just what changed in between.
void console_resume(Terminal& n) {
    if (ConsoleHost* h = open_host(n)) {
        h->resume();
        console_flush(n);
    }
}

// This is a running count and not a flag, so each receiver can compare it with the count it last
// saw.
void console_bell(Terminal& n) { ++n.screen.bells; }

// --- the local keyboard ---

bool local_key_waiting(Terminal& n) {
    take_console_input(n);
    return !n.screen.keys.empty();
}

int local_get_key(Terminal& n) {
    if (!local_key_waiting(n)) return -1;
    LocalScreen& s = n.screen;
    // local_key_waiting evens out the queues just when a terminal is open, so it is done again
    // here: front() on an empty key_from would be undefined. Both queues are then popped together
    // to stay in step.
    note_terminal_keys(s);
    const int k = s.keys.front();
    s.keys.pop_front();
    s.key_console = s.key_from.front();
    s.key_from.pop_front();
    return k;
}

// The server's waitable comes first because also_watch has tied the terminal to it, so one object
// covers both.
plat::Waitable* console_waitable(Terminal& n) {
    if (ConsoleServer* srv = server(n)) return srv->waitable();
    ConsoleHost* h = open_host(n);
    return h ? h->waitable() : nullptr;
}

void push_local_key(Terminal& n, int code) {
    // Codes queued earlier without a source get theirs first, so that the 0 added below lands
    // beside the new code.
    note_terminal_keys(n.screen);
    n.screen.keys.push_back(code);
    n.screen.key_from.push_back(0);
}

// No terminal counts as on, as does any nonzero value from the decoder.
bool numlock_on(Terminal& n) {
    ConsoleHost* h = open_host(n);
    return !h || h->numlock() != 0;
}

// --- the local mouse ---

bool console_mouse_on(Terminal& n) {
    ConsoleHost* h = open_host(n);
    return h && h->enable_mouse();
}

bool console_click(Terminal& n, LocalClick& c) {
    ConsoleHost* h = open_host(n);
    if (!h) return false;
    // Looking for a click decodes whatever else was typed too; those keys go into the normal queue
    // for local_get_key.
    h->read_keys(n.screen.keys);
    note_terminal_keys(n.screen);
    return h->take_click(c);
}

// --- writing to the local screen ---

void local_putc(Terminal& n, int c) {
    LocalScreen& s = n.screen;
    s.mono_local = n.call.mono_local;
    // A clear done by the written text takes the status line into account here, as local_cls does
    // for a direct one.
    if (s.putc(static_cast<uint8_t>(c)) == Screen::fx_cleared) status_line(n);
    if (++s.since_tick >= kTickEvery) console_tick(n);
}

void local_print(Terminal& n, int col, int row, std::string_view text) { n.screen.print(col, row, text); }

void local_color(Terminal& n, int fg, int bg) {
    n.screen.mono_local = n.call.mono_local;
    n.screen.color(fg, bg);
}

void local_cls(Terminal& n) {
    n.screen.cls();
    status_line(n);
}

void cursor_on(Terminal& n) { n.screen.cursor = CursorShape::underline; }
void cursor_off(Terminal& n) { n.screen.cursor = CursorShape::off; }
void cursor_block(Terminal& n) { n.screen.cursor = CursorShape::block; }

void reset_ansi(Terminal& n) { n.screen.reset_ansi(); }

// A terminal is a colour screen on page 0, and no DESQview runs under it.
void detect_video(Terminal& n) {
    LocalScreen& s = n.screen;
    s.vid_seg = 0xB800;
    s.vid_page_off = 0;
    s.under_desqview = 0;
    s.screen_rows = Screen::kRows;
}

// The flag changes before local_cls, because the status_line call inside it reads local_video:
// with 0 it returns at once, with 1 it writes the row.
void toggle_video(Terminal& n) {
    if (n.call.local_video) {
        n.call.local_video = 0;
        cursor_off(n);
        local_cls(n);
    } else {
        n.call.local_video = 1;
        local_cls(n);
        cursor_on(n);
    }
}

// The line is cut at the row's end so that it never runs into the status line.
void show_error_line(Terminal& n, std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    line = line.substr(0, Screen::kCols);
    LocalScreen& s = n.screen;
    int col = s.cur_col, row = s.cur_row;
    local_color(n, kErrorColor, 0);
    s.print(1, kErrorRow, line);
    s.cur_col = col;
    s.cur_row = row;
    // The cursor is put back but the colour is not: what follows is written in 7 on 0.
    local_color(n, 7, 0);
}

}  // namespace qv
