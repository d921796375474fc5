// MsgSession: the call as the message layer sees it: the session below and
// the current board's message base while it is open.
#pragma once
#include <cstdint>

#include "formats/menu.h"
#include "node/msgs/message_state.h"
#include "node/users/session.h"

namespace qv {

// The securities of the menu commands the message routines gate their
// choices with; the menu loader sets them from MENUS.DAT.
struct MsgGates {
    uint16_t message_menu[kMenuSlots] = {};        // the message menu's key_security
    uint16_t user_list_security = kUnusedSecurity;  // main menu command 4
};

struct MsgSession : virtual Session {
    MessageBase msgs;   // the current board's message base while it is open
    MsgGates    gates;
};

}  // namespace qv
