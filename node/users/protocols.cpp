// XFERS.DAT and the protocol menu.
#include "node/users/protocols.h"

#include <string>

#include "formats/text.h"
#include "platform/record_io.h"
#include "node/comm/mouse.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/comm/log.h"
#include "node/users/session.h"
#include "platform/file.h"

namespace qv {

namespace {

constexpr int kErrOpen = 4;
constexpr int kColorTitle = 15;
constexpr int kColorLine = 3;
constexpr int kColorKey = 14;
constexpr int kColorError = 12;
constexpr int kEnter = 13;
constexpr int kRightButton = 2;
// The mouse form of the menu: the protocols stand from row 3 on, the prompt's
// [ Quit ] in these columns.
constexpr int kFirstProtocolRow = 3;
constexpr ClickColumns kQuitButton[] = {{43, 50}};
constexpr int kClickedQuit = -2;

// The protocol the caller chose before (key 0 is no choice), -1 when none.
int default_protocol(const Session& n) {
    const char mine = n.call.user.protocol_key;
    if (mine == '\0') return -1;
    const std::vector<ProtocolRecord>& t = n.protocols.table;
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].key == mine) return static_cast<int>(i);
    return -1;
}

void show_protocol_line(Session& n, const ProtocolRecord& r, bool is_default) {
    if (is_default) {
        out_color_str(n, kColorTitle, "*");
        out_color_str(n, kColorLine, "(");
    } else {
        out_color_str(n, kColorLine, " (");
    }
    out_color_str(n, kColorKey, std::string(1, r.key));
    out_color_str(n, kColorLine, ") " + std::string(slot_text(r.name)) + "\r\n");
}

void show_protocol_menu(Session& n, int dflt) {
    const bool mouse = n.call.mouse_mode;
    cls(n);
    out_color_str(n, kColorTitle, " Available Transfer Protocols\r\n ----------------------------\r\n");
    const char mine = n.call.user.protocol_key;
    for (const ProtocolRecord& r : n.protocols.table) show_protocol_line(n, r, mine != '\0' && r.key == mine);
    if (dflt < 0) {
        out_color_str(n, kColorTitle,
                      mouse ? "\r\nCursor to selection and click a button or [ Quit ]" : "\r\n Protocol: ");
        return;
    }
    out_color_str(n, kColorTitle, mouse ? "\r\n(Right button)=" : "\r\n (Enter)=");
    out_color_str(n, kColorKey, std::string(slot_text(n.protocols.table[dflt].name)) + " ");
}

// The protocol whose key was typed, -1 when none.
int protocol_of_key(const Session& n, int key) {
    if (key <= 0 || key > 0xFF) return -1;
    const std::vector<ProtocolRecord>& t = n.protocols.table;
    for (size_t i = 0; i < t.size(); ++i)
        if (static_cast<uint8_t>(t[i].key) == upper(key)) return static_cast<int>(i);
    return -1;
}

void make_default(Session& n, int index) {
    const ProtocolRecord& r = n.protocols.table[index];
    n.call.user.protocol_key = r.key;
    set_slot(n.call.user.protocol_name, slot_text(r.name));
}

// The protocol a click chooses: the right button takes the default, [ Quit ]
// gives kClickedQuit, a click on a protocol's row takes it; -1 for anything
// else (an unreadable report too).
int clicked_protocol(Session& n, int dflt) {
    const int button = read_mouse_report(n);
    if (button == 0) return -1;
    if (button == kRightButton && dflt >= 0) return dflt;
    if (choice_click(n, kQuitButton, "Q") == 'Q') return kClickedQuit;
    const int index = n.mouse.click_row - kFirstProtocolRow;
    return index >= 0 && index < static_cast<int>(n.protocols.table.size()) ? index : -1;
}

}  // namespace

bool load_protocols(Session& n) {
    Protocols& p = n.protocols;
    p.table.clear();
    p.current = -1;
    p.not_configured = true;
    const std::string dos = std::string(slot_text(n.cfg.protocols_dir)) + "xfers.dat";
    plat::File f;
    if (plat::open_file(f, n.paths.resolve(dos), plat::Access::read, plat::Share::deny_none) !=
            plat::IoErr::ok ||
        !read_records(f, p.table)) {
        errlog(n, kErrOpen, dos);
        return false;
    }
    p.not_configured = p.table.empty();
    return !p.not_configured;
}

// With no protocols there is nothing to choose and no key that would end the
// question, so the caller is not asked.
int choose_protocol(Session& n) {
    Protocols& p = n.protocols;
    if (p.table.empty()) return 0;
    const int dflt = default_protocol(n);
    show_protocol_menu(n, dflt);
    while (test_cd(n)) {
        const int k = get_key(n);
        if (k == kKeyLost) return 0;
        if (k == kKeyDone) continue;
        if ((k == kEnter || k == 0) && dflt >= 0) {
            p.current = dflt;
            return 1;
        }
        if (k == kKeyMouse && n.call.mouse_mode) {
            const int chosen = clicked_protocol(n, dflt);
            if (chosen == kClickedQuit) return 0;
            if (chosen >= 0) {
                make_default(n, chosen);
                p.current = chosen;
                return 1;
            }
            out_color_str(n, kColorError, "\r\nInvalid mouse input!");
            continue;
        }
        if (k == kKeyMouse) n.term.mouse_clicked = 0;
        const int chosen = protocol_of_key(n, k);
        if (chosen >= 0) {
            make_default(n, chosen);
            p.current = chosen;
            return 1;
        }
        out_color_str(n, kColorError, "\r\nInvalid response!");
    }
    return 0;
}

}  // namespace qv
