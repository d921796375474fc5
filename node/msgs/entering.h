// Everything that changes the message base at a caller's request: a new
// message, a comment to the SysOp, replying, forwarding, deleting and
// undeleting, and switching a message between private and public.
#pragma once
#include "node/msgs/message_base.h"

namespace qv {

struct MsgSession;

// Writes a message in the current area; `comment` for a comment to the
// board's SysOp.  The reply state set by `reply` is used and cleared.
void enter_message(MsgSession& n, bool comment);
// Message menu command 4: a new message (not a reply).
void new_message(MsgSession& n);
// Comment to SysOp (message menu command 2; main and files menus with the
// message base opened around it).
void comment_to_sysop(MsgSession& n);

// Asks for the addressee and subject (new message) or the subject (reply).
bool address_message(MsgSession& n);
// Whether `name` may be written to: 1 found (it then holds the spelling of
// the user file), 0 not a user of the system, -1 not a user of this
// sub-board.  Net and Echo areas take any name.
int check_addressee(MsgSession& n, char (&name)[kToLen + 1]);
// Sets the private flag of the message being written.
void decide_private(MsgSession& n);

// The actions at a message: R, F, D and *.
void reply(MsgSession& n);
void forward(MsgSession& n);
void delete_message(MsgSession& n, bool from_prompt);
void toggle_private(MsgSession& n);
bool load_quote_buffer(MsgSession& n);

// R, D, F or * typed at a message: carried out when the caller may; false
// for any other key.
bool act_on_message(MsgSession& n, int key);

}  // namespace qv
