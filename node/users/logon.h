// Logon: the fast SysOp logon at the local keyboard, the LOGIN screen and the
// node's login message, the system password, the name prompt (with a password
// typed on the name line), the user's password, and the enrolment of new users.
#pragma once

namespace qv {

struct Session;

// Identifies the caller: 1 when an old user, the SysOp or a newly stored user
// is logged on (n.call.user holds the record), 0 when not (the call cycle then
// hangs up).
int logon(Session& n);

// Enrols the caller as a new user; 1 when the new record was stored.
// `user_file_existed` is false for the first caller of a new system, whose
// name needs no check against the (new, empty) user file.
int new_user(Session& n, bool user_file_existed = true);

// The ANSI terminal type question (ANSITYPE screen): type 1 plain ANSI, types
// 2 and 3 enhanced ANSI.
void ask_ansi_type(Session& n);

}  // namespace qv
