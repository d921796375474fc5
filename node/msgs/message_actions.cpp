// The actions at a message: reply (with the quote buffer of the full-screen
// editor), forward a copy to another user, delete or undelete, and switch
// between private and public.
#include <cstdio>
#include <new>
#include <string>

#include "formats/text.h"
#include "node/comm/terminal.h"
#include "node/comm/log.h"
#include "node/msgs/msg_session.h"
#include "node/msgs/entering.h"
#include "node/msgs/message_base.h"
#include "node/msgs/msg_access.h"
#include "node/msgs/msg_input.h"
#include "node/msgs/msg_text.h"
#include "node/msgs/reading.h"

namespace qv {

namespace {

constexpr int kEventDeleted = 15;  // " Message deleted : "
// Seven digits at most keep the typed number well inside a long, so only the range check in
// delete_from_menu is needed.
constexpr int kNumberDigits = 7;
constexpr int kNoteLen = 79;
constexpr int kNoteLineMax = kNoteLen + 2;  // a note line with its CR LF
constexpr int kFooterLines = 3;  // the separator and the two note lines of a forward
constexpr int kQuoteWidth = 80;
constexpr int64_t kPauseMs = 1000;
constexpr int64_t kAuthorizationPauseMs = 100;

// Both helpers return an owned std::string because slot_text gives a view, and the `%s` of fmt
// needs a terminated string from c_str().
std::string caller_name(const MsgSession& n) { return std::string(slot_text(n.call.user.name)); }
std::string title(const MsgSession& n) { return std::string(area_title(current_area(n))); }

// Adds a line to the text buffer, ending in CR LF and cut to `max` bytes
// with it; nothing when the buffer is full.
void add_line(Draft& d, std::string_view text, size_t max = kMaxTextLine) {
    // Lines past the end are dropped silently, so callers that need room at the end must keep it
    // free themselves, as build_forward does.
    if (d.line_count >= static_cast<int>(d.lines.size())) return;
    std::string line(text);
    // A CR LF already there is taken off before the cut and put back after it, so a long line
    // still ends properly. With `max` 81, a text of 85 characters is cut to 79 and stored as 81
    // bytes.
    const bool ends = line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0;
    if (ends) line.resize(line.size() - 2);
    if (line.size() > max - 2) line.resize(max - 2);
    set_slot(d.lines[d.line_count++].text, line + "\r\n");
}

// The copy's lines: a heading with the original's header lines, its text
// (as much as leaves room for the separator and a note) and the separator.
void build_forward(MsgSession& n, const MessageIndexEntry& e, int number) {
    Draft& d = n.msgs.draft;
    char date[64];
    date_line(date, sizeof date, e.written);
    add_line(d, fmt("This message forwarded by %s.\r\n", caller_name(n).c_str()));
    add_line(d, " \r\n");
    add_line(d, fmt("original...Message #%u of %u  \"%s\" \r\n", static_cast<unsigned>(number + 1),
                    static_cast<unsigned>(n.msgs.msg_count), title(n).c_str()));
    add_line(d, fmt("original...%s\r\n", date));
    add_line(d, fmt("original...From: %s\r\n", std::string(slot_text(e.from)).c_str()));
    add_line(d, fmt("original...To  : %s\r\n", std::string(slot_text(e.to)).c_str()));
    add_line(d, fmt("original...Subj: %s\r\n", std::string(slot_text(e.subject)).c_str()));
    add_line(d, "\r\n");
    const int room = static_cast<int>(d.lines.size()) - kFooterLines;
    // When the text cannot be reached, the copy still goes out with its heading and separator.
    if (seek_text(n, e.text_offset)) {
        char line[kStoredLineMax + 1];
        for (int i = 0; i < e.line_count && d.line_count < room; ++i) {
            if (read_text_line(n, line) == 0) break;
            // The stored line brings its own line end, so it skips add_line; the loop's test
            // against `room` guards the buffer instead.
            set_slot(d.lines[d.line_count++].text, line);
        }
    }
    add_line(d, " \r\n");
}

// Runs after build_forward, which left two lines free for it. The note is stored even if the
// caller hangs up while typing; forward checks the connection before saving.
void attach_note(MsgSession& n) {
    Draft& d = n.msgs.draft;
    out_color_str(n, n.call.prompt_color, "\r\nAttach a note to this message");
    if (ask_yes(n, n.call.prompt_color) != 'Y') return;
    add_line(d, fmt("Note attached when forwarded by %s :\r\n", caller_name(n).c_str()));
    out_color_str(n, n.call.prompt_color, "\r\nEnter note, 80 chars max.\r\n:");
    char note[kNoteLen + 1];
    get_line_color(n, n.call.input_color, note, kNoteLen);
    // The limit of 81 bytes lets a full note of 79 characters through uncut.
    add_line(d, std::string(note) + "\r\n", kNoteLineMax);
}

// Expects `mb.entry` to be the entry of message `mb.cur_msg`: update_entry reads that message
// afresh from the file and puts only the flags of `mb.entry` into it.
void mark_deleted(MsgSession& n, bool log) {
    MessageBase& mb = n.msgs;
    mb.entry.msg_flags |= msg_deleted;
    error_text(n, fmt("\r\nMsg# %u deleted.", static_cast<unsigned>(mb.cur_msg + 1)));
    update_entry(n);
    if (log) syslog(n, kEventDeleted, fmt("#%u in %s", static_cast<unsigned>(mb.cur_msg + 1), title(n).c_str()));
}

void delete_from_menu(MsgSession& n) {
    MessageBase& mb = n.msgs;
    cls(n);
    out_color_str(n, n.call.prompt_color, fmt("\r\nMessage# to delete, (%s)=none? ", n.call.key_label));
    char buf[kNumberDigits + 1];
    get_line_color(n, n.call.input_color, buf, kNumberDigits);
    if (buf[0] == '\0' || !n.call.connected) return;
    const long v = leading_number(buf);
    // Numbers are typed from 1 and stored from 0: in an area of 50 messages 1 to 50 are accepted,
    // and 50 becomes index 49.
    if (v < 1 || v > mb.msg_count) {
        error_text(n, "\r\nEntry out of range!");
        return;
    }
    mb.show_deleted = false;
    mb.cur_msg = static_cast<int>(v - 1);
    if (!find_visible(n, kReverse, false)) return;
    if (!is_party(n, mb.entry) && !area_sysop(n)) {
        error_text(n, "\r\nYou do not have authorization to delete this message!");
        wait_ms(n, kAuthorizationPauseMs);
        return;
    }
    error_text(n, "\r\nDelete this message");
    if (ask_no(n, kColorError) != 'Y') return;
    mark_deleted(n, true);
}

}  // namespace

// Answers the message in `mb.entry`. The draft is emptied first, so nothing of an earlier message
// carries over, and a refused reply leaves it empty.
void reply(MsgSession& n) {
    MessageBase& mb = n.msgs;
    Draft& d = mb.draft;
    d = Draft{};
    if (is_caller(n, slot_text(mb.entry.from))) {
        error_text(n, "\r\nYou cannot leave a message to yourself!");
        wait_ms(n, kPauseMs);
        return;
    }
    // Must come before the quote is loaded, since load_quote_buffer takes the text offset and line
    // count from `d.answered`. If loading fails, the reply goes on without a quote.
    d.answered = mb.entry;
    if (n.call.user.flags & uf_fse) {
        out_color_str(n, n.call.prompt_color, "\r\nQuote original message");
        if (ask_yes(n, n.call.prompt_color) == 'Y' && load_quote_buffer(n)) d.quote = true;
    }
    d.reply = true;
    enter_message(n, false);
}

// Fills one slot for each line the entry claims. If the text file ends sooner, the remaining slots
// stay empty and the result is still true.
bool load_quote_buffer(MsgSession& n) {
    MessageBase& mb = n.msgs;
    Draft& d = mb.draft;
    const MessageIndexEntry& e = d.answered;
    bool ok = true;
    try {
        d.quote_lines.assign(e.line_count, TextLine{});
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok || !seek_text(n, e.text_offset)) {
        d.quote_lines.clear();
        error_text(n, "\r\nError loading quote buffer.");
        wait_ms(n, kPauseMs);
        return false;
    }
    char line[kStoredLineMax + 1];
    for (TextLine& slot : d.quote_lines) {
        if (read_text_line(n, line) == 0) break;
        // The quote keeps at most 80 characters of a line and leaves out its CR LF; a line of 100
        // characters is stored with length 80.
        size_t len = 0;
        while (len < kQuoteWidth && line[len] != '\0' && line[len] != '\r') ++len;
        set_slot(slot.text, std::string_view(line, len));
        slot.length = static_cast<int16_t>(len);
    }
    return true;
}

// Offers to delete the original without checking the caller's right to do so, so callers test
// may_delete first, as act_on_message does.
void forward(MsgSession& n) {
    MessageBase& mb = n.msgs;
    Draft& d = mb.draft;
    // The copy is a post in this area like any other.
    if (!may_post(n)) {
        error_text(n, fmt("\r\n\"%s\" is a read only message board.", title(n).c_str()));
        wait_ms(n, 2 * kPauseMs);
        return;
    }
    out_color_str(n, n.call.prompt_color, fmt("\r\nForward to: (%s)=abort? ", n.call.key_label));
    char to[kToLen + 1];
    get_line_color(n, n.call.input_color, to, kToLen);
    if (to[0] == '\0' || !n.call.connected) return;
    if (same_text(slot_text(to), "sysop")) set_slot(to, slot_text(n.board().sysop_name));
    // Taken before check_addressee gets the buffer, so the error shows the name that was looked
    // up; for "sysop" that is the board's sysop name.
    const std::string typed(slot_text(to));
    if (check_addressee(n, to) != 1) {
        error_text(n, fmt("\r\n%s is not a user on this system", typed.c_str()));
        wait_ms(n, kPauseMs);
        return;
    }
    const MessageIndexEntry original = mb.entry;
    const int number = mb.cur_msg;
    // The draft is replaced only now, so an abort or a refusal above leaves it untouched.
    d = Draft{};
    set_slot(d.to, slot_text(to));
    decide_private(n);
    d.forward = true;
    try {
        // The buffer gets its full size before any line is added, because add_line and
        // build_forward take its size as the limit.
        d.lines.assign(static_cast<size_t>(mb.max_lines), TextLine{});
    } catch (const std::bad_alloc&) {
        errlog(n, 6, "message text");
        d = Draft{};
        return;
    }
    build_forward(n, original, number);
    attach_note(n);
    set_slot(d.subject, slot_text(original.subject));
    // The original is offered for deletion only once the copy is saved, so a failed save cannot
    // lose the message. Its entry is read again so that the deleted flag is added to its current
    // flags, and this deletion is not logged.
    if (n.call.connected && save_message(n)) {
        error_text(n, "\r\nDelete original message");
        if (ask_no(n, kColorError) == 'Y' && read_entry(n, number)) mark_deleted(n, false);
    }
    d = Draft{};
}

// The security test covers both ways in. From the menu a number is asked for; from the prompt the
// current entry is used, and the same key brings back a deleted message while deleted ones are
// shown.
void delete_message(MsgSession& n, bool from_prompt) {
    MessageBase& mb = n.msgs;
    if (!meets_delete_security(n)) return;
    if (!from_prompt) {
        delete_from_menu(n);
        return;
    }
    if ((mb.entry.msg_flags & msg_deleted) && mb.show_deleted) {
        mb.entry.msg_flags &= static_cast<uint16_t>(~msg_deleted);
        error_text(n, fmt("\r\nMsg# %u undeleted.", static_cast<unsigned>(mb.cur_msg + 1)));
        update_entry(n);
        return;
    }
    // Refused without a word here, whereas the menu path tells the caller.
    if (!is_party(n, mb.entry) && !area_sysop(n)) return;
    mark_deleted(n, true);
}

void toggle_private(MsgSession& n) {
    MessageBase& mb = n.msgs;
    const MessageArea& a = current_area(n);
    // A link of 0 means none, so only a message with no neighbour on either side can change.
    if (mb.entry.thread_prev != 0 || mb.entry.thread_next != 0) {
        error_text(n, "\r\nMessage is in a thread, cannot change access.");
        wait_ms(n, kPauseMs);
        return;
    }
    if (is_private_only(a) || is_public_only(a)) {
        error_text(n, fmt("\r\n%s is a %s message board", title(n).c_str(),
                          is_private_only(a) ? "PRIVATE" : "PUBLIC"));
        wait_ms(n, kPauseMs);
        return;
    }
    if (!is_party(n, mb.entry) && !area_sysop(n)) return;
    // The exclusive-or flips the private bit alone, so a second press restores the earlier state.
    mb.entry.msg_flags ^= msg_private;
    update_entry(n);
}

// True means the key belongs to an action, even if that action was refused; marked_prompt then
// moves on to the next message. False leaves the key to the caller.
bool act_on_message(MsgSession& n, int key) {
    switch (key) {
    case 'R':
        if (may_reply(n)) reply(n);
        return true;
    case 'D':
        if (may_delete(n)) delete_message(n, true);
        return true;
    case 'F':
        if (may_delete(n)) forward(n);
        return true;
    case '*': toggle_private(n); return true;
    default: return false;
    }
}

}  // namespace qv
