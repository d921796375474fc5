// FILECTRL.DAT, the name lookups across the areas and the work directory,
// the wildcard match of batch downloads and the append of an upload's entry.
#include "node/files/file_areas.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "formats/text.h"
#include "platform/record_io.h"
#include "node/comm/terminal.h"
#include "node/comm/log.h"
#include "node/files/file_session.h"
#include "node/files/cdrom.h"
#include "node/files/listing_file.h"
#include "platform/dirsearch.h"
#include "platform/file.h"

namespace qv {

namespace {

constexpr int kErrOpen = 4;
constexpr int kErrMemory = 6;
constexpr int kColorBright = 15;
constexpr int kColorNormal = 7;
constexpr int kWorkNameMax = 8;
constexpr int kDescriptionMax = 45;
constexpr int kSizeColumn = 21;  // the size of an entry ends in this column
constexpr const char* kFileCtrl = "FILECTRL.DAT";
constexpr const char* kWildList = "w.tmp";
constexpr std::string_view kPrivateListing = "PRIVATE.BBS";
constexpr const char* kPublicListing = "files.bbs";
constexpr const char* kPrivateFile = "private.bbs";

// A character that may stand in a name a caller typed: what DOS allows in a
// name less everything a shell or a path would read as more than a letter.
bool name_char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

// The caller's name as the stem of his archive of extracted files: its first
// word, upper case, at most 8 characters, and only characters a file name
// may hold (a name is free text; the stem becomes a path).
std::string make_work_name(std::string_view name) {
    const size_t start = name.find_first_not_of(' ');
    std::string w;
    if (start == std::string_view::npos) return w;
    for (size_t i = start; i < name.size() && name[i] != ' '; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (!name_char(c)) continue;
        if (static_cast<int>(w.size()) == kWorkNameMax) break;
        w += static_cast<char>(upper(c));
    }
    return w;
}

// FILECTRL.DAT of the current board: its startup path, or on a sub-board the
// node's own copy below it.
std::string filectrl_path(const FileSession& n) {
    std::string dir(slot_text(n.board().startup_path));
    if (!n.call.on_main_board) dir += "NODE" + std::to_string(n.call.node_num) + "\\";
    return dir + kFileCtrl;
}

std::string host_dir_of(const FileSession& n, const std::string& dos_dir) {
    std::string host = n.paths.resolve(dos_dir);
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    return host;
}

// Area 1's directory, which receives every upload: a file there that its
// listing does not name is still arriving or under test, was left by a
// transfer cut off, or is a private upload.
bool upload_dir(const FileSession& n, const std::string& dos_dir) {
    const std::string first = area_path(n, 0);
    if (first.empty() || dos_dir.empty()) return false;
    const std::string host = host_dir_of(n, dos_dir);
    return !host.empty() && host == host_dir_of(n, first);
}

std::string listing_of(const FileSession& n, const std::string& dos_dir, std::string_view listing) {
    const std::string host = find_in_dir(n, dos_dir, listing);
    std::string text;
    if (!host.empty()) (void)plat::read_whole_file(host, text);
    return text;
}

// Whether a file of the upload directory is offered by name: its listing
// names it, or, to callers of the co-SysOp level (who release private
// uploads), the private listing does.
bool offered_by_name(const FileSession& n, const std::string& dos_dir, std::string_view name) {
    if (listing_names(listing_of(n, dos_dir, kPublicListing), name)) return true;
    const uint16_t cosysop = n.cfg.cosysop_level;
    return cosysop > 0 && n.call.user.security_level >= cosysop &&
           listing_names(listing_of(n, dos_dir, kPrivateFile), name);
}

// Looks for `name` in one directory: a file of size 0 is deleted (a failed
// upload's remains) and does not count.  In the upload directory only what
// is listed counts; anything else there is left alone.
bool look_in(FileSession& n, const std::string& dos_dir, std::string_view name) {
    std::string dos_found;
    const std::string host = find_in_dir(n, dos_dir, name, &dos_found);
    if (host.empty()) return false;
    if (upload_dir(n, dos_dir) && !offered_by_name(n, dos_dir, dos_found.substr(dos_dir.size()))) return false;
    const int64_t size = plat::file_size(host);
    if (size <= 0) {
        (void)plat::remove_file(host);
        return false;
    }
    n.files.found_path = dos_found;
    // DOS sizes are 32 bits: a larger file is held to the largest one.
    n.files.found_size = static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
    return true;
}

void announce_lookup(FileSession& n, std::string_view name, int mode) {
    if (mode == 0) {
        out_color_str(n, n.call.prompt_color, "\r\nSearching for ");
        out_color_str(n, n.call.input_color, upper(name));
    } else {
        out_color_str(n, n.call.prompt_color, "Checking");
    }
}

}  // namespace

// ---- names and paths --------------------------------------------------------

bool plain_dos_name(std::string_view name, bool wildcards) {
    if (name.empty() || name.size() > static_cast<size_t>(kDosNameMax)) return false;
    int dots = 0;
    size_t stem = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c == '.') {
            if (i == 0 || ++dots > 1) return false;
            continue;
        }
        if (wildcards && (c == '*' || c == '?')) {
            if (!dots) ++stem;
            continue;
        }
        if (!name_char(c)) return false;
        if (!dots) ++stem;
    }
    return stem > 0;
}

