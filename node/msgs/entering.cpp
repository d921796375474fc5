// Writing a message: the checks before it (free space, read-only areas), the
// addressee and subject, the privacy decision, and the editor of the
// caller's choice, which ends in save_message.
#include <cstdio>
#include <new>
#include <string>

#include "formats/system_config.h"
#include "formats/text.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/comm/log.h"
#include "node/msgs/msg_session.h"
#include "node/msgs/editors.h"
#include "node/msgs/entering.h"
#include "node/msgs/message_base.h"
#include "node/msgs/msg_access.h"
#include "node/msgs/msg_input.h"
#include "node/msgs/msg_text.h"
#include "node/users/userfile.h"
#include "platform/file.h"

namespace qv {

namespace {

constexpr int kErrMemory = 6;
constexpr int kErrPath = 8;       // "opening path - "
constexpr int kErrDiskSpace = 10; // "Not enough free disk space for uploads"
constexpr int64_t kReadOnlyPauseMs = 2000;
constexpr int64_t kRefusalPauseMs = 1000;
constexpr int64_t kUnknownPauseMs = 2000;
constexpr int64_t kControlPauseMs = 500;

std::string sysop_name(const MsgSession& n) { return std::string(slot_text(n.board().sysop_name)); }

constexpr std::string_view kNoRoom = "\r\nSorry, the system cannot save messages now.\r\n";

// A refusal before the caller writes: he is told, not only ERROR.LOG.
bool refuse_entry(MsgSession& n, std::string_view text) {
    error_text(n, text);
    wait_ms(n, kRefusalPauseMs);
    // Always false, so a check can refuse and report failure in one return statement.
    return false;
}

// The board's messages directory must exist and have room for messages, and
// the area room for one more, before the caller writes a word.
bool room_for_messages(MsgSession& n) {
    // The path is kept in two forms: the configured text goes into the error log, the resolved one
    // to the platform calls.
    const std::string dos(slot_text(n.board().messages_path));
    const std::string dir = n.paths.resolve(dos);
    if (!plat::dir_exists(dir)) {
        errlog(n, kErrPath, dos);
        return refuse_entry(n, kNoRoom);
    }
    // Widened to 64 bits before the multiplication so that a large setting cannot overflow. A K
    // counts as 1000 bytes here: a setting of 500 asks for 500000 free bytes.
    const int64_t need = int64_t{n.cfg.min_upload_space_k} * 1000;
    const int64_t free = plat::disk_free_bytes(dir);
    // A negative result counts as no room. It needs its own test, since with a setting of 0 it is
    // what separates a failed query from a disk that is merely full.
    if (free < 0 || free < need) {
        errlog(n, kErrDiskSpace, " ");
        return refuse_entry(n, kNoRoom);
    }
    if (area_full(n)) {
        log_area_full(n);
        return refuse_entry(n, kAreaFullText);
    }
    return true;
}

// True means refused, the opposite sense of room_for_messages. It reads the current area, so the
// caller must have made sure that one is selected.
bool read_only_refused(MsgSession& n) {
    if (may_post(n)) return false;
    error_text(n, fmt("\r\n\"%s\" is a read only message board.",
                      std::string(area_title(current_area(n))).c_str()));
    wait_ms(n, kReadOnlyPauseMs);
    return true;
}

// Reads a subject; false (with the refusal shown) when it is empty or holds
// a character outside 0x20-0x7E.
bool read_subject(MsgSession& n, int color) {
    Draft& d = n.msgs.draft;
    get_line_color(n, color, d.subject, kSubjectLen);
    // An empty subject gives up without a word; only a bad character brings up the error text
    // below.
    if (d.subject[0] == '\0') return false;
    if (printable_only(slot_text(d.subject))) return true;
    error_text(n, "\r\nControl codes not allowed!");
    drain_output(n);
    wait_ms(n, kControlPauseMs);
    // The rejected text is wiped so that it does not stay behind in the draft as a subject.
    d.subject[0] = '\0';
    return false;
}

// The addressee comes straight from the board's record, so neither ask_addressee nor
// check_addressee runs for a comment.
bool comment_subject(MsgSession& n) {
    Draft& d = n.msgs.draft;
    cls(n);
    const std::string sysop = sysop_name(n);
    out_color_str(n, n.call.prompt_color, fmt("Comment to %s (SysOp)\r\n", sysop.c_str()));
    set_slot(d.to, sysop);
    out_color_str(n, n.call.input_color, "Subject: ");
    return read_subject(n, n.call.input_color);
}

// The text buffer of the editors: max_lines empty slots.
bool allocate_text(MsgSession& n) {
    Draft& d = n.msgs.draft;
    try {
        // The size set here is the limit of the message: the full-screen editor takes its number
        // of slots from this vector and refuses new lines once they are used up.
        d.lines.assign(static_cast<size_t>(n.msgs.max_lines), TextLine{});
    } catch (const std::bad_alloc&) {
        errlog(n, kErrMemory, "message text");
        return false;
    }
    d.line_count = 0;
    return true;
}

void free_text(Draft& d) {
    // Assigning a new vector gives the memory back, where clear() would keep the capacity for the
    // rest of the call.
    d.lines = std::vector<TextLine>();
    d.quote_lines = std::vector<TextLine>();
    d.quote = false;
    d.line_count = 0;
}

// The editors' results are dropped, because enter_message cleans up the same way after a saved and
// an abandoned message.
void run_editor(MsgSession& n) {
    if (n.call.user.flags & uf_fse)
        fs_editor(n);
    else
        line_editor(n);
}

// A fresh message: nothing of an earlier one stays.
void clear_draft(Draft& d) {
    // This resets the reply flag too, so address_message takes the path of a new message. A reply
    // must therefore not pass through here.
    d = Draft{};
}

// True may come with an empty name, which address_new then interprets. The loop repeats only after
// the user list has been shown.
bool ask_addressee(MsgSession& n, char (&to)[kToLen + 1]) {
    const bool private_only = is_private_only(current_area(n));
    for (;;) {
        cls(n);
        const char* text = n.call.mouse_mode
                               ? (private_only ? "[ User List ]   [ Quit ]\r\nMessage To: "
                                               : "[ User List ]  [ Quit ]\r\nMessage To: (Click)=All? ")
                               : (private_only ? "(U)ser list, (Q)uit\r\nMessage To: "
                                               : "(U)ser list, (Q)uit\r\nMessage To: (Enter)=All? ");
        out_color_str(n, n.call.prompt_color, text);
        get_line_color(n, n.call.input_color, to, kToLen);
        if (!n.call.connected) return false;
        const std::string_view typed = slot_text(to);
        // The alias is replaced before the test below, so that test sees the real name. Later
        // tests read the slot again, because the view in typed was taken before this change.
        if (same_text(typed, "sysop")) set_slot(to, sysop_name(n));
        if (is_caller(n, slot_text(to))) {
            error_text(n, "\r\nYou cannot leave a message to yourself!");
            wait_ms(n, kRefusalPauseMs);
            return false;
        }
        if (same_text(slot_text(to), "Q")) return false;
        // Without the security level for the list, a U is taken as a name and goes on to the check
        // in address_new.
        if (same_text(slot_text(to), "U") &&
            n.call.user.security_level >= n.gates.user_list_security) {
            user_list(n);
            continue;
        }
        return true;
    }
}

bool address_new(MsgSession& n) {
    Draft& d = n.msgs.draft;
    if (!ask_addressee(n, d.to)) return false;
    if (d.to[0] == '\0') {
        // A private message needs one addressee, so Enter alone abandons it here; elsewhere it
        // means All, which skips the user file lookup.
        if (is_private_only(current_area(n))) return false;
        set_slot(d.to, "All");
    } else {
        // Copied first, because check_addressee may overwrite the slot with the stored spelling.
        const std::string typed(slot_text(d.to));
        const int r = check_addressee(n, d.to);
        if (r != 1) {
            error_text(n, r < 0 ? fmt("%s is not a user in this %s", typed.c_str(),
                                      std::string(slot_text(n.cfg.subboard_term)).c_str())
                                : fmt("%s is not a User on this System!", typed.c_str()));
            wait_ms(n, kUnknownPauseMs);
            return false;
        }
    }
    out_color_str(n, n.call.prompt_color, "Subject: ");
    return read_subject(n, n.call.input_color);
}

bool address_reply(MsgSession& n) {
    Draft& d = n.msgs.draft;
    const MessageIndexEntry& a = d.answered;
    set_slot(d.to, slot_text(a.from));
    const std::string from(slot_text(a.from)), subject(slot_text(a.subject));
    // Message numbers count from 0 inside and from 1 on the screen: cur_msg 4 is shown as 5.
    out_color_str(n, n.call.prompt_color,
                  fmt("\r\nThis is a reply to msg# %u from %s", static_cast<unsigned>(n.msgs.cur_msg + 1),
                      from.c_str()) +
                      fmt("\r\nSubject: (%s) = %s? ", n.call.key_label, subject.c_str()));
    // Read into a separate buffer so that Enter alone can be told apart and keep the old subject,
    // with the reply flag still set.
    char typed[kSubjectLen + 1];
    get_line_color(n, n.call.input_color, typed, kSubjectLen);
    if (!n.call.connected) return false;
    if (typed[0] == '\0') {
        set_slot(d.subject, subject);
        return true;
    }
    // A new subject starts a message of its own, outside the thread.
    set_slot(d.subject, printable_only(slot_text(typed)) ? std::string_view(slot_text(typed))
                                                         : std::string_view(subject));
    // Clearing the flag also makes decide_private treat the message as new instead of copying the
    // privacy of the answered one.
    d.reply = false;
    return true;
}

}  // namespace

void enter_message(MsgSession& n, bool comment) {
    MessageBase& mb = n.msgs;
    Draft& d = mb.draft;
    // The order matters: the area index is tested first because the later checks use the current
    // area. The first refusal stops the rest, so the caller sees one reason.
    if (mb.cur_area < 0 || !room_for_messages(n) || read_only_refused(n)) {
        d.reply = false;
        return;
    }
    const bool addressed = comment ? comment_subject(n) : address_message(n);
    // The connection is tested again because read_subject does not report a lost caller itself.
    if (addressed && n.call.connected && allocate_text(n)) {
        // Only new_message and comment_to_sysop clear the whole draft, so a carry-over word from
        // an earlier message has to be dropped here.
        d.carry[0] = '\0';
        d.carry_waiting = false;
        dumpRbuf(n);
        dumpRbuf(n);
        run_editor(n);
    }
    // Reached whether the message was saved, abandoned or never begun, so the text buffers do not
    // outlive this call.
    free_text(d);
    d.reply = false;
}

void new_message(MsgSession& n) {
    clear_draft(n.msgs.draft);
    enter_message(n, false);
}

void comment_to_sysop(MsgSession& n) {
    clear_draft(n.msgs.draft);
    enter_message(n, true);
}

bool address_message(MsgSession& n) {
    return n.msgs.draft.reply ? address_reply(n) : address_new(n);
}

int check_addressee(MsgSession& n, char (&name)[kToLen + 1]) {
    if (takes_any_name(current_area(n))) return 1;
    std::string stored;
    // The name is rewritten only when found; on failure it stays as typed. Which failure is
    // returned depends only on the board the caller is on.
    if (find_user(n, slot_text(name), &stored) >= 0) {
        set_slot(name, stored);
        return 1;
    }
    return n.call.on_main_board ? 0 : -1;
}

void decide_private(MsgSession& n) {
    Draft& d = n.msgs.draft;
    const MessageArea& a = current_area(n);
    // Public is the starting value, and each early return below that sets nothing leaves it so.
    d.is_private = false;
    if (d.reply) {
        // Tested before the area's own rules, so a reply keeps the privacy of the message it
        // answers whatever the area says.
        d.is_private = d.answered.msg_flags & msg_private;
        return;
    }
    if (is_private_only(a)) {
        d.is_private = true;
        return;
    }
    if (is_public_only(a) || same_text(slot_text(d.to), "ALL")) return;
    if (!(a.area_flags & area_unrestricted)) return;
    out_color_str(n, n.call.prompt_color, "Make this a private message");
    const int k = ask_no(n, n.call.prompt_color);
    // Any answer but Y leaves the message public.
    d.is_private = k == 'Y';
    // The full-screen editor forces hot keys on only after this function has run, so the test sees
    // the caller's own setting.
    if (n.call.user.flags & uf_hotkeys) out_char(n, d.is_private ? 'Y' : 'N');
    out_str(n, "\r\n");
}

}  // namespace qv
