// The caller's user list: every user of the board, or those whose name holds
// the text the caller typed, with city and the first and last call dates.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "formats/text.h"
#include "node/comm/terminal.h"
#include "node/users/session.h"
#include "node/users/user_store.h"
#include "node/users/userfile.h"
#include "platform/clock.h"
#include "platform/file.h"

namespace qv {

namespace {

constexpr int kSearchMax = 29;
constexpr size_t kListBuffer = 30000;
constexpr int kColorPrompt = 11;
constexpr int kColorInput = 15;
constexpr int kColorHeader = 14;
constexpr int kColorRule = 15;
constexpr int kColorList = 3;
// With a 25-line screen the first page holds 21 users (3 + 21 = 24) and the later ones 24, as
// next_line starts again from 0.
constexpr int kFirstLine = 3;  // the header lines already on the screen
constexpr int kMinScreenLines = 10;
constexpr int kSlot = 36;

// MM-DD-YY of a clock value.
std::string list_date(time32 t) {
    const std::tm tm = plat::local_tm(t);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.2d-%.2d-%.2d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100);
    return buf;
}

std::string_view slot_at(const char* rec, int64_t off) {
    // A name that fills all 36 bytes has no terminating zero, so the length is bounded by the
    // slot.
    return std::string_view(rec + off, strnlen(rec + off, kSlot));
}

time32 time_at(const char* rec, int64_t off) {
    time32 t;
    // Copied bytewise because a record in the read buffer need not be aligned for a time32.
    std::memcpy(&t, rec + off, sizeof t);
    return t;
}

std::string list_line(const UserFiles& uf, const char* rec) {
    const std::string name(slot_at(rec, uf.name_off));
    const std::string city(slot_at(rec, uf.city_off));
    char buf[160];
    // The precisions cut long text so that the columns hold: 24+4+24+4+8+5+8 makes 77 characters,
    // within an 80-column row.
    std::snprintf(buf, sizeof buf, "%-24.24s    %-24.23s    %s     %s\r\n", name.c_str(), city.c_str(),
                  list_date(time_at(rec, uf.first_off)).c_str(),
                  list_date(time_at(rec, uf.last_off)).c_str());
    return buf;
}

// Counts a listed line; at the end of a page asks whether to go on.
bool next_line(Session& n, int& lines) {
    // One row is kept for the prompt. A length below 10, even 0, counts as 10 and gives pages of
    // 9.
    const int page = std::max<int>(n.call.user.screen_lines, kMinScreenLines) - 1;
    if (++lines < page) return true;
    out_color_str(n, kColorPrompt, "More ");
    const int answer = ask_yes(n, kColorPrompt);
    // Back to the start of the row, so that the next user is written over the prompt.
    out_str(n, "\r");
    set_color(n, kColorList);
    lines = 0;
    return answer == 'Y';
}

}  // namespace

void user_list(Session& n) {
    if (!wait_user_locks(n)) return;
    cls(n);
    char prompt[96];
    std::snprintf(prompt, sizeof prompt, "%s User List: enter search string (%s)=all users? ",
                  n.call.on_main_board ? "Main Board" : "Sub-Board", n.call.key_label);
    out_color_str(n, kColorPrompt, prompt);
    char typed[kSearchMax + 1] = {};
    get_line_color(n, kColorInput, typed, kSearchMax);
    const std::string search = upper(slot_text(typed));
    cls(n);
    out_color_str(n, kColorHeader,
                  "User                        City/State                 User Since   Last Called\r\n");
    out_color_str(n, kColorRule, std::string(80, '-'));
    out_str(n, "\r\n");
    set_color(n, kColorList);

    const UserFiles uf = current_user_files(n);
    plat::File f;
    if (plat::open_file(f, uf.data_path, plat::Access::read, plat::Share::deny_none) == plat::IoErr::ok) {
        const size_t rec = static_cast<size_t>(uf.rec_size);
        std::vector<char> buf((kListBuffer / rec + 1) * rec);
        // Holds the tail of a record split between two reads. With 1000-byte records, a read of
        // 2500 bytes lists two and leaves 500 here for the next read to complete; a partial record
        // at the end of the file is never listed.
        std::string carry;
        int lines = kFirstLine;
        bool more = true;
        for (long got; more && (got = f.read(buf.data(), buf.size())) > 0;) {
            carry.append(buf.data(), static_cast<size_t>(got));
            size_t at = 0;
            for (; more && carry.size() - at >= rec; at += rec) {
                const char* r = carry.data() + at;
                // A user left out here does not count towards the page.
                if (!search.empty() && upper(slot_at(r, uf.name_off)).find(search) == std::string::npos)
                    continue;
                out_str(n, list_line(uf, r));
                // The connection is tested first, so a lost caller gets no prompt; false ends both
                // loops.
                more = n.call.connected && next_line(n, lines);
            }
            carry.erase(0, at);
        }
    }
    if (n.call.connected) any_key(n);
}

}  // namespace qv