std::string entry_name(std::string_view line) {
    const size_t end = line.find_first_of(" \r\n");
    std::string_view name = line.substr(0, end);
    if (name.size() > static_cast<size_t>(kDosNameMax)) name = name.substr(0, kDosNameMax);
    return std::string(name);
}

bool same_entry(std::string_view a, std::string_view b) {
    return a.substr(0, kMarkedCompare) == b.substr(0, kMarkedCompare);
}

int area_count(const FileSession& n) { return static_cast<int>(n.files.table.size()); }

std::string area_path(const FileSession& n, int area) {
    if (area < 0 || area >= area_count(n)) return {};
    return std::string(slot_text(n.files.table[static_cast<size_t>(area)].path));
}

bool area_visible(const FileSession& n, int area) {
    if (area < 0 || area >= area_count(n)) return false;
    const uint16_t need = n.files.table[static_cast<size_t>(area)].min_security;
    return n.call.user.security_level >= need;
}

std::string temp_dir(const FileSession& n) { return std::string(slot_text(n.cfg.temp_dir)); }

std::string find_in_dir(const FileSession& n, const std::string& dos_dir, std::string_view name,
                        std::string* dos_found) {
    if (dos_dir.empty() || !plain_dos_name(name)) return {};
    const std::string host_dir = n.paths.resolve(dos_dir);
    if (host_dir.empty()) return {};
    std::string stored;
    if (!plat::find_name_ignoring_case(host_dir, name, stored)) return {};
    const std::string host = host_dir + (host_dir.back() == '/' ? "" : "/") + stored;
    if (!plat::file_exists(host)) return {};
    if (dos_found) *dos_found = dos_dir + stored;
    return host;
}

// ---- the table ----------------------------------------------------------------

void clear_work_dir(FileSession& n) {
    const std::string dir = temp_dir(n);
    // Without a work directory the pattern would name the current one.
    if (dir.empty()) return;
    for (const plat::DirEntry& e : plat::find_files(n.paths, dir + "*.*")) (void)plat::remove_file(e.host_path);
}

int load_file_areas(FileSession& n, int mode) {
    FileAreas& fa = n.files;
    if (mode == 0) {
        fa.table.clear();
        fa.line_count.clear();
        fa.marked.clear();
        fa.marking = false;
        fa.loaded = false;
        return 1;
    }
    fa.work_name = make_work_name(slot_text(n.call.user.name));
    fa.page_len = n.call.user.screen_lines - 1;
    const std::string dos = filectrl_path(n);
    plat::File f;
    if (plat::open_file(f, n.paths.resolve(dos), plat::Access::read, plat::Share::deny_none) != plat::IoErr::ok) {
        errlog(n, kErrOpen, dos);
        return 0;
    }
    clear_work_dir(n);
    if (!read_records(f, fa.table, kMaxFileAreas)) {
        errlog(n, kErrMemory, dos);
        return 0;
    }
    f.close();
    fa.line_count.assign(fa.table.size(), 0);
    if (fa.current >= area_count(n)) fa.current = 0;
    fa.marked.clear();
    fa.marked.reserve(kMaxMarked);
    fa.marking = true;
    fa.loaded = true;
    n.term.cur_file_area_name = fa.table.empty() ? std::string() : std::string(slot_text(fa.table[fa.current].title));
    return 1;
}

// ---- lookups -------------------------------------------------------------------

// Only plain names are looked up: a drive, a directory, ".." or a wildcard in
// what the caller typed never reaches a path.  The current area is tried
// first only while the caller meets its security, as every other area.
int find_file(FileSession& n, std::string_view name, int mode) {
    announce_lookup(n, name, mode);
    if (same_text(name, kPrivateListing) || !plain_dos_name(name)) return 0;
    if (cdrom_present(n)) return cdrom_find_file(n, name);
    FileAreas& fa = n.files;
    if (area_visible(n, fa.current) && look_in(n, area_path(n, fa.current), name)) return 1;
    if (look_in(n, temp_dir(n), name)) return 1;
    set_color(n, kColorBright);
    for (int a = 0; a < area_count(n); ++a) {
        if (!area_visible(n, a)) continue;
        out_char(n, '.');
        if (a == fa.current) continue;
        if (look_in(n, area_path(n, a), name)) {
            set_color(n, kColorNormal);
            return 1;
        }
    }
    set_color(n, kColorNormal);
    return 0;
}

