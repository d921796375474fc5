// Everything that changes the message base at a caller's request: a new
// message, a comment to the SysOp, replying, forwarding, deleting and
// undeleting, and switching a message between private and public.
#pragma once
#include "node/msgs/message_base.h"

namespace qv {

struct Node;

// Writes a message in the current area; `comment` for a comment to the
// board's SysOp.  The reply state set by `reply` is used and cleared.
void enter_message(Node& n, bool comment);
// Message menu command 4: a new message (not a reply).
void new_message(Node& n);
// Comment to SysOp (message menu command 2; main and files menus with the
// message base opened around it).
void comment_to_sysop(Node& n);

// Asks for the addressee and subject (new message) or the subject (reply).
bool address_message(Node& n);
// Whether `name` may be written to: 1 found (it then holds the spelling of
// the user file), 0 not a user of the system, -1 not a user of this
// sub-board.  Net and Echo areas take any name.
int check_addressee(Node& n, char (&name)[kToLen + 1]);
// Sets the private flag of the message being written.
void decide_private(Node& n);

// The actions at a message: R, F, D and *.
void reply(Node& n);
void forward(Node& n);
void delete_message(Node& n, bool from_prompt);
void toggle_private(Node& n);
bool load_quote_buffer(Node& n);

// R, D, F or * typed at a message: carried out when the caller may; false
// for any other key.
bool act_on_message(Node& n, int key);

}  // namespace qv
