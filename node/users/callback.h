// Call-back verification of a new user's phone number: the node hangs up,
// dials the number and asks for the new password on the returned call.
#pragma once

namespace qv {

struct Node;

// 1 when the caller proved the number, 0 otherwise.  Used only for modem calls.
int callback_verify(Node& n);

}  // namespace qv
