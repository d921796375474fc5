// The caller's configuration menu: password, default transfer protocol,
// message editor, graphics mode, hot keys, remote mouse, page prompts,
// screen length and the caller's statistics.  Changes go into the caller's
// record at once; the record is stored at the end of the call.
#pragma once

namespace qv {

struct Node;

// The menu, until the caller quits or is lost.
void user_config(Node& n);

}  // namespace qv
