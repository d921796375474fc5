// What the SysOp key handlers share: the local screen's text and line input,
// and the handlers themselves, each returning what sysop_key returns.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

struct Session;

namespace sysop {

inline constexpr int kEnter = 13;
inline constexpr int kBackspace = 8;
inline constexpr int kEsc = 27;
inline constexpr int kColorWhite = 15;
inline constexpr int kColorLightRed = 12;

// Text on the local screen only (control characters and ANSI interpreted).
void local_text(Session& n, std::string_view s);
// The next local key, waiting for it while the line keeps moving; -1 when
// none can ever come (no terminal and nothing queued).
int wait_local_key(Session& n);
// A line of up to `max` characters typed at the local keyboard, echoed on the
// local screen only; Enter ends it.
std::string local_line(Session& n, size_t max);
// A caller is on (after test_cd): the keys of a call act only then.
bool caller_on(Session& n);

// The keys of a call (sysop_call_keys.cpp).
int show_caller_record(Session& n);   // F3
int add_time(Session& n);             // Alt-I
int subtract_time(Session& n);        // Alt-D
int change_security(Session& n);      // Alt-S
int force_off(Session& n);            // Alt-H
// The DOS shell (sysop_shell.cpp).
int dos_shell(Session& n);            // Alt-J

}  // namespace sysop

}  // namespace qv
