// The caller's configuration menu: password, default transfer protocol,
// message editor, graphics mode, hot keys, remote mouse, page prompts,
// screen length and the caller's statistics.  Changes go into the caller's
// record at once; the record is stored at the end of the call.
#pragma once

namespace qv {

struct Session;

// The menu, until the caller quits or is lost.
void user_config(Session& n);

// The graphics mode question (also the main menu's command): ANSI with
// color, ANSI without color or MONO; MONO turns the full-screen editor and
// the mouse off.
void setgraph(Session& n);

}  // namespace qv
