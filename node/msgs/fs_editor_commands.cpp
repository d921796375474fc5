// The full-screen editor's command prompt (^K) on the status row: abort,
// color change, save and help; and saving the text.
#include <array>
#include <cstdio>
#include <string>

#include "formats/text.h"
#include "formats/user.h"
#include "node/comm/display.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/msgs/msg_session.h"
#include "node/msgs/fs_editor.h"
#include "node/msgs/message_base.h"
#include "node/msgs/msg_input.h"
#include "node/msgs/msg_text.h"

namespace qv::fse {

namespace {

constexpr int kHelpEditor = 5;  // FSEDH
constexpr int kColorDigits = 3;
constexpr int kColorNormal = 7;
constexpr int kColorNoGray = 8;  // dark gray does not show on black
constexpr int kTableColumn = 20; // width of the table's left column
constexpr std::string_view kEraseLine = "\033[K";

// The color table: color i and i + 8 side by side.
constexpr std::array<std::string_view, 7> kLowNames = {"blue", "green", "cyan", "red", "magenta", "brown", "white"};
// Paired with kLowNames by index: entry i names color i + 9, so the two tables must keep the same
// length and order. Index 5 gives "6: brown" beside "14: yellow".
constexpr std::array<std::string_view, 7> kHighNames = {"blue", "green", "cyan", "red", "magenta", "yellow", "white"};

void abort_question(Editor& e) {
    MsgSession& n = e.n;
    use_color(e, kColorError);
    out_str(n, "Abort message (y/n)? ");
    const int k = get_key(n);
    if (k == kKeyLost || !n.call.connected) {
        e.end = End::lost;
        return;
    }
    const int up = upper(k);
    if (up > 0 && up <= 0xFF) out_char(n, up);
    if (up == 'Y')
        e.end = End::abandoned;
    else
        redraw_everything(e);
}

void color_table(Editor& e) {
    MsgSession& n = e.n;
    cls(n);
    set_color(n, kColorPrompt);
    char line[64];
    std::snprintf(line, sizeof line, "%-*s%s\r\n", kTableColumn, "Low intensity", "High intensity");
    out_str(n, line);
    for (size_t i = 0; i < kLowNames.size(); ++i) {
        const int low = static_cast<int>(i) + 1;
        set_color(n, low);
        std::snprintf(line, sizeof line, "%d: %s", low, std::string(kLowNames[i]).c_str());
        out_str(n, line);
        pad(n, static_cast<int>(std::string_view(line).size()), kTableColumn);
        set_color(n, low + 8);
        std::snprintf(line, sizeof line, "%d: %s\r\n", low + 8, std::string(kHighNames[i]).c_str());
        out_str(n, line);
    }
}

// Asks for one of the editor's colors; a valid answer is stored in the
// caller's record as well.
void ask_color(Editor& e, const char* question, int16_t& stored, int& color) {
    MsgSession& n = e.n;
    set_color(n, kColorPrompt);
    out_str(n, question);
    char buf[kColorDigits + 1];
    get_line(n, buf, kColorDigits);
    if (buf[0] == '\0') return;
    const long v = leading_number(buf);
    if (v < 1 || v > 15 || v == kColorNoGray) {
        error_text(n, "\r\nInvalid color selection!");
        return;
    }
    color = static_cast<int>(v);
    stored = static_cast<int16_t>(v);
}

void color_change(Editor& e) {
    UserRecord& u = e.n.call.user;
    // Done before anything is drawn, because bar_attribute picks the colored title bar by this
    // flag. The switch to color stays even if both questions are answered with Enter.
    if (!(u.flags & uf_ansi_color)) {
        u.flags = static_cast<uint16_t>((u.flags | uf_ansi_color) & ~uf_ansi_mono);
        e.n.call.graphics = gfx_ansi_color;
    }
    color_table(e);
    // Copies go in and come back after the questions, so an unanswered question writes the old
    // value back. If the caller drops during the second one, the first answer is still kept in the
    // record.
    int16_t text = u.fse_text_color, quote = u.fse_quote_color;
    ask_color(e, "\r\nNew text color. (Enter)=no change? ", text, e.text_color);
    if (e.n.call.connected) ask_color(e, "\r\nNew quoted text color. (Enter)=no change? ", quote, e.quote_color);
    u.fse_text_color = text;
    u.fse_quote_color = quote;
    if (!e.n.call.connected) {
        e.end = End::lost;
        return;
    }
    redraw_everything(e);
}

}  // namespace

void command_prompt(Editor& e) {
    MsgSession& n = e.n;
    go_to(e, kStatusRow, 1);
    use_color(e, kColorPrompt);
    out_str(n, kEraseLine);
    out_str(n, "(A)bort, (C)olor change, (S)ave, (?)Help, (Enter)=return? ");
    const int k = prompt_key(n);
    dumpRbuf(n);
    if (k == kKeyLost) {
        e.end = End::lost;
        return;
    }
    switch (k) {
    case '?':
        show_help(n, kHelpEditor);
        redraw_everything(e);
        break;
    case 'A': abort_question(e); break;
    case 'C': color_change(e); break;
    case 'S': save_text(e); break;
    default: redraw_everything(e); break;
    }
}

// Lines go to the message with their CR LF.  A save that fails keeps the
// text in the editor as it was (save_message has told the caller why), and
// the status row says so: nothing typed is lost without a word.
void save_text(Editor& e) {
    for (int i = 0; i <= e.last; ++i) set_text(e.line(i), std::string(e.text(i)) + "\r\n");
    e.d.line_count = e.last + 1;
    go_to(e, kBottomRow, 1);
    out_str(e.n, kEraseLine);
    if (save_message(e.n)) {
        e.end = End::saved;
        set_color(e.n, kColorNormal);
        return;
    }
    for (int i = 0; i <= e.last; ++i) set_text(e.line(i), e.text(i).substr(0, e.len(i) - 2));
    if (!e.n.call.connected) {
        e.end = End::lost;
        return;
    }
    redraw_everything(e);
    go_to(e, kStatusRow, 1);
    use_color(e, kColorError);
    out_str(e.n, "Message not saved. Your text is kept: ^Z saves again.");
    use_color(e, e.text_color);
    place_cursor(e);
}

}  // namespace qv::fse
