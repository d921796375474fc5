// Logon: who the caller is.  At the local keyboard the SysOp may log on at
// once; otherwise the caller sees the LOGIN screen and the node's message,
// gives the system password when there is one, then a name and its password.
// A name line of three words may carry the password as its third word.
#include "node/users/logon.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "formats/text.h"
#include "platform/record_io.h"
#include "formats/user.h"
#include "node/comm/console.h"
#include "node/comm/display.h"
#include "node/comm/modem.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/comm/log.h"
#include "node/users/session.h"
#include "node/users/caller_text.h"
#include "node/users/logon_input.h"
#include "node/users/user_store.h"
#include "node/users/userfile.h"
#include "platform/dirsearch.h"
#include "platform/file.h"

namespace qv {

namespace {

constexpr int kNameLineMax = 56;     // what the name prompt reads
constexpr size_t kNameNoBlank = 36;  // a longer entry must hold a blank
constexpr size_t kNameCut = 35;      // an entry of more than two blanks is cut to this
constexpr int kNameEntries = 5;      // the name prompt gives up instead of a sixth entry
constexpr int kPasswordMax = 15;
constexpr int kSysPasswordMax = 36;
constexpr int kEnter = 13;

enum LogEvent : int { ev_online = 1, ev_bad_system_pw = 7, ev_bad_pw = 8, ev_sysop_local = 9 };

// Private state of one logon.
struct LogonState {
    char        typed[kNameLineMax + 1] = {};  // the last text typed at the name prompt
    std::string inline_pw;                     // a password typed on the name line
    int16_t     pw_given = 0;                  // inline_pw holds the found user's password
    int32_t     user_count = 0;                // records in USERINFO.DAT at the name prompt
};

enum class NameResult { found, enrol, not_identified };

// Passwords and the name prompt are asked at least once, whatever SYSTEM.CFG says.
int pw_tries(const Session& n) { return std::max<int>(1, n.cfg.max_pw_tries); }

std::string user_file_path(Session& n) { return n.paths.resolve(n.common_dir() + "USERINFO.DAT"); }

// Reads the record named `name` into the caller's record; false when there is
// no such user or the record cannot be read.
bool read_user(Session& n, std::string_view name) {
    const long offset = find_user(n, name);
    if (offset < 0) return false;
    plat::File f;
    UserRecord rec{};
    if (plat::open_file(f, user_file_path(n), plat::Access::read, plat::Share::deny_none) !=
            plat::IoErr::ok ||
        read_bytes_at(f, offset, &rec, sizeof rec) != static_cast<long>(sizeof rec))
        return false;
    n.call.user = rec;
    n.call.user_offset = offset;
    return true;
}

// The password of the user in n.call.user: a password typed on the name line
// counts as the first try.  Failures are logged without what was typed.
int ask_password(Session& n, LogonState& s) {
    const std::string_view password = slot_text(n.call.user.password);
    for (int i = 0; i < pw_tries(n); ++i) {
        if (!n.call.connected) return 0;
        std::string entry;
        if (s.pw_given) {
            entry = s.inline_pw;
            s.pw_given = 0;
        } else {
            out_str(n, "\r\n\nPassword: ");
            char buf[kPasswordMax + 1];
            read_password(n, buf, kPasswordMax);
            if (!n.call.connected) return 0;
            entry = buf;
        }
        // A word longer than a password slot is wrong input, never a match.
        if (entry.size() <= static_cast<size_t>(kPasswordMax) && same_text(entry, password)) return 1;
        out_str(n, "\n\rInvalid Password!");
        syslog(n, ev_bad_pw, "");
    }
    return 0;
}

// The SysOp's answer on the local screen: Y or Enter tries the fast logon, N
// declines, other keys are ignored.
bool sysop_wants_fast_logon(Session& n) {
    local_print(n, 1, 1, "Fast Sysop log on (Enter)=yes? ");
    for (;;) {
        wait_input(n);
        if (!n.call.connected) return false;
        n.term.mouse_clicked = 0;
        const int k = local_get_key(n);
        if (k == 'Y' || k == 'y' || k == kEnter) return true;
        if (k == 'N' || k == 'n') return false;
    }
}

// The Main board's SysOp, by his own password.  When that fails the logon
// goes on as for any caller, without the SysOp's record.
bool fast_sysop_logon(Session& n, LogonState& s) {
    if (!sysop_wants_fast_logon(n)) return false;
    if (n.main_sysop.empty() || !read_user(n, n.main_sysop)) return false;
    if (ask_password(n, s) == 1) return true;
    n.call.user = UserRecord{};
    n.call.user_offset = -1;
    return false;
}

// An empty first entry is asked again (a modem's stray CR) but still counts.
bool system_password_ok(Session& n) {
    const std::string_view wanted = slot_text(n.cfg.system_password);
    for (int i = 0; i < pw_tries(n); ++i) {
        if (!n.call.connected) return false;
        out_str(n, "\r\nSystem Password: ");
        char buf[kSysPasswordMax + 1];
        read_password(n, buf, kSysPasswordMax);
        if (!n.call.connected) return false;
        if (buf[0] == '\0' && i == 0) continue;
        if (same_text(buf, wanted)) return true;
        out_str(n, "\r\nInvalid!");
        syslog(n, ev_bad_system_pw, "");
    }
    return false;
}

// The LOGIN screen, the node's message and the connection's DCELINK.DAT text.
void show_login_texts(Session& n) {
    const std::string screens(slot_text(n.board().screens_path));
    if (!plat::find_files(n.paths, screens + "LOGIN.*").empty()) showa(n, scr_screens, "LOGIN");
    out_str(n, slot_text(n.node_rec.login_message));
    crlf(n);
    show_dce_text(n);
    wait_output(n);
}

// Opens the user file for its record count; a missing file is created empty
// and its first caller enrols.  False when the file was missing.
bool count_users(Session& n, LogonState& s) {
    const std::string path = user_file_path(n);
    plat::File f;
    if (plat::open_file(f, path, plat::Access::read, plat::Share::deny_none) == plat::IoErr::ok) {
        const int64_t size = f.size();
        s.user_count = size > 0 ? static_cast<int32_t>(size / static_cast<int64_t>(sizeof(UserRecord))) : 0;
        return true;
    }
    if (plat::open_file(f, path, plat::Access::read_write, plat::Share::deny_none,
                        plat::Create::if_missing) != plat::IoErr::ok) {
        errlog(n, 4, "USERINFO.DAT");
        node_exit(n, 0);
    }
    s.user_count = 0;
    return false;
}

// One entry at the name prompt that passes its rules: a letter first,
// printable, at most 36 characters unless it holds a blank, not refused by
// TWITUSER.LST.  Nothing after five refused entries or when the caller is lost.
std::optional<std::string> read_name_entry(Session& n, LogonState& s, bool& enrol) {
    for (int entry = 0; entry < kNameEntries; ++entry) {
        out_str(n, "\r\nYour Name/Handle ");
        dumpRbuf(n);
        get_line(n, s.typed, kNameLineMax);
        if (!n.call.connected) return std::nullopt;
        std::optional<std::string> name = caller_text(s.typed);
        if (!name || name->empty() || !is_letter((*name)[0])) continue;
        if (is_new_word(*name)) {
            enrol = true;
            return std::nullopt;
        }
        if (name->size() > kNameNoBlank && name->find(' ') == std::string::npos) continue;
        if (!check_name(n, *name)) continue;
        return name;
    }
    return std::nullopt;
}

// The name to look up in an entry: with exactly two blanks the first two
// words may name a user and the third is then his password.
std::string name_of_entry(Session& n, LogonState& s, const std::string& entry) {
    const size_t blanks = static_cast<size_t>(std::count(entry.begin(), entry.end(), ' '));
    if (blanks < 2) return entry;
    if (blanks > 2) {
        std::string cut = entry.substr(0, kNameCut);
        return cut.substr(0, cut.find_last_not_of(' ') + 1);
    }
    const size_t b1 = entry.find(' ');
    const size_t b2 = entry.find(' ', b1 + 1);
    // Three words need three non-empty parts; "A  B" is a name, not two words and a password.
    if (b1 == 0 || b2 == b1 + 1 || b2 + 1 == entry.size()) return entry;
    const std::string two = entry.substr(0, b2);
    if (find_user(n, two) < 0) return entry;
    s.inline_pw = entry.substr(b2 + 1);
    s.pw_given = 1;
    return two;
}

// GUEST starts every call afresh; a level of 0 is locked out.
bool admit_user(Session& n) {
    UserRecord& u = n.call.user;
    if (same_text(slot_text(u.name), "GUEST")) {
        u.time_today_secs = 0;
        u.down_k_today = 0;
        u.down_k = 0;
        u.downloads = 0;
        return true;
    }
    if (u.security_level != 0) return true;
    out_str(n, "\r\nYou have been locked out of this system.");
    n.call.user = UserRecord{};
    n.call.user_offset = -1;
    return false;
}

NameResult name_prompt(Session& n, LogonState& s, bool& file_existed) {
    s.pw_given = 0;
    s.inline_pw.clear();
    file_existed = count_users(n, s);
    // The first caller of a new system (or of an emptied user file) enrols.
    if (s.user_count == 0) return NameResult::enrol;
    bool enrol = false;
    const std::optional<std::string> entry = read_name_entry(n, s, enrol);
    if (enrol) return NameResult::enrol;
    if (!entry) return NameResult::not_identified;
    const std::string name = name_of_entry(n, s, *entry);
    out_str(n, "\r\nSearching user records.");
    wait_output(n);
    if (!n.call.connected || !read_user(n, name)) {
        s.pw_given = 0;
        return NameResult::not_identified;
    }
    return admit_user(n) ? NameResult::found : NameResult::not_identified;
}

}  // namespace

int logon(Session& n) {
    LogonState s;
    if (n.call.local_call && fast_sysop_logon(n, s)) {
        syslog(n, ev_sysop_local, "");
        return 1;
    }
    if (!n.call.connected) return 0;
    dumpRbuf(n);
    if (n.call.logon_delay_secs > 0 && !n.call.local_call)
        wait_ms(n, int64_t{n.call.logon_delay_secs} * 1000);
    show_login_texts(n);
    if (slot_text(n.cfg.system_password).size() > 0 && !system_password_ok(n)) {
        hangup(n);
        return 0;
    }
    for (int i = 0; i < pw_tries(n) + 1; ++i) {
        if (!n.call.connected) return 0;
        dumpRbuf(n);
        bool file_existed = true;
        switch (name_prompt(n, s, file_existed)) {
        case NameResult::enrol: return new_user(n, file_existed);
        case NameResult::found:
            syslog(n, ev_online, "");
            return ask_password(n, s);
        case NameResult::not_identified:
            if (!n.call.connected) return 0;
            out_str(n, "  Name not found!\r\nRe-enter or type NEW if a new user.\r\n");
            break;
        }
    }
    return 0;
}

}  // namespace qv
