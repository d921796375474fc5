// The refusals and the board's colors of the message dialogues.
#include "node/msgs/msg_text.h"

#include "node/comm/terminal.h"
#include "node/msgs/msg_session.h"

namespace qv {

void error_text(MsgSession& n, std::string_view text) { out_color_str(n, kColorError, text); }

int board_color(const MsgSession& n, BoardColor c) { return n.board().colors[c]; }

}  // namespace qv
