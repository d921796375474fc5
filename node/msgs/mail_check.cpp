// The mail check: the unread messages addressed to the caller in the areas
// whose new-mail bit is set, listed and marked for reading; and at log-on the
// notes of the sub-boards where mail waits for him.
#include <cstdio>
#include <string>
#include <vector>

#include "formats/board.h"
#include "formats/text.h"
#include "platform/record_io.h"
#include "formats/user.h"
#include "node/comm/terminal.h"
#include "node/comm/log.h"
#include "node/msgs/msg_session.h"
#include "node/msgs/message_base.h"
#include "node/msgs/msg_access.h"
#include "node/msgs/msg_input.h"
#include "node/msgs/msg_text.h"
#include "node/msgs/newscan.h"
#include "node/msgs/reading.h"
#include "node/users/userfile.h"
#include "platform/file.h"

namespace qv {

namespace {

constexpr int kColorBright = 15;
constexpr int kErrOpen = 4;
constexpr int64_t kNothingPauseMs = 1000;

// A message already received or deleted does not count as mail, even when its index entry still
// carries the caller's name.
bool mail_for_caller(const MsgSession& n, const MessageIndexEntry& e) {
    return !(e.msg_flags & (msg_deleted | msg_received)) && is_caller(n, slot_text(e.to));
}

// The number shown is mb.cur_msg + 1 and the title is that of the selected area, so both must be
// set before the call. The indent puts "Subj:" under the area title.
void announce(MsgSession& n, const MessageIndexEntry& e, const std::string& indent) {
    const MessageBase& mb = n.msgs;
    out_color_str(n, kColorBright,
                  fmt("\r\n%s - %s  # %u  From: %s\r\n%sSubj: %s\r\n",
                      std::string(slot_text(n.cfg.msgarea_term)).c_str(),
                      std::string(area_title(current_area(n))).c_str(), static_cast<unsigned>(mb.cur_msg + 1),
                      std::string(slot_text(e.from)).c_str(), indent.c_str(),
                      std::string(slot_text(e.subject)).c_str()));
    drain_output(n);
}

// The caller's mail in one area, from his highest message read on; true
// when some was found.  What does not fit the marked list is still told.
bool search_area(MsgSession& n, int area, const std::string& indent) {
    MessageBase& mb = n.msgs;
    bool found = false;
    // Messages count from 0 here and from 1 on the screen: a high_read of 5 starts at index 5,
    // announced as # 6. The area must already be selected, because msg_count and read_entry go by
    // the selection and not by `area`.
    for (int k = high_read(n, area); k < mb.msg_count && n.call.connected; ++k) {
        // A failed read ends this area's search, but mail found before it still counts.
        if (!read_entry(n, k)) break;
        if (!mail_for_caller(n, mb.entry)) continue;
        mb.cur_msg = k;
        // With the list full or unusable, `found` still becomes true, so the caller is asked about
        // reading even if nothing was marked.
        if (mb.marked_usable && mb.marked.size() < static_cast<size_t>(kMarkedMax))
            mb.marked.push_back({k, static_cast<uint16_t>(area), 0});
        announce(n, mb.entry, indent);
        found = true;
    }
    return found;
}

// ---- mail waiting in the sub-boards ------------------------------------------

// The caller's record in a sub-board's SUBUSER.DAT, found through its name
// hash index as find_user finds it; when the index does not match the file
// (another board's visitors rebuild it) the records are searched in turn.
bool read_sub_user(MsgSession& n, const std::string& dir, std::string_view name, SubUserRecord& out) {
    plat::File data;
    if (plat::open_file(data, n.paths.resolve(dir + "SUBUSER.DAT"), plat::Access::read,
                        plat::Share::deny_none) != plat::IoErr::ok)
        return false;
    const int64_t records = record_count(data, sizeof(SubUserRecord));
    if (records <= 0) return false;
    std::vector<int32_t> index;
    plat::File idx;
    // The index is used only when it has one hash for each user record and is read whole. With 200
    // records and 199 hashes it stays empty, and the loop below then reads every record.
    if (plat::open_file(idx, n.paths.resolve(dir + "SUBUSER.IDX"), plat::Access::read,
                        plat::Share::deny_none) == plat::IoErr::ok &&
        record_count(idx, sizeof(int32_t)) == records) {
        index.resize(static_cast<size_t>(records));
        if (read_bytes_at(idx, 0, index.data(), index.size() * sizeof(int32_t)) !=
            static_cast<long>(index.size() * sizeof(int32_t)))
            index.clear();
    }
    const int32_t hash = name_hash(name);
    for (int64_t i = 0; i < records; ++i) {
        // Hash i belongs to record i, so a different hash rules the record out without reading it.
        if (!index.empty() && index[static_cast<size_t>(i)] != hash) continue;
        SubUserRecord r{};
        if (read_bytes_at(data, i * static_cast<int64_t>(sizeof r), &r, sizeof r) != static_cast<long>(sizeof r))
            return false;
        // Different names can share a hash, so the name itself decides. `out` is written only on a
        // match.
        if (same_text(slot_text(r.name), name)) {
            out = r;
            return true;
        }
    }
    return false;
}

// One set bit in any byte is enough; which area it stands for does not matter here.
bool has_mail(const SubUserRecord& r) {
    for (uint8_t b : r.msg_state.mail_bits)
        if (b != 0) return true;
    return false;
}

// `dir` must end with its backslash, since the node's folder is appended directly: for node 2 it
// gives dir + "NODE2\SUBSYS.CFG". On failure `title` is left as it was.
bool read_board_title(MsgSession& n, const std::string& dir, std::string& title) {
    char name[32];
    std::snprintf(name, sizeof name, "NODE%d\\SUBSYS.CFG", n.call.node_num);
    const std::string dos = dir + name;
    plat::File f;
    BoardConfig bc{};
    if (plat::open_file(f, n.paths.resolve(dos), plat::Access::read, plat::Share::deny_none) !=
            plat::IoErr::ok ||
        !read_record_at(f, 0, bc)) {
        errlog(n, kErrOpen, dos);
        return false;
    }
    title = std::string(slot_text(bc.title));
    return true;
}

}  // namespace

// Needs an open message base, as mail_check provides, and leaves the area selected on entry
// selected again.
void find_mail(MsgSession& n) {
    MessageBase& mb = n.msgs;
    mb.marked.clear();
    const int remembered = mb.cur_area;
    // The 3 is the width of " - " in the announcement: a term of 4 characters gives an indent of
    // 7.
    const std::string indent(slot_text(n.cfg.msgarea_term).size() + 3, ' ');
    cls(n);
    out_color_str(n, n.call.prompt_color, "Searching, please wait.");
    drain_output(n);
    bool found = false;
    for (int j = 0; j < static_cast<int>(mb.areas.size()) && test_cd(n); ++j) {
        // An area above the caller's security level is skipped with its bit still set, so its mail
        // is not forgotten if his level rises later.
        if (n.call.user.security_level < mb.areas[j].min_security || !area_bit(mb.state.mail_bits, j))
            continue;
        // The bit goes before the area is selected, so an area that turns out empty is not
        // searched again until its bit is set anew.
        set_area_bit(mb.state.mail_bits, j, false);
        if (!select_area(n, j) || mb.msg_count == 0) continue;
        if (search_area(n, j, indent)) found = true;
    }
    // This comes before the connection test so that the old area is restored even when the caller
    // has gone.
    if (mb.cur_area != remembered) select_area(n, remembered);
    if (!n.call.connected) return;
    if (found) {
        out_color_str(n, n.call.prompt_color, "\r\nRead messages now");
        if (ask_yes(n, n.call.prompt_color) == 'Y') read_marked(n);
        return;
    }
    out_color_str(n, kColorError,
                  n.call.on_main_board ? "\r\nNo new messages addressed to you on the Main Board."
                                       : "\r\nNo new messages addressed to you.");
    wait_ms(n, kNothingPauseMs);
}

// The base stays open through the reading that find_mail may start, and is closed however
// find_mail returns. If it cannot be opened, nothing is shown here.
void mail_check(MsgSession& n) {
    if (!open_message_base(n)) return;
    find_mail(n);
    close_message_base(n);
}

void mail_waiting(MsgSession& n, std::span<const SubBoardRecord> boards) {
    if (boards.empty()) return;
    out_str(n, "\r\n");
    const std::string name(slot_text(n.call.user.name));
    bool shown = false;
    for (const SubBoardRecord& sb : boards) {
        if (!test_cd(n)) return;
        // The level is tested first, so no file of a board closed to the caller is opened.
        if (n.call.user.security_level < sb.min_security) continue;
        const std::string dir(slot_text(sb.startup_path));
        SubUserRecord r{};
        // A caller with no record in that board, or with no mail bit set, gets no note. The bits
        // are only read here, never cleared.
        if (!read_sub_user(n, dir, name, r) || !has_mail(r)) continue;
        std::string title;
        if (!read_board_title(n, dir, title)) continue;
        out_color_str(n, kColorBright,
                      fmt("\r\nYou have mail waiting in the %s %s", title.c_str(),
                          std::string(slot_text(n.cfg.subboard_term)).c_str()));
        shown = true;
    }
    // The key is asked for only when a note was shown, to give time to read it.
    if (shown) any_key(n);
}

}  // namespace qv
