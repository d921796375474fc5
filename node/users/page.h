// The page bell: a caller's page of the SysOp, and the waiting screen's offer
// of the local logon to a SysOp who asked for it with F2.
#pragma once

namespace qv {

struct Session;

// Rings the bell at the local console for the board's page_bell_secs.  1 when
// the SysOp answers (any local key but ESC), 0 when nobody answers or the
// SysOp refuses with ESC, -1 when the caller aborts by typing or is lost, or
// the call is local.  With sysop_next = 2 it is the waiting screen's offer:
// nothing is sent to the line and only the SysOp's keys count.
int page_sysop(Session& n);

}  // namespace qv
