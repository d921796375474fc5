// The caller's way into a sub-board once it is current, and the record the
// sub-board keeps of him: SUBUSER.DAT in its directory, found by name through
// SUBUSER.IDX like the Main board's user file, created at the first visit.
#include <cstring>
#include <string>

#include "platform/record_io.h"
#include "node/boards/bulletins.h"
#include "node/boards/sub_internal.h"
#include "node/boards/subs.h"
#include "node/comm/display.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/comm/log.h"
#include "node/boards/board_session.h"
#include "node/users/userfile.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "node/msgs/newscan.h"

namespace qv {


namespace {

constexpr int kEventText = 21;
constexpr int kColorBright = 15;
constexpr int64_t kOpenWindowMs = 10000;

std::string board_file(const BoardSession& n, std::string_view name) {
    return std::string(slot_text(n.board().startup_path)).append(name);
}

std::string board_script(const BoardSession& n, std::string_view name) {
    return std::string(slot_text(n.board().scripts_path)).append(name);
}

// The caller's record at `offset` of SUBUSER.DAT.
bool read_sub_user(BoardSession& n, long offset) {
    plat::File f;
    SubUserRecord rec{};
    if (plat::open_file(f, n.paths.resolve(board_file(n, "SUBUSER.DAT")), plat::Access::read,
                        plat::Share::deny_none) != plat::IoErr::ok ||
        read_bytes_at(f, offset, &rec, sizeof rec) != static_cast<long>(sizeof rec))
        return false;
    n.call.sub_user = rec;
    std::memcpy(n.call.sub_mail_seen, rec.msg_state.mail_bits, sizeof n.call.sub_mail_seen);
    return true;
}

// A first visit: the record is made from the caller's own and appended, and
// the index rebuilt with it.  False when the caller has a record after all
// (another node made it meanwhile), which is then read instead.
bool create_sub_user(BoardSession& n) {
    SubUserRecord& s = n.call.sub_user;
    s = SubUserRecord{};
    std::memset(n.call.sub_mail_seen, 0, sizeof n.call.sub_mail_seen);
    out_color_str(n, kColorBright, "\r\nCreating User Record");
    set_slot(s.name, slot_text(n.call.user.name));
    set_slot(s.city_state, slot_text(n.call.user.city_state));
    s.first_call_time = s.last_call_time = plat::clock().now();
    const int stored = append_sub_user(n);
    if (stored == 1) n.subs.config.users = add_sat16(n.subs.config.users, 1);
    if (stored != -1) return true;
    s = SubUserRecord{};
    const long offset = find_user(n, slot_text(n.call.user.name));
    if (offset >= 0) (void)read_sub_user(n, offset);
    return false;
}

// The caller's record: read when the sub-board knows him, made otherwise.
// SUBUSER.DAT is created when missing; a file held by another node for ten
// seconds leaves the caller without a record for this visit (-1).  1 for a
// first visit, 0 for a known caller.
int find_or_create_sub_user(BoardSession& n) {
    const long offset = find_user(n, slot_text(n.call.user.name));
    const std::string path = n.paths.resolve(board_file(n, "SUBUSER.DAT"));
    plat::File f;
    if (path.empty() || plat::open_file_retry(f, path, plat::Access::read_write, plat::Share::deny_none,
                                              plat::Create::if_missing, kOpenWindowMs) != plat::IoErr::ok)
        return -1;
    const bool known = f.size() > 0 && offset >= 0;
    // The append takes the file deny-write, which this handle would refuse.
    f.close();
    if (known && read_sub_user(n, offset)) return 0;
    return create_sub_user(n) ? 1 : 0;
}

// What a caller entering the sub-board sees: its welcome screens, its
// login.osl and the offer of the new bulletins and mail.
void greet(BoardSession& n) {
    show_welcome(n);
    if (!test_cd(n)) return;
    (void)run_node_script(n, board_script(n, "login.osl"));
    if (!test_cd(n)) return;
    cls(n);
    const int color = n.board().colors[color_output];
    out_color_str(n, color, "Check for new mail and bulletins");
    if (ask_yes(n, color) != 'Y') return;
    new_bulletins(n);
    mail_check(n);
}

}  // namespace

void sub_board_entry(BoardSession& n, bool reload) {
    n.call.sub_user = SubUserRecord{};
    syslog(n, kEventText, "Entered " + std::string(slot_text(n.subs.config.title)) + " sub-board.");
    const int visit = find_or_create_sub_user(n);
    if (visit < 0 || reload || !test_cd(n)) return;
    if (visit == 1) (void)run_node_script(n, board_script(n, "newuser.osl"));
    if (!test_cd(n)) return;
    greet(n);
}

// A caller without a record for this visit (the file was busy at entry) has
// nothing written back.
void store_sub_user(BoardSession& n) {
    SubUserRecord& s = n.call.sub_user;
    s.last_call_time = plat::clock().now();
    s.calls = add_sat16(s.calls, 1);
    if (s.name[0] != '\0') (void)save_sub_user(n);
    syslog(n, kEventText, "Exited sub-board");
}

}  // namespace qv
