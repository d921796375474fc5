// What the two forms of the chat share.  Private to node/users.
#pragma once
#include <cstdint>

namespace qv::plat {
class Stopwatch;
}

namespace qv {

struct Session;

// The next character the caller typed, -1 when none waits.
int chat_caller_char(Session& n);
// Blocks until either side types, the line has work, or `ms` pass.
void chat_idle(Session& n, int64_t ms);

// The split-screen chat of an ANSI caller, timed by `watch` (the chat time in
// the bar).  False when the caller was lost.
bool split_screen_chat(Session& n, const plat::Stopwatch& watch);

}  // namespace qv
