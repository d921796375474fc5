// Saving a message: its text is appended to MSGTEXT.DAT, then, with the
// area's index held deny-write, a reply is linked at the end of its thread
// and the new entry appended at the index's record boundary; the addressee's
// new-mail bit is set in his record.
#include <cstdio>
#include <string>

#include "formats/text.h"
#include "platform/record_io.h"
#include "formats/user.h"
#include "node/comm/terminal.h"
#include "node/comm/log.h"
#include "node/msgs/msg_session.h"
#include "node/msgs/message_base.h"
#include "node/msgs/message_files.h"
#include "node/msgs/msg_access.h"
#include "node/msgs/msg_text.h"
#include "node/users/userfile.h"
#include "platform/clock.h"

namespace qv {

namespace {

constexpr int kErrFree = 3;
constexpr int kErrOpen = 4;
constexpr int kErrWrite = 5;
constexpr int kEventEntered = 14;  // " Message entered : "

// The lines to store: trailing lines that begin with CR (empty lines of the
// editors) are dropped; the first line always stays.
int lines_to_store(const Draft& d) {
    int count = d.line_count;
    while (count > 1 && d.lines[count - 1].text[0] == '\r') --count;
    return count;
}

std::string text_bytes(const Draft& d, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += slot_text(d.lines[i].text);
    return s;
}

// The caller is told that his message was not saved (ERROR.LOG has why).
constexpr std::string_view kNotSaved = "\r\nSorry, the system cannot save your message now.\r\n";

// Appends the text at the end of MSGTEXT.DAT; its offset, or -1.
int64_t append_text(MsgSession& n, const std::string& bytes) {
    plat::File f;
    if (open_for_update(n, f, text_dos_path(n), true) != plat::IoErr::ok) return -1;
    const int64_t end = f.seek_end();
    // Offsets are stored in 32 bits.
    if (end < 0 || end + static_cast<int64_t>(bytes.size()) > INT32_MAX) {
        errlog(n, kErrWrite, " MSGTEXT.DAT");
        return -1;
    }
    if (!write_locked(f, end, bytes.data(), bytes.size())) return -1;
    return end;
}

bool write_entry(plat::File& f, int64_t k, const MessageIndexEntry& e) {
    return write_locked(f, k * kEntrySize, &e, sizeof e);
}

// The last message of the thread of message `answered` in the open index
// whose next message will be `new_num`, or -1 when no link can be made.  A
// link is followed only when its target's thread_prev points back at the
// message it came from: a link left by a node that died between its two
// writes leads to a message of another thread, and the thread ends before it.
// Links that lead outside the file or round in a circle give up.
int thread_end(plat::File& f, int answered, int new_num) {
    if (answered < 0 || answered >= new_num) return -1;
    MessageIndexEntry e{};
    if (!read_entry_at(f, answered, e)) return -1;
    int last = answered;
    for (int steps = 0; e.thread_next != 0 && last != new_num - 1; ++steps) {
        const int next = e.thread_next;
        MessageIndexEntry t{};
        if (next >= new_num || steps > new_num || !read_entry_at(f, next, t)) return -1;
        if (t.thread_prev != last) break;
        last = next;
        e = t;
    }
    return last;
}

// Writes `new_num` as the thread_next of entry `last`, read again first so
// that nothing else of it changes.
bool link_after(plat::File& f, int last, int new_num) {
    MessageIndexEntry e{};
    if (!read_entry_at(f, last, e)) return false;
    e.thread_next = static_cast<uint16_t>(new_num);
    return write_entry(f, last, e);
}

// Appends the new entry to the current area's index; a reply is linked to
// the end of its thread under the same deny-write, so no other node's
// message comes between the number counted and the entry written.  The entry
// goes first and the link after it: a node that dies between the two leaves
// a reply without its forward link, never a link to a number that the next
// message, of any thread, would take.  The new message's number, or -1
// (logged).
int append_entry(MsgSession& n, MessageIndexEntry& e, int answered) {
    const std::string dos = index_dos_path(n, n.msgs.cur_area);
    plat::File f;
    if (open_for_update(n, f, dos, true) != plat::IoErr::ok) {
        errlog(n, kErrOpen, dos);
        return -1;
    }
    const int64_t whole = record_count(f, sizeof(MessageIndexEntry));
    if (whole < 0) {
        errlog(n, kErrWrite, dos);
        return -1;
    }
    if (whole >= kMaxMessages) {
        log_area_full(n);
        return -1;
    }
    const int new_num = static_cast<int>(whole);
    const int last = answered >= 0 ? thread_end(f, answered, new_num) : -1;
    if (answered >= 0 && last < 0) errlog(n, kErrFree, "Saving thread pointers.");
    if (last >= 0) e.thread_prev = static_cast<uint16_t>(last);
    if (!write_entry(f, new_num, e)) {
        (void)f.truncate(whole * kEntrySize);  // no torn entry is left behind
        errlog(n, kErrWrite, dos);
        return -1;
    }
    if (last >= 0 && !link_after(f, last, new_num)) errlog(n, kErrFree, "Saving thread pointers.");
    return new_num;
}

// The area and the text file are opened again and the caller is where he was.
void reopen(MsgSession& n, int msg) {
    select_area(n, n.msgs.cur_area);
    open_text(n);
    n.msgs.cur_msg = msg;
}

void count_post(MsgSession& n) {
    if (!n.call.on_main_board) n.call.sub_user.posts = add_sat16(n.call.sub_user.posts, 1);
    n.call.user.posts = add_sat16(n.call.user.posts, 1);
}

// The caller hears why nothing was saved; the area and the text file are
// opened again and he is where he was.
bool not_saved(MsgSession& n, int msg, std::string_view why) {
    reopen(n, msg);
    error_text(n, why);
    drain_output(n);
    return false;
}

}  // namespace

bool area_full(MsgSession& n) {
    const int64_t size = plat::file_size(n.paths.resolve(index_dos_path(n, n.msgs.cur_area)));
    return size >= 0 && size / kEntrySize >= kMaxMessages;
}

void log_area_full(MsgSession& n) {
    errlog(n, kErrFree, "Message area full: " + std::string(area_title(current_area(n))));
}

bool save_message(MsgSession& n) {
    MessageBase& mb = n.msgs;
    Draft& d = mb.draft;
    const int saved_msg = mb.cur_msg;
    // An area that filled up while the caller wrote takes no more text: none
    // is appended that no entry would point at.
    if (area_full(n)) {
        log_area_full(n);
        error_text(n, kAreaFullText);
        drain_output(n);
        return false;
    }
    MessageIndexEntry e{};
    cls(n);
    char text[64];
    std::snprintf(text, sizeof text, "\r\nSaving message #%u. Please wait.\r\n",
                  static_cast<unsigned>(mb.msg_count + 1));
    out_color_str(n, n.call.prompt_color, text);
    drain_output(n);
    mb.index.close();
    mb.text.close();

    const int count = lines_to_store(d);
    const int64_t offset = append_text(n, text_bytes(d, count));
    if (offset < 0) {
        errlog(n, kErrFree, "Saving message text.");
        return not_saved(n, saved_msg, kNotSaved);
    }
    set_slot(e.to, slot_text(d.to));
    set_slot(e.from, slot_text(n.call.user.name));
    set_slot(e.subject, slot_text(d.subject));
    const bool threaded = d.reply && !d.forward;
    if (d.reply) e.reply_to = static_cast<uint16_t>(saved_msg);
    e.msg_flags = d.is_private ? msg_private : 0;
    e.written = plat::clock().now();
    e.text_offset = static_cast<int32_t>(offset);
    e.line_count = static_cast<uint16_t>(count);
    const int new_num = append_entry(n, e, threaded ? saved_msg : -1);
    if (new_num < 0) return not_saved(n, saved_msg, kNotSaved);
    reopen(n, saved_msg);
    // Only a message saved counts as a post.
    count_post(n);

    if (!same_text(slot_text(e.to), "ALL")) set_new_mail(n, slot_text(e.to), mb.cur_area);
    d.reply = false;
    std::snprintf(text, sizeof text, "#%u in ", static_cast<unsigned>(new_num + 1));
    syslog(n, kEventEntered, std::string(text) + std::string(area_title(current_area(n))));
    return true;
}

// The bit is set under the record's lock in the record as it is on disk at
// that moment, so that nothing else another node wrote into it is lost.
void set_new_mail(MsgSession& n, std::string_view name, int area) {
    if (area < 0 || area >= kStateAreas) return;
    const long offset = find_user(n, name);
    if (offset < 0) return;
    const bool main = n.call.on_main_board != 0;
    const std::string dos = main ? n.common_dir() + "USERINFO.DAT"
                                 : std::string(slot_text(n.board().startup_path)) + "SUBUSER.DAT";
    const int64_t rec_size = main ? sizeof(UserRecord) : sizeof(SubUserRecord);
    const int64_t bits_at = (main ? offsetof(UserRecord, msg_state) : offsetof(SubUserRecord, msg_state)) +
                            offsetof(MessageState, mail_bits) + area / 8;
    const int64_t name_at = main ? offsetof(UserRecord, name) : offsetof(SubUserRecord, name);
    plat::File f;
    if (plat::open_file_retry(f, n.paths.resolve(dos), plat::Access::read_write, plat::Share::deny_none) !=
        plat::IoErr::ok)
        return;
    const int locked = lock_region(f, offset, rec_size);
    char rec_name[sizeof(UserRecord::name)] = {};
    uint8_t bits = 0;
    if (read_bytes_at(f, offset + name_at, rec_name, sizeof rec_name) == static_cast<long>(sizeof rec_name) &&
        same_text(slot_text(rec_name), name) && read_bytes_at(f, offset + bits_at, &bits, 1) == 1) {
        bits = static_cast<uint8_t>(bits | (1u << (area % 8)));
        if (write_bytes_at(f, offset + bits_at, &bits, 1) != plat::IoErr::ok) errlog(n, kErrWrite, dos);
    }
    if (locked) unlock_region(f, offset, rec_size);
    // The caller's own record is written from memory at the end of the call.
    if (same_text(name, slot_text(n.call.user.name))) set_area_bit(n.msgs.state.mail_bits, area, true);
}

}  // namespace qv
