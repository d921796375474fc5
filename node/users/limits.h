// Security levels and time limits of a call.  The seconds stopwatch of the
// 10- and 300-second retry windows is plat::Stopwatch (platform/clock.h).
#pragma once
#include <string>
#include <string_view>

#include "formats/common.h"

namespace qv {

struct Session;

// Works out the time and downloads of this call at logon; may hang up.
void setup_limits(Session& n);
// The time check of every input wait: warnings, status line, the end of time.
void check_time(Session& n);
// Kind 0 takes `secs` off the call, kind 1 adds them (and warns again), kind 2
// grants the upload credit for an upload that took `secs`.
void adjust_time(Session& n, int kind, long secs);
// Kind 1 paging, 2 downloads, 3 doors: 1 inside the board's hours, otherwise
// the refusal is shown and 0 returned.
int hours_ok(Session& n, int kind);
// The countdown after a download; logs the caller off unless a key stops it.
void auto_logoff(Session& n);
// Sets a file's date and time to now; 1 on success.
int touch_file(Session& n, std::string_view dos_path);

}  // namespace qv
