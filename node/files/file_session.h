// FileSession: the call as the file layer sees it: the session below and the
// board's file areas while the files menu runs.
#pragma once
#include <string>

#include "formats/menu.h"

#include "node/files/file_state.h"
#include "node/users/session.h"

namespace qv {

struct FileSession : virtual Session {
    FileAreas   files;        // the board's file areas while the files menu runs
    std::string scanner_cmd;  // the virus scanner of SYSTEM.CFG (kept across boards)
    // The security of the files menu's View command (13), which the listing
    // gates its own View key with; the menu loader sets it.
    uint16_t    view_security = kUnusedSecurity;
};

}  // namespace qv
