// The full-screen editor's tests: a caller with ANSI color who chose the
// editor, in the message base of the message tests, and the bytes the editor
// is expected to send (the title bar, cursor positions, rows).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "formats/user.h"
#include "node/msgs/editors.h"
#include "node/msgs/message_base.h"
#include "tests/msgs/msgs_fixtures.h"

namespace qv::test {

inline const std::string kCls = "\033[2J\033[H";
inline const std::string kTitleText =
    "       Corvale Full Screen Editor          ^K ?  help        Insert             \r\n\n";
inline const std::string kQuoteBarText =
    "    \x18 \x19 keys to scroll.   (Enter) to quote line.  ^W to close quote window     ";
inline const std::string kBlue = "\033[0;1;44m";
inline const std::string kOff = "\033[0m";
inline const std::string kCyan = "\033[0;36;40m";     // the text color after a reset
inline const std::string kYellow = "\033[1;33;40m";   // the quote color after normal text
inline const std::string kRed = "\033[1;31;40m";      // color 12
inline const std::string kWhite = "\033[1;37;40m";    // color 15

// "\033[row;colH"
inline std::string at(int row, int col) {
    return "\033[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

inline std::string title_bar(std::string_view flag = "OFF", std::string_view attr = kBlue) {
    return at(1, 1) + std::string(attr) + kTitleText + kOff + at(1, 70) + std::string(attr) + std::string(flag) +
           kOff;
}

// The screen when the editor starts: cleared, the title bar, the cursor at
// row 3 in the text color.
inline std::string editor_start() { return kCls + title_bar() + kCyan + at(3, 1); }

// What the editor sends when it saves, up to save_message's own texts.
inline const std::string kSaving = at(22, 1) + "\033[K" + kCls;

// "\b \b" k times.
inline std::string rub(size_t k) {
    std::string s;
    for (size_t i = 0; i < k; ++i) s += "\b \b";
    return s;
}

// `out` must end with `want`.
inline void expect_tail(const std::string& out, const std::string& want,
                        qv::test::Where where = qv::test::Where::current()) {
    const std::string got = out.substr(out.size() - std::min(out.size(), want.size()));
    EXPECT_EQ(visible(got), visible(want)) << "at line " << where.line() << " of all: " << visible(out);
}

inline std::string repeat(const std::string& key, int k) {
    std::string s;
    for (int i = 0; i < k; ++i) s += key;
    return s;
}

// Cursor keys as the caller's terminal sends them.
inline const std::string kUp = "\033[A", kDown = "\033[B", kRight = "\033[C", kLeft = "\033[D";
inline const std::string kEnd = "\033[K", kPgUp = "\033[M", kHome = "\033[H";
inline const std::string kPgDn = "\033[H\033[2J";
// Del as today's terminals send it; their Backspace sends DEL (127).
inline const std::string kDelKey = "\033[3~";

inline std::string ctrl(char c) { return std::string(1, static_cast<char>(c - '@')); }

struct FullScreen : ::testing::Test {
    MsgBoard b;
    MsgSession& n = b.t.n;

    FullScreen() {
        n.call.user.flags = uf_ansi_color | uf_fse;
        n.call.graphics = gfx_ansi_color;
    }

    void SetUp() override { b.open(); }

    // The message as enter_message hands it to the editor: to All, the text
    // buffer allocated; `quote` is the answered message's lines.
    void draft(const std::vector<std::string>& quote = {}) {
        Draft& d = n.msgs.draft;
        d = Draft{};
        set_slot(d.to, "All");
        set_slot(d.subject, "Test");
        d.lines.assign(static_cast<size_t>(n.msgs.max_lines), TextLine{});
        for (const std::string& q : quote) {
            TextLine l{};
            set_slot(l.text, q);
            d.quote_lines.push_back(l);
        }
        d.quote = !quote.empty();
    }

    int run() {
        if (n.msgs.draft.lines.empty()) draft();
        return fs_editor(n);
    }

    // Types `keys` at once and runs the editor.
    int run_typing(std::string_view keys) {
        b.t.type(keys);
        return run();
    }

    // Types `keys` at once and runs the editor until the caller hangs up a
    // minute later, so that the screen and the text are left as the keys
    // made them.
    void edit(std::string_view keys) {
        b.t.line.set_carrier(true);  // the caller of the case before hung up
        n.call.connected = 1;
        b.t.type(keys);
        b.t.line.hang_up_at(b.t.clock.now_ms() + 60000);
        EXPECT_EQ(run(), 0) << "nothing is saved when the caller is lost";
    }

    // Line i of the text buffer.
    std::string text(int i) const { return std::string(slot_text(n.msgs.draft.lines.at(static_cast<size_t>(i)).text)); }
    int length(int i) const { return n.msgs.draft.lines.at(static_cast<size_t>(i)).length; }
    bool quoted(int i) const { return n.msgs.draft.lines.at(static_cast<size_t>(i)).quote != 0; }

    // What the editor sent, without the start of the screen.
    std::string after_start() {
        const std::string out = b.t.output();
        const std::string start = editor_start();
        EXPECT_EQ(out.substr(0, start.size()), start) << visible(out);
        return out.size() >= start.size() ? out.substr(start.size()) : std::string();
    }

    // What the editor sent between its start and its save.
    std::string until_save(const std::string& out) {
        const std::string start = editor_start();
        EXPECT_EQ(out.substr(0, start.size()), start) << visible(out);
        const size_t end = out.find(kSaving);
        EXPECT_NE(end, std::string::npos) << visible(out);
        if (end == std::string::npos || end < start.size()) return out;
        return out.substr(start.size(), end - start.size());
    }

    std::string saved_text() {
        const std::vector<MessageIndexEntry> idx = b.index(0);
        return idx.empty() ? std::string("(nothing saved)") : b.text_of(idx.back());
    }

    std::string row(int r) const { return b.t.screen_row(r); }
    uint8_t attr(int col, int r) const { return n.screen.cell(col, r).attr; }
};

}  // namespace qv::test
