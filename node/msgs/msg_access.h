// Who may see which message and who may answer, delete, forward or post.
#pragma once
#include <string_view>

#include "formats/message.h"

namespace qv {

struct MsgSession;

// Names are compared ignoring the case of ASCII letters.
bool is_caller(const MsgSession& n, std::string_view name);
// The caller wrote or is addressed by the message.
bool is_party(const MsgSession& n, const MessageIndexEntry& e);
// The caller has the current area's sysop_security.
bool area_sysop(const MsgSession& n);
// The message may be shown to the caller in the current reading.
bool message_visible(const MsgSession& n, const MessageIndexEntry& e);

bool is_read_only(const MessageArea& a);
bool is_private_only(const MessageArea& a);
bool is_public_only(const MessageArea& a);
bool takes_any_name(const MessageArea& a);  // Net and Echo areas take any addressee

// The caller may post in the current area (not read-only, or its SysOp).
bool may_post(const MsgSession& n);
// Reply: the message menu's Enter-a-message security in an area that is not
// read-only.
bool may_reply(const MsgSession& n);
// Delete and forward of the current message: the message menu's
// Delete-messages security, and the caller wrote or is addressed by it or is
// the area's SysOp.
bool may_delete(const MsgSession& n);
bool meets_delete_security(const MsgSession& n);

}  // namespace qv
