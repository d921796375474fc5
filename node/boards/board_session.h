// BoardSession: the call as the board layer sees it: the message and file
// sessions below it, the menus of the current board and the sub-boards.
#pragma once

#include "node/boards/menus.h"
#include "node/boards/subs.h"
#include "node/files/file_session.h"
#include "node/msgs/msg_session.h"

namespace qv {

struct BoardSession : MsgSession, FileSession {
    MenuState menus;  // MENUS.DAT of the current board and the active menu
    SubBoards subs;   // SUBS.DAT and the saved Main board settings
};

}  // namespace qv
