// Small input and output steps shared by the logon and the enrolment.
// Private to node/users.
#pragma once

namespace qv {

struct Session;

// Reads a line of at most `max` characters (into `buf`, which holds max + 1)
// with every character echoed as "*".
void read_password(Session& n, char* buf, int max);

// Waits until what was sent has left, or the caller is lost.
void wait_output(Session& n);

// The caller's answer to a "(Enter)=yes?" question read with get_key: Y (either
// case) or Enter, and when `none_is_yes` also no key at all.
bool key_says_yes(int key, bool none_is_yes);

}  // namespace qv
