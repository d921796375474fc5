// The full-screen editor for ANSI callers: a title bar, a 20-line text window
// and a status row driven with cursor positioning, erase and line insert and
// delete sequences; for replies a quote window.  It starts with the text
// buffer allocated and the addressee, subject and reply state set, and ends
// by saving or abandoning the message, or when the caller is lost.
#include <iterator>
#include <vector>

#include "formats/user.h"
#include "node/comm/terminal.h"
#include "node/msgs/msg_session.h"
#include "node/msgs/editors.h"
#include "node/msgs/entering.h"
#include "node/msgs/fs_editor.h"

namespace qv {

namespace {

using namespace fse;

struct KeyAction {
    int key;
    void (*act)(Editor&);
};

constexpr KeyAction kKeyActions[] = {
    {kEnter, enter_key},        {kBackspace, backspace_key}, {kTab, tab_key},
    {kDelChar, del_key},        {key_del, del_key},          {key_left, left_key},
    {key_right, right_key},     {key_up, up_key},            {key_down, down_key},
    {key_home, home_key},       {ctrl('A'), home_key},       {key_end, end_key},
    {ctrl('E'), end_key},       {key_page_up, page_up},      {ctrl('N'), page_up},
    {key_page_down, page_down}, {ctrl('P'), page_down},      {ctrl('D'), erase_key},
    {ctrl('V'), toggle_insert}, {ctrl('W'), quote_window},   {ctrl('K'), command_prompt},
    {ctrl('Z'), save_text},
};
static_assert(std::size(kKeyActions) == 22);

// Text is ASCII from the space on and the CP437 characters above 127 (a
// UTF-8 caller's text arrives as CP437 from the line).
bool text_char(int k) { return (k >= ' ' && k <= '~') || (k >= 0x80 && k <= 0xFF); }

void act_on_key(Editor& e, int k) {
    if (text_char(k)) {
        type_char(e, k);
        return;
    }
    for (const KeyAction& a : kKeyActions)
        if (a.key == k) {
            a.act(e);
            return;
        }
    // Any other control character is ignored.
}

int chosen_color(int16_t stored, int dflt) { return stored != 0 ? stored : dflt; }

void start(Editor& e) {
    for (TextLine& l : e.d.lines) l = TextLine{};
    const UserRecord& u = e.n.call.user;
    e.text_color = chosen_color(u.fse_text_color, kDefaultText);
    e.quote_color = chosen_color(u.fse_quote_color, kDefaultQuote);
}

// Every way out: the quote buffer goes with the editor.
void finish(Editor& e, bool hot_keys_were_on) {
    e.d.quote_lines = std::vector<TextLine>();
    e.d.quote = false;
    if (!hot_keys_were_on) e.n.call.user.flags = static_cast<uint16_t>(e.n.call.user.flags & ~uf_hotkeys);
}

}  // namespace

int fs_editor(MsgSession& n) {
    // The editor drives an ANSI terminal; a caller without ANSI writes in the
    // line editor.
    if (!(n.call.user.flags & (uf_ansi_color | uf_ansi_mono))) return line_editor(n);
    Editor e(n, n.msgs.draft);
    start(e);
    decide_private(n);
    const bool hot = n.call.user.flags & uf_hotkeys;
    n.call.user.flags = static_cast<uint16_t>(n.call.user.flags | uf_hotkeys);
    cls(n);
    title_bar(e);
    while (e.end == End::editing && n.call.connected) {
        const int k = read_key(e);
        if (k == kKeyLost) break;
        act_on_key(e, k);
    }
    finish(e, hot);
    return e.end == End::saved ? 1 : 0;
}

}  // namespace qv
