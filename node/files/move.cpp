// The SysOp's move of marked files from the area in view to another area:
// the files are moved by the platform (never by a command line built from
// file names), their lines appended to the target's listing and taken out of
// the listing in view.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/text.h"
#include "node/comm/terminal.h"
#include "node/comm/log.h"
#include "node/files/file_session.h"
#include "node/files/file_areas.h"
#include "node/files/listing.h"
#include "node/files/listing_file.h"
#include "platform/file.h"

namespace qv {

namespace {

// Moves the marked entries of the current area in three stages: the target area is asked for, each
// file is moved or its missing entry offered for deletion, and then both listings are updated. Two
// lists carry the results between the stages: `moved` holds the lines to append to the target, and
// `gone` holds the lines to take out of the current listing. Lines moved are in both lists, while
// entries dropped because their file is missing are only in `gone`. The listings are touched only
// after the last file has been handled.
constexpr int kErrFree = 3;
constexpr int kErrOpen = 4;
constexpr int kErrWrite = 5;
constexpr int kColorError = 12;
constexpr int kColorBright = 15;
constexpr int kEnter = 13;
constexpr int64_t kNothingPauseMs = 1000;
constexpr int kAnswerMax = 3;
constexpr std::string_view kMovedLine = "** MOVED **\r\n";
constexpr std::string_view kMoveMark = "** MOVE";

// The target area the SysOp names: 0-based, -1 to stop.
int ask_target(FileSession& n) {
    for (;;) {
        if (!test_cd(n)) return -1;
        show_area_screen(n);
        out_color_str(n, n.call.prompt_color,
                      n.call.mouse_mode ? "\r\nSelect area to move files to. [ List ]  [ Quit ]"
                                        : "\r\nArea# to move files to (1-" + std::to_string(area_count(n)) +
                                              "), (L)ist, (Q)uit? ");
        const std::string a = upper(read_answer(n, n.call.input_color, kAnswerMax));
        // The empty answer has to be caught here: the digit test below would let it through, and
        // std::stoi throws on an empty string.
        if (a.empty() || a == "Q") return -1;
        // Going round again redraws the area screen, which is all that L asks for.
        if (a == "L") continue;
        if (!std::all_of(a.begin(), a.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            out_color_str(n, kColorError, "Invalid Entry!");
            continue;
        }
        // The digits fit an int, because the answer was read with a limit of three characters.
        const int t = std::stoi(a);
        if (t < 1 || t > area_count(n)) {
            out_color_str(n, kColorError, "Entry out of range!");
            continue;
        }
        // The SysOp counts areas from 1 and the tables from 0, so an answer of 12 becomes 11.
        return t - 1;
    }
}

// Y, Enter, a key code of 0 and kKeyDone all mean yes; another key keeps the entry. The choice is
// echoed as Y or N whichever key gave it.
bool drop_missing_entry(FileSession& n, const std::string& name) {
    out_color_str(n, kColorError, "\r\n" + name + " not found");
    out_color_str(n, kColorError, "\r\nDelete this entry, (Enter)=yes? ");
    const int k = upper(get_key(n));
    const bool yes = k == 'Y' || k == kEnter || k == 0 || k == kKeyDone;
    out_str(n, yes ? "Y\r\n" : "N\r\n");
    return yes;
}

// Moves one entry's file; true when it now lies in the target area.
bool move_one(FileSession& n, const std::string& name, int target) {
    const std::string dos_from = area_path(n, n.files.current) + name;
    const std::string host_from = find_in_dir(n, area_path(n, n.files.current), name);
    const std::string dos_to = area_path(n, target) + name;
    out_color_str(n, kColorBright, "\r\nMoving " + dos_from + " to " + dos_to);
    const std::string host_to = n.paths.resolve(dos_to);
    // Source and target are compared both as DOS paths and as resolved host paths, ignoring case,
    // so two areas that lead to the same directory are caught even when their DOS paths differ.
    // The refusal is logged, and the entry stays in the listing because the caller records it only
    // on true.
    if (upper(dos_from) == upper(dos_to) || upper(host_from) == upper(host_to)) {
        errlog(n, kErrFree, "moving " + dos_from + " to " + dos_to);
        return false;
    }
    return plat::move_file(host_from, host_to) == plat::IoErr::ok;
}

void append_to_target(FileSession& n, int target, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    const std::string dos = area_path(n, target) + "FILES.BBS";
    const std::string host = n.paths.resolve(dos);
    plat::File f;
    // The listing is created only when the first open reports that it does not exist; another
    // failure is logged and nothing is appended.
    plat::IoErr e = plat::open_file_retry(f, host, plat::Access::read_write, plat::Share::deny_write);
    if (e == plat::IoErr::not_found)
        e = plat::open_file_retry(f, host, plat::Access::read_write, plat::Share::deny_write,
                                  plat::Create::if_missing);
    if (e != plat::IoErr::ok) {
        errlog(n, kErrOpen, dos);
        return;
    }
    std::string text;
    for (const std::string& l : lines) {
        text += l;
        // A line that came without its LF gets CR LF here, so that the next one does not run on
        // from it.
        if (text.empty() || text.back() != '\n') text += "\r\n";
    }
    if (!append_listing_text(f, text)) return;
    // The count follows the listing only after a successful append.
    uint16_t& count = n.files.line_count[static_cast<size_t>(target)];
    count = add_sat16(count, static_cast<long>(lines.size()));
}

bool gone_line(std::string_view line, const std::vector<std::string>& gone) {
    for (const std::string& g : gone)
        if (same_entry(line, g)) return true;
    return false;
}

// The listing written back without the moved and dropped lines (nor any
// earlier "** MOVE" line).  It is read again under the deny-write open, so
// that what other nodes appended since the view read it stays; the view shows
// "** MOVED **" where the entries were.
void rewrite_listing(FileSession& n, ListView& view, const std::vector<std::string>& gone) {
    // The view is changed before the file is opened, so it shows the moves even if the open fails.
    for (ListLine& l : view.lines)
        if (gone_line(l.text, gone)) l.text = std::string(kMovedLine);
    const std::string dos = area_path(n, n.files.current) + "files.bbs";
    plat::File f;
    if (plat::open_file_retry(f, n.paths.resolve(dos), plat::Access::read_write, plat::Share::deny_write) !=
        plat::IoErr::ok)
        return;
    const int64_t size = f.size();
    // A negative size is taken as 0 here, since as a size_t it would ask for an enormous string;
    // the test below then rejects it.
    std::string now(static_cast<size_t>(std::max<int64_t>(size, 0)), '\0');
    if (size < 0 || f.seek(0) != plat::IoErr::ok || f.read(now.data(), now.size()) != static_cast<long>(now.size())) {
        errlog(n, kErrOpen, dos);
        return;
    }
    std::string text;
    for (const std::string& l : split_text_lines(now, kListingLineMax))
        if (!gone_line(l, gone) && upper(std::string_view(l).substr(0, kMoveMark.size())) != kMoveMark) text += l;
    if (f.truncate(0) != plat::IoErr::ok || f.seek(0) != plat::IoErr::ok ||
        f.write(text.data(), text.size()) != plat::IoErr::ok)
        errlog(n, kErrWrite, dos);
}

}  // namespace

void move_marked(FileSession& n, ListView& view) {
    FileAreas& fa = n.files;
    // Callers below the co-SysOp level are turned away without a message.
    if (n.call.user.security_level < n.cfg.cosysop_level) return;
    if (fa.marked.empty()) {
        out_color_str(n, kColorError, "\r\nNo files marked for moving!");
        wait_ms(n, kNothingPauseMs);
        return;
    }
    const int target = ask_target(n);
    // Stopping at the area question leaves the marks as they were.
    if (target < 0) return;
    std::vector<std::string> moved, gone;
    for (const MarkedEntry& e : fa.marked) {
        const std::string line(slot_text(e.line));
        const std::string name = entry_name(line);
        // The source path is built from the current area alone, so an entry marked in another area
        // is reported and passed over.
        if (e.area != fa.current) {
            out_color_str(n, kColorError, "\r\n" + name + " is not in current file area, cannot move");
            continue;
        }
        if (!find_in_dir(n, area_path(n, fa.current), name).empty()) {
            if (move_one(n, name, target)) {
                moved.push_back(line);
                gone.push_back(line);
            }
        } else if (drop_missing_entry(n, name)) {
            gone.push_back(line);
        }
    }
    out_color_str(n, kColorBright, "\r\nUpdating file listings\r\n");
    // The append comes before the rewrite, so an interruption between the two leaves an entry in
    // both listings and not in neither.
    append_to_target(n, target, moved);
    rewrite_listing(n, view, gone);
    // The whole list is cleared, including entries that were passed over or whose move failed;
    // these must be marked again for another try.
    fa.marked.clear();
}

}  // namespace qv