int cdrom_find_file(FileSession& n, std::string_view name) {
    CdromDirs cd;
    if (!read_cdrom(n, cd)) return 0;
    for (const CdromDir& d : cd.dirs) {
        if (n.call.user.security_level < d.min_security) continue;
        out_char(n, '.');
        if (look_in(n, d.path, name)) return 1;
    }
    // A name beyond every bin has no directory on the disc: it is not found
    // (the bare name would be looked up in the node's own directory).
    const std::string bin = cdrom_bin_for(cd, name);
    out_char(n, '.');
    if (!bin.empty() && look_in(n, bin, name)) return 1;
    set_color(n, kColorNormal);
    return 0;
}

int list_matching_files(FileSession& n, std::string_view pattern) {
    if (!plain_dos_name(pattern, true)) return 0;
    const std::string list = temp_dir(n) + kWildList;
    plat::File out;
    if (plat::open_file(out, n.paths.resolve(list), plat::Access::read_write, plat::Share::deny_write,
                        plat::Create::truncate) != plat::IoErr::ok)
        return 0;
    std::vector<std::string> dirs;
    CdromDirs cd;
    if (cdrom_present(n)) {
        if (read_cdrom(n, cd)) {
            for (const CdromDir& d : cd.dirs)
                if (n.call.user.security_level >= d.min_security) dirs.push_back(d.path);
            for (const CdromDir& d : cd.bins)
                if (n.call.user.security_level >= d.min_security) dirs.push_back(d.path);
        }
    } else {
        for (int a = 0; a < area_count(n); ++a)
            if (area_visible(n, a)) dirs.push_back(area_path(n, a));
    }
    int count = 0;
    std::string text;
    for (const std::string& dir : dirs) {
        // The upload directory offers only what its listing names: never a
        // file still arriving or under test, nor a private upload.
        const bool uploads = upload_dir(n, dir);
        const std::string listed = uploads ? listing_of(n, dir, kPublicListing) : std::string();
        for (const plat::DirEntry& e : plat::find_files(n.paths, dir + std::string(pattern))) {
            // Only names that a DOS directory could hold: the lines are split
            // at blanks again, and the names reach the driver's list.
            if (same_text(e.name, kPrivateListing) || !plain_dos_name(e.name)) continue;
            if (uploads && !listing_names(listed, e.name)) continue;
            text += dir + e.name + " " + e.name + " " + std::to_string(e.size) + "\r\n";
            ++count;
        }
    }
    if (out.write(text.data(), text.size()) != plat::IoErr::ok) return 0;
    return count;
}

// ---- listing entries -------------------------------------------------------------

std::string listing_entry_line(std::string_view name, int64_t size, time32 date,
                               std::string_view description) {
    const std::string size_text = std::to_string(size);
    std::string line = upper(name.substr(0, kDosNameMax));
    const int pad = kSizeColumn - static_cast<int>(line.size()) - static_cast<int>(size_text.size());
    if (pad > 0) line.append(static_cast<size_t>(pad), ' ');
    line += size_text;
    const std::tm tm = plat::local_tm(date);
    char when[32];
    std::snprintf(when, sizeof when, "  %.2d-%.2d-%d  ", tm.tm_mon + 1, tm.tm_mday, tm.tm_year);
    line += when;
    line += description.substr(0, kDescriptionMax);
    line += "\r\n";
    return line;
}

void add_listing_entry(FileSession& n, std::string_view file_name, std::string_view description, bool is_private) {
    const std::string dir = area_path(n, 0);
    if (dir.empty()) return;
    std::string dos_found;
    const std::string host_file = find_in_dir(n, dir, file_name, &dos_found);
    if (host_file.empty()) return;
    const std::string stored = dos_found.substr(dir.size());
    const std::string dos = dir + (is_private ? "private.bbs" : "files.bbs");
    const std::string host = n.paths.resolve(dos);
    // A node that writes the listing back whole holds it deny-write for a
    // moment: the open waits for it as a lock is waited for.
    plat::File f;
    plat::IoErr e = plat::open_file_retry(f, host, plat::Access::read_write, plat::Share::deny_none);
    if (e == plat::IoErr::not_found) {
        e = plat::open_file_retry(f, host, plat::Access::read_write, plat::Share::deny_none,
                                  plat::Create::if_missing);
        if (e != plat::IoErr::ok) {
            errlog(n, kErrOpen, dos);
            return;
        }
    }
    if (e != plat::IoErr::ok) return;
    const std::string line = listing_entry_line(stored, plat::file_size(host_file),
                                                plat::file_mtime(host_file), description_text(description));
    (void)append_listing_text(f, line);
}

}  // namespace qv
