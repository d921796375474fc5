// The caller's keys: what the caller's terminal sends, read from the receive
// ring through a key decoder with the line's profile (node/comm/keys.h).
// Today's terminals end lines with LF or CR LF, send DEL for Backspace and
// ESC sequences for their cursor, editing and function keys, and report the
// mouse as xterm does; the input routines get one key for each, never the
// bytes of a sequence as text.  Bytes are taken from the ring one key at a
// time, so what follows a key stays in the ring for whoever reads next.
#pragma once
#include <cstdint>
#include <deque>

#include "node/comm/keys.h"

namespace qv {

struct Terminal;

struct CallerKeys {
    KeyDecoder decoder{KeyDecoder::Source::line};
    std::deque<int> keys;         // keys decoded and not yet read
    LocalClick click{};           // the xterm click waiting to be read as a report
    bool click_waiting = false;
    int64_t held_since_ms = -1;   // when the decoder began to hold a sequence's start
};

// How long the start of a sequence (a lone ESC) waits for the rest: a key
// pressed on the far side of a network may arrive in pieces.
inline constexpr int64_t kSequenceWaitMs = 250;

// The next key the caller typed, without waiting: a CP437 byte, an extended
// key (scan code << 8, node/comm/keys.h), or kKeyMouse for a click of the
// xterm mouse protocol (in mouse mode only; read it with read_mouse_report).
// -1 when no key is complete.
int caller_key(Terminal& n);
// A key, or bytes that may make one, wait.
bool caller_input_waiting(Terminal& n);
// Milliseconds until the bytes held as the start of a sequence count as
// typed (caller_key then gives what they are); -1 when none are held.
int64_t caller_key_due_ms(Terminal& n);
// Forgets what was decoded and not read (the receive ring was emptied).
void forget_caller_keys(Terminal& n);
// The xterm click that caller_key announced with kKeyMouse; false when none.
bool take_caller_click(Terminal& n, LocalClick& c);

}  // namespace qv
