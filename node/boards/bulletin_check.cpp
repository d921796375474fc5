// The new-bulletin check.  Nothing is stored: a bulletin is new when its file
// is dated in or after the minute of the caller's last visit to this board
// (the end of his last call on the Main board, the last time he left a
// sub-board, or for a first visit the time of this entry).  The bulletins are
// numbered without gaps; the first missing number ends the check.
#include <cstdio>
#include <string>
#include <vector>

#include "node/boards/bulletins.h"
#include "node/comm/display.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/comm/log.h"
#include "node/boards/board_session.h"
#include "platform/clock.h"
#include "platform/dirsearch.h"

namespace qv {

namespace {

constexpr int kColorError = 12;
constexpr int kEventText = 21;
constexpr size_t kMaxListed = 100;   // the new bulletins offered in one check
constexpr int kLastShown = 127;      // the list keeps each number in a signed byte

time32 reference_time(const BoardSession& n) {
    return n.call.on_main_board ? n.call.user.last_call_time : n.call.sub_user.last_call_time;
}

// The first file of the listing named "BULLET<number>.*", or nullptr.
const plat::DirEntry* bulletin_file(const std::vector<plat::DirEntry>& files, int number) {
    char pattern[32];
    std::snprintf(pattern, sizeof pattern, "BULLET%d.*", number);
    for (const plat::DirEntry& e : files)
        if (plat::dos_wild_match(pattern, e.name)) return &e;
    return nullptr;
}

// Steps through BULLET1, BULLET2, ... showing a "." for each old one and the
// number of each new one; the new ones, in order.
std::vector<int> list_new(BoardSession& n, const BulletinStamp& ref) {
    const std::string dir(slot_text(n.board().bulletins_path));
    const std::vector<plat::DirEntry> files = plat::find_files(n.paths, dir + "BULLET*.*");
    std::vector<int> found;
    bool any = false;
    for (int number = 1;; ++number) {
        const plat::DirEntry* e = bulletin_file(files, number);
        if (!e) break;
        if (!bulletin_is_new(bulletin_stamp(plat::local_tm(e->mtime)), ref)) {
            out_char(n, '.');
            continue;
        }
        if (!any) {
            out_color_str(n, n.board().colors[color_output], "\r\nNew bulletin(s) - #");
            set_color(n, n.board().colors[color_input]);
            drain_output(n);
            any = true;
        }
        if (found.size() < kMaxListed) found.push_back(number);
        char text[16];
        std::snprintf(text, sizeof text, " %d", number);
        out_str(n, text);
    }
    // Only the numbers a signed byte holds are shown.
    std::erase_if(found, [](int number) { return number > kLastShown; });
    return found;
}

// The caller's no to one of the questions.
bool declined(BoardSession& n, std::string_view question) {
    const int color = n.board().colors[color_output];
    out_color_str(n, color, question);
    if (ask_yes(n, color) == 'Y') return false;
    out_color_str(n, n.board().colors[color_input], " N\r\n\n");
    return true;
}

void show_bulletin(BoardSession& n, int number) {
    char name[24];
    std::snprintf(name, sizeof name, "BULLET%d", number);
    showa(n, scr_bulletins, name);
    char text[48];
    std::snprintf(text, sizeof text, "Read bulletin #%d", number);
    syslog(n, kEventText, text);
}

// The end of the bulletins: a key from the caller, whatever it is.
void wait_key(BoardSession& n) {
    out_color_str(n, kColorError, "\r\n\nLast new bulletin, any key to continue...");
    wait_input(n);
    if (!n.call.connected) return;
    n.term.mouse_clicked = 0;
    (void)poll_key(n);
    dumpRbuf(n);
}

}  // namespace

BulletinStamp bulletin_stamp(const std::tm& t) {
    // The digits of "%.2d%.2d%.2d%.2d" as one number.
    const long mmddhhmm = ((t.tm_mon + 1) * 100L + t.tm_mday) * 10000L + t.tm_hour * 100L + t.tm_min;
    return {t.tm_year + 1900, mmddhhmm};
}

bool bulletin_is_new(const BulletinStamp& file, const BulletinStamp& ref) {
    return file.year > ref.year || (file.year == ref.year && file.mmddhhmm >= ref.mmddhhmm);
}

void new_bulletins(BoardSession& n) {
    cls(n);
    if (n.call.user.security_level < n.menus.bulletin_security) return;
    const BulletinStamp ref = bulletin_stamp(plat::local_tm(reference_time(n)));
    const std::vector<int> listed = list_new(n, ref);
    if (listed.empty()) {
        out_color_str(n, kColorError, "\r\nNo new bulletins.");
        drain_output(n);
        // The mail check clears the screen next: only an expert caller, who
        // knows that nothing shown means nothing new, goes on at once.
        if (prompt_level(n.call.user) != PromptLevel::expert) pause_to_read(n);
        return;
    }
    if (declined(n, "\r\nRead new bulletin(s)")) return;
    for (size_t i = 0; i < listed.size(); ++i) {
        if (!test_cd(n)) return;
        show_bulletin(n, listed[i]);
        if (i + 1 == listed.size()) break;
        char question[32];
        std::snprintf(question, sizeof question, "\r\nRead bulletin #%d", listed[i + 1]);
        if (declined(n, question)) return;
    }
    wait_key(n);
}

}  // namespace qv
