// The rights of a caller over the messages of the current area.
#include "formats/text.h"
#include "node/msgs/msg_access.h"

#include "formats/menu.h"
#include "node/msgs/msg_session.h"
#include "node/msgs/message_base.h"

namespace qv {

namespace {

// Answers questions about the caller's rights from his security level, the area's flags and the
// names in a message entry, and changes nothing in the session. Most answers depend on the area
// current at the time. may_delete judges n.msgs.entry, so the message in question must have been
// read into it first.
constexpr int kEnterCommand = 4;   // message menu: Enter a message
constexpr int kDeleteCommand = 3;  // message menu: Delete messages

uint16_t level(const MsgSession& n) { return n.call.user.security_level; }

bool meets_command(const MsgSession& n, int command) {
    return level(n) >= n.gates.message_menu[command];
}

}  // namespace

bool is_caller(const MsgSession& n, std::string_view name) {
    return same_text(name, slot_text(n.call.user.name));
}

bool is_party(const MsgSession& n, const MessageIndexEntry& e) {
    return is_caller(n, slot_text(e.to)) || is_caller(n, slot_text(e.from));
}

bool area_sysop(const MsgSession& n) { return level(n) >= current_area(n).sysop_security; }

bool message_visible(const MsgSession& n, const MessageIndexEntry& e) {
    // Deletion is tested before privacy, so even the writer or addressee does not see a deleted
    // message unless he is also the area's SysOp and asked for deleted ones.
    if (e.msg_flags & msg_deleted) return area_sysop(n) && n.msgs.show_deleted;
    return !(e.msg_flags & msg_private) || is_party(n, e) || area_sysop(n);
}

bool is_read_only(const MessageArea& a) { return a.area_flags & area_read_only; }
bool is_private_only(const MessageArea& a) { return a.area_flags & area_private_only; }
bool is_public_only(const MessageArea& a) { return a.area_flags & area_public_only; }
bool takes_any_name(const MessageArea& a) { return a.area_flags & (area_net | area_echo); }

bool may_post(const MsgSession& n) { return !is_read_only(current_area(n)) || area_sysop(n); }

bool may_reply(const MsgSession& n) {
    // Unlike may_post, this makes no exception for the area's SysOp: in a read-only area he can
    // post but not reply.
    return !is_read_only(current_area(n)) && meets_command(n, kEnterCommand);
}

bool meets_delete_security(const MsgSession& n) { return meets_command(n, kDeleteCommand); }

bool may_delete(const MsgSession& n) {
    return (is_party(n, n.msgs.entry) || area_sysop(n)) && meets_delete_security(n);
}

}  // namespace qv
