// Enrolment of a new user: name, password, phone, city, terminal settings and
// preferences, the new-user script and, when the system asks for it, the
// call-back verification; then the record is appended to USERINFO.DAT.  A
// caller lost at any step leaves nothing stored.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "formats/text.h"
#include "formats/user.h"
#include "node/comm/modem.h"
#include "node/comm/mouse.h"
#include "node/comm/terminal.h"
#include "node/users/limits.h"
#include "node/comm/log.h"
#include "node/users/session.h"
#include "node/users/protocols.h"
#include "node/users/callback.h"
#include "node/users/caller_text.h"
#include "node/users/logon.h"
#include "node/users/logon_input.h"
#include "node/users/user_store.h"
#include "node/users/userfile.h"
#include "platform/clock.h"
#include "platform/file.h"

namespace qv {

namespace {

constexpr int kNameMax = 35;
constexpr int kPasswordMax = 15;
constexpr size_t kPasswordMin = 2;
constexpr int kPhoneMax = 13;
constexpr size_t kFreePhoneMin = 6;
constexpr size_t kPhoneFormLen = 12;      // 000-000-0000
constexpr size_t kPhoneDashes[] = {3, 7};  // where its dashes stand (0-based)
constexpr int kCityMax = 35;
constexpr int kLinesMax = 3;
constexpr int kLinesDefault = 25;
constexpr int kLinesLeast = 10;
constexpr int kDupePauseMs = 2000;

constexpr int kColorWarn = 12;
constexpr int kColorBright = 15;

enum LogEvent : int { ev_online = 1, ev_text = 21 };

constexpr std::string_view kCannotSave =
    "\r\nSorry, the system cannot save your user record now. Please call again later.\r\n";

constexpr std::string_view kGraphicsMenu =
    "\r\n\nSelect Graphics Mode.\n\r---------------\n\r1: ANSI with Color\n\r2: ANSI no Color\n\r"
    "3: MONO\n\n\rGraphics Mode #: ";

bool lost(const Session& n) { return !n.call.connected; }

// The new-user level and its time for this call.
void setup_new_level(Session& n) {
    n.call.user.security_level = n.cfg.new_user_level;
    setup_limits(n);
}

// The caller's name, asked until it is neither empty nor NEW.  The name
// prompt's own rules hold here too: printable, no trailing blanks, a letter
// first, so that the new user can log on again with what he typed.
std::optional<std::string> ask_new_name(Session& n) {
    for (;;) {
        out_str(n, "\r\n\nEnter complete Name or Handle : ");
        char buf[kNameMax + 1];
        get_line(n, buf, kNameMax);
        if (lost(n)) return std::nullopt;
        std::optional<std::string> name = caller_text(buf);
        if (!name || name->empty() || !is_letter((*name)[0]) || is_new_word(*name)) continue;
        if (!check_name(n, *name)) return std::nullopt;
        return name;
    }
}

// Somebody else has the name: the attempt is logged and the enrolment ends.
// `log_online` is false when the caller's "online" line is in the log already.
void refuse_dupe(Session& n, const std::string& name, bool log_online) {
    out_str(n, "\r\nThere is already a user by that name.\r\n\n\n");
    if (log_online) syslog(n, ev_online, "");
    syslog(n, ev_text, name + " attempted dupe record.");
    wait_ms(n, kDupePauseMs);
}

bool ask_new_password(Session& n) {
    for (;;) {
        char pw[kPasswordMax + 1];
        do {
            if (lost(n)) return false;
            out_str(n, "\r\nEnter Password to use (15 chars max): ");
            read_password(n, pw, kPasswordMax);
        } while (!lost(n) && std::strlen(pw) < kPasswordMin);
        if (lost(n)) return false;
        out_str(n, "\r\nRe-enter your password for verification: ");
        char again[kPasswordMax + 1];
        read_password(n, again, kPasswordMax);
        if (lost(n)) return false;
        if (same_text(pw, again)) {
            set_slot(n.call.user.password, pw);
            return true;
        }
    }
}

// 000-000-0000: dashes at positions 4 and 8, digits everywhere else.
bool phone_form_ok(std::string_view p) {
    if (p.size() < kPhoneFormLen) return false;
    for (size_t i = 0; i < p.size(); ++i) {
        const bool dash_place = i == kPhoneDashes[0] || i == kPhoneDashes[1];
        if (dash_place ? p[i] != '-' : (p[i] < '0' || p[i] > '9')) return false;
    }
    return true;
}

// A phone number of 13 characters fills its slot without a terminator, as
// the stored records always had it; every reader takes the slot with a bound.
void store_phone(UserRecord& u, const std::string& p) {
    std::memset(u.phone, 0, sizeof u.phone);
    std::memcpy(u.phone, p.data(), std::min(p.size(), sizeof u.phone));
}

bool ask_phone(Session& n) {
    const bool free_form = n.call.free_phone != 0;
    for (;;) {
        out_str(n, free_form ? "Enter your phone number (13 chars MAX): "
                             : "Enter your phone number in format 000-000-0000: ");
        char buf[kPhoneMax + 1];
        get_line(n, buf, kPhoneMax);
        if (lost(n)) return false;
        const std::optional<std::string> p = caller_text(buf);
        if (!p || !(free_form ? p->size() >= kFreePhoneMin : phone_form_ok(*p))) continue;
        store_phone(n.call.user, *p);
        return true;
    }
}

bool ask_city(Session& n) {
    for (;;) {
        out_str(n, "\r\nEnter your City and State: ");
        char buf[kCityMax + 1];
        get_line(n, buf, kCityMax);
        if (lost(n)) return false;
        const std::optional<std::string> city = caller_text(buf);
        if (!city || city->empty()) continue;
        set_slot(n.call.user.city_state, *city);
        return true;
    }
}

// A key read where a single answer is wanted; a mouse report (the caller has
// no mouse yet) is read away and counts as no key.
int answer_key(Session& n) {
    const int k = get_key(n);
    if (k != kKeyMouse) return k;
    if (n.term.mouse_clicked)
        n.term.mouse_clicked = 0;
    else
        read_mouse_report(n);
    return 0;
}

uint8_t graphics_of_flags(uint16_t flags) {
    if (flags & uf_ansi_color) return gfx_ansi_color;
    if (flags & uf_ansi_mono) return gfx_ansi_mono;
    return gfx_ascii;
}

// The mode takes effect at once, so that the ANSI type screen comes in the
// variant of the mode just chosen.
bool ask_graphics(Session& n) {
    UserRecord& u = n.call.user;
    out_str(n, kGraphicsMenu);
    for (;;) {
        const int k = answer_key(n);
        if (lost(n) || k == kKeyLost) return false;
        if (k == kKeyDone) continue;  // the SysOp's key, not the caller's answer
        if (k == '1' || k == '2' || k == '3') {
            u.flags &= static_cast<uint16_t>(~(uf_ansi_color | uf_ansi_mono));
            if (k == '1') u.flags |= uf_ansi_color;
            if (k == '2') u.flags |= uf_ansi_mono;
            break;
        }
        out_str(n, "\r\nInvalid Response");
    }
    n.call.graphics = graphics_of_flags(u.flags);
    if (n.call.graphics != gfx_ascii) ask_ansi_type(n);
    if (lost(n)) return false;
    n.call.enhanced_ansi = (u.flags & uf_enhanced) ? 1 : 0;
    return true;
}

// Empty gives the default; anything outside 10-25 too.  The default is the
// height of the caller's window when his line tells it, else 25.
bool ask_screen_length(Session& n) {
    const int window = window_lines(n);
    const int dflt = window > 0 ? window : kLinesDefault;
    out_color_str(n, kColorWarn, "\r\n\nIMPORTANT: Enter an accurate number of available lines below.");
    out_color_str(n, n.call.prompt_color,
                  "\r\nScreen length in number of usable lines ( " + std::to_string(dflt) + " is the default ): ");
    char buf[kLinesMax + 1];
    get_line_color(n, n.call.input_color, buf, kLinesMax);
    if (lost(n)) return false;
    const int lines = buf[0] == '\0' ? dflt : std::atoi(buf);
    n.call.user.screen_lines =
        static_cast<int16_t>(lines > kLinesDefault || lines < kLinesLeast ? dflt : lines);
    return true;
}

// The yes/no preferences, each set by its flag.
struct Preference {
    std::string_view question;
    uint16_t flag;
    bool none_is_yes;  // no key at all also says yes
};
constexpr std::array<Preference, 2> kPreferences = {{
    {"\r\nDo you want HotKeys enabled (Enter)=yes? ", uf_hotkeys, false},
    {"\r\n\nDo you want More prompts (page prompts) displayed (Enter)=yes? ", uf_more, true},
}};

bool ask_preferences(Session& n) {
    UserRecord& u = n.call.user;
    if (u.flags & (uf_ansi_color | uf_ansi_mono)) {
        out_str(n, "\r\nDo you want to use the Full Screen Message Editor (Enter)=yes? ");
        if (key_says_yes(answer_key(n), true)) u.flags |= uf_fse;
        if (lost(n)) return false;
        crlf(n);
    }
    for (const Preference& p : kPreferences) {
        out_color_str(n, n.call.prompt_color, p.question);
        if (key_says_yes(answer_key(n), p.none_is_yes)) u.flags |= p.flag;
        if (lost(n)) return false;
    }
    out_color_str(n, n.call.prompt_color,
                  "\r\n\nDo you want to select a default Transfer Protocol (Enter)=yes? ");
    if (key_says_yes(answer_key(n), false)) choose_protocol(n);
    return !lost(n);
}

void run_new_user_script(Session& n) {
    const std::string path = std::string(slot_text(n.board().scripts_path)) + "newuser.osl";
    if (plat::file_exists(n.paths.resolve(path))) run_node_script(n, path);
}

bool callback_call(const Session& n) { return !n.call.local_call && n.cfg.callback_on; }

// Appends the record; the name is checked once more under the append's lock,
// so another node that enrolled it meanwhile wins and this caller is told.
bool store_new_user(Session& n) {
    // The first call is also the last one until it ends (the user list shows
    // its date).
    n.call.user.first_call_time = n.call.user.last_call_time = plat::clock().now();
    out_color_str(n, n.call.prompt_color, "\r\nWriting new user records, please wait...\r\n");
    const std::string name(slot_text(n.call.user.name));
    const int r = append_user(n);
    if (r == -1) refuse_dupe(n, name, false);
    if (r == 0) {
        // The caller is told instead of reaching the menus as a user the
        // system does not have (ERROR.LOG has the reason).
        out_color_str(n, kColorWarn, kCannotSave);
        wait_output(n);
    }
    if (r != 1) return false;
    n.call.user_offset = static_cast<int32_t>(find_user(n, name));  // the caller's user number
    return true;
}

}  // namespace

int new_user(Session& n, bool user_file_existed) {
    UserRecord& u = n.call.user;
    u = UserRecord{};
    n.call.user_offset = -1;
    setup_new_level(n);
    n.call.graphics = gfx_ascii;
    if (lost(n)) return 0;
    out_str(n, "\r\nNew user login.");

    const std::optional<std::string> name = ask_new_name(n);
    if (!name) return 0;
    set_slot(u.name, *name);
    if (user_file_existed) {
        out_str(n, "\r\nChecking name.");
        if (find_user(n, *name) >= 0) {
            refuse_dupe(n, *name, true);
            return 0;
        }
        if (lost(n)) return 0;
    }
    setup_new_level(n);
    if (lost(n)) return 0;
    syslog(n, ev_online, "");
    syslog(n, ev_text, "New user login.");

    if (!ask_new_password(n)) return 0;
    crlf(n);
    if (n.cfg.callback_on) out_str(n, "This BBS uses a call-back method to verify phone numbers.\r\n");
    if (!ask_phone(n) || !ask_city(n) || !ask_graphics(n) || !ask_screen_length(n) ||
        !ask_preferences(n))
        return 0;
    run_new_user_script(n);
    if (lost(n)) return 0;
    if (callback_call(n) && !callback_verify(n)) return 0;
    if (lost(n) || !store_new_user(n)) return 0;
    if (callback_call(n)) {
        out_color_str(n, kColorBright, "\r\nThank you. You may now call back with access.\r\n");
        wait_output(n);
        hangup(n);
    }
    return 1;
}

}  // namespace qv
