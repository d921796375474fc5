// The wait of the call cycle between calls: the wandering box on the local
// screen, screen blanking, maintenance events, the SysOp's keys and the
// "SysOp on next" offer, until a ring or the SysOp ends it.
#pragma once

namespace qv {

struct Node;

// Waits until `ring` is set (the modem's ring, F8, a local logon), then
// pauses answer_delay_ms, shows the cursor and empties the receive buffer.
// Blocks in the driver's wait between the moments it has work: a box move,
// the box clock's next second, the blanking, the next event, a frame of the
// local screen; a ring, caller data or a local key wakes it.
void wait_for_call(Node& n);

}  // namespace qv
