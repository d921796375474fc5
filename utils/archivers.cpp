// PKZIP, PKUNZIP and LHARC as the node knows them, over the Debian tools.
#include "utils/archivers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "utils/lzh_walk.h"
#include "utils/members.h"
#include "utils/tool_run.h"

namespace qv::utils {

namespace {

namespace fs = std::filesystem;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_name(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

std::string base_of(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int complain(const char* tool, const std::string& what, int code = kArcFailed) {
    std::fprintf(stderr, "%s: %s\n", tool, what.c_str());
    return code;
}

bool is_directory(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& p) { return ::access(p.c_str(), F_OK) == 0; }

// An archive named without its extension, as DOS archivers allowed.
std::string archive_path(const std::string& given, const char* ext) {
    if (exists(given) || base_of(given).find('.') != std::string::npos) return given;
    return given + ext;
}

// "DIR\" or "DIR/" or an existing directory: where to unpack.
bool destination_word(const std::string& w) {
    return !w.empty() && (w.back() == '/' || w.back() == '\\' || is_directory(w));
}

std::string dos_dir(std::string w) {
    for (char& c : w)
        if (c == '\\') c = '/';
    return w;
}

std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        out.insert(it->path().filename().string());
    return out;
}

// What an unpack left that is not a plain file (a link, a device, a
// directory) goes: nothing outside the work directory may be reached
// through it, by the scanner or by a later archive.
void drop_non_files(const std::string& dir, const std::set<std::string>& before) {
    for (const std::string& n : names_in(dir)) {
        if (before.count(n)) continue;
        const std::string p = dir + "/" + n;
        struct stat st {};
        if (::lstat(p.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            std::error_code ec;
            fs::remove_all(p, ec);
        }
    }
}

// The members whose names (without their directory) are `wanted`, letter
// case ignored; the names not found are put into `missing`.
std::vector<Member> chosen(const std::vector<Member>& all, const std::vector<std::string>& wanted,
                           std::vector<std::string>& missing) {
    std::vector<Member> out;
    for (const std::string& w : wanted) {
        bool found = false;
        for (const Member& m : all)
            if (same_name(member_name(m), w) || same_name(m.path, w)) {
                out.push_back(m);
                found = true;
                break;
            }
        if (!found) missing.push_back(w);
    }
    return out;
}

// Two members that would land on one name when unpacked flat: one would
// hide the other from the scanner.
bool clashing(const std::vector<Member>& members) {
    std::set<std::string> seen;
    for (const Member& m : members) {
        std::string n = member_name(m);
        for (char& c : n) c = upper(c);
        if (!seen.insert(n).second) return true;
    }
    return false;
}

// What the node asked to unpack, split from a command's words after the
// archive: the destination (or the current directory) and the members.
struct Unpack {
    std::string dest = ".";
    std::vector<std::string> members;
};

Unpack unpack_words(const std::vector<std::string>& words, size_t from) {
    Unpack u;
    size_t i = from;
    if (i < words.size() && destination_word(words[i])) u.dest = dos_dir(words[i++]);
    while (!u.dest.empty() && u.dest.size() > 1 && u.dest.back() == '/') u.dest.pop_back();
    for (; i < words.size(); ++i) u.members.push_back(words[i]);
    return u;
}

// A member that would land on a name already in the destination (letter
// case ignored): nothing is written over, the archive being read least of all.
std::string landing_on(const std::string& dest, const std::vector<Member>& members) {
    const std::set<std::string> there = names_in(dest);
    for (const Member& m : members)
        for (const std::string& n : there)
            if (same_name(n, member_name(m))) return n;
    return {};
}

// Every member unpacked landed in the destination.
bool all_there(const std::string& dest, const std::vector<Member>& members) {
    const std::set<std::string> there = names_in(dest);
    for (const Member& m : members) {
        bool found = false;
        for (const std::string& n : there) found = found || same_name(n, member_name(m));
        if (!found) return false;
    }
    return true;
}

// --- ZIP -------------------------------------------------------------------

constexpr const char* kZip = "PKZIP";
constexpr const char* kUnzip = "PKUNZIP";

bool zip_members(const std::string& archive, std::vector<Member>& out) {
    const ToolResult r = run_tool({"unzip", "-v", archive}, true);
    out = parse_unzip_listing(r.output);
    return r.status == 0;
}

int zip_list(const std::string& archive) {
    std::vector<Member> members;
    const bool ok = zip_members(archive, members);
    const std::string table = zip_table(base_of(archive), members);
    std::fwrite(table.data(), 1, table.size(), stdout);
    return ok ? kArcOk : kArcFailed;
}

int zip_test(const std::string& archive) {
    const ToolResult r = run_tool({"unzip", "-tqq", archive}, false);
    return r.status == 0 ? kArcOk : kArcFailed;
}

int zip_extract(const std::string& archive, const Unpack& u) {
    std::vector<Member> all;
    if (!zip_members(archive, all)) return complain(kUnzip, archive + " cannot be read");
    std::vector<std::string> missing;
    const std::vector<Member> members = u.members.empty() ? all : chosen(all, u.members, missing);
    if (!missing.empty()) return complain(kUnzip, missing.front() + " is not in " + base_of(archive), kArcNotFound);
    if (clashing(members)) return complain(kUnzip, base_of(archive) + " holds two members of one name");
    if (const std::string n = landing_on(u.dest, members); !n.empty())
        return complain(kUnzip, n + " is there already and is not written over");
    std::vector<std::string> argv = {"unzip", "-qq", "-j", "-n", archive};
    for (const Member& m : members) argv.push_back(m.path);
    argv.insert(argv.end(), {"-d", u.dest});
    const std::set<std::string> before = names_in(u.dest);
    const ToolResult r = run_tool(argv, false);
    drop_non_files(u.dest, before);
    return r.status == 0 && all_there(u.dest, members) ? kArcOk : kArcFailed;
}

int zip_add(std::string target, const std::vector<std::string>& files) {
    if (base_of(target).find('.') == std::string::npos) target += ".ZIP";
    std::vector<std::string> argv = {"zip", "-q", "-j", "-D", target};
    if (files.empty()) {
        // Every file of the current directory (the unpacked upload being converted).
        for (const std::string& n : names_in(".")) {
            struct stat st {};
            if (::lstat(n.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !same_name(n, base_of(target))) argv.push_back(n);
        }
        if (argv.size() == 5) return complain(kZip, "nothing to add");
    } else {
        argv.insert(argv.end(), files.begin(), files.end());
    }
    return run_tool(argv, false).status == 0 ? kArcOk : kArcFailed;
}

// --- LZH -------------------------------------------------------------------

constexpr const char* kLharc = "LHARC";

std::string lhasa_program() {
    const std::string p = on_path({"lhasa", "lha"});
    return p.empty() ? std::string("lhasa") : p;
}

int this_year() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm.tm_year + 1900;
}

bool lzh_members(const std::string& archive, std::vector<Member>& out) {
    const ToolResult r = run_tool({lhasa_program(), "v", archive}, true);
    out = parse_lhasa_listing(r.output, this_year());
    return r.status == 0;
}

bool read_bytes(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

int lzh_list(const std::string& archive) {
    std::vector<Member> members;
    const bool ok = lzh_members(archive, members);
    const std::string table = lharc_table(base_of(archive), members);
    std::fwrite(table.data(), 1, table.size(), stdout);
    return ok ? kArcOk : kArcFailed;
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// Good when every member's header can be read and lhasa tested each of them.
int lzh_test(const std::string& archive) {
    std::string bytes;
    if (!read_bytes(archive, bytes)) return complain(kLharc, archive + " cannot be read");
    const int members = lzh_member_count(bytes);
    if (members < 0) return complain(kLharc, base_of(archive) + " is damaged");
    const ToolResult r = run_tool({lhasa_program(), "t", archive}, true);
    return r.status == 0 && count_of(r.output, "- Tested") == static_cast<size_t>(members) ? kArcOk : kArcFailed;
}

int lzh_extract(const std::string& archive, const Unpack& u) {
    std::string bytes;
    if (!read_bytes(archive, bytes) || lzh_member_count(bytes) < 0)
        return complain(kLharc, base_of(archive) + " is damaged");
    std::vector<Member> all;
    if (!lzh_members(archive, all)) return complain(kLharc, archive + " cannot be read");
    std::vector<std::string> missing;
    const std::vector<Member> members = u.members.empty() ? all : chosen(all, u.members, missing);
    if (!missing.empty()) return complain(kLharc, missing.front() + " is not in " + base_of(archive), kArcNotFound);
    if (clashing(members)) return complain(kLharc, base_of(archive) + " holds two members of one name");
    if (const std::string n = landing_on(u.dest, members); !n.empty())
        return complain(kLharc, n + " is there already and is not written over");
    // lhasa: e (extract), q2 (quiet), i (without directories), w= (where).
    std::vector<std::string> argv = {lhasa_program(), "-eq2iw=" + u.dest, archive};
    if (!u.members.empty())
        for (const Member& m : members) argv.push_back(m.path);
    const std::set<std::string> before = names_in(u.dest);
    const ToolResult r = run_tool(argv, false);
    drop_non_files(u.dest, before);
    return r.status == 0 && all_there(u.dest, members) ? kArcOk : kArcFailed;
}

}  // namespace

// PKZIP -v ARCHIVE        the member table
// PKZIP -a TARGET [FILE...]  adds the files (all of the current directory when none)
int pkzip(const std::vector<std::string>& w) {
    if (w.size() >= 2 && w[0] == "-v") return zip_list(archive_path(w[1], ".ZIP"));
    if (w.size() >= 2 && w[0] == "-a") return zip_add(w[1], std::vector<std::string>(w.begin() + 2, w.end()));
    return complain(kZip, "usage: PKZIP -v ARCHIVE | PKZIP -a ARCHIVE [FILE...]", kArcUsage);
}

// PKUNZIP -t ARCHIVE      tests every member
// PKUNZIP -v ARCHIVE      the member table
// PKUNZIP ARCHIVE [DIR] [MEMBER...]   unpacks (flat) into DIR or here
int pkunzip(const std::vector<std::string>& w) {
    if (w.size() >= 2 && w[0] == "-t") return zip_test(archive_path(w[1], ".ZIP"));
    if (w.size() >= 2 && w[0] == "-v") return zip_list(archive_path(w[1], ".ZIP"));
    if (!w.empty() && w[0].front() != '-') return zip_extract(archive_path(w[0], ".ZIP"), unpack_words(w, 1));
    return complain(kUnzip, "usage: PKUNZIP [-t | -v] ARCHIVE [DIR] [MEMBER...]", kArcUsage);
}

// LHARC l ARCHIVE         the member table
// LHARC t ARCHIVE         tests every member
// LHARC e ARCHIVE [DIR\] [MEMBER...]  unpacks (flat) into DIR or here
// LHARC a ...             cannot be done: lhasa makes no archives
int lharc(const std::vector<std::string>& w) {
    if (w.size() < 2) return complain(kLharc, "usage: LHARC l|t|e ARCHIVE ...", kArcUsage);
    const std::string cmd(1, upper(w[0][0]));
    if (w[0].size() != 1) return complain(kLharc, "unknown command " + w[0], kArcUsage);
    const std::string archive = archive_path(w[1], ".LZH");
    if (cmd == "L" || cmd == "V") return lzh_list(archive);
    if (cmd == "T") return lzh_test(archive);
    if (cmd == "E" || cmd == "X") return lzh_extract(archive, unpack_words(w, 2));
    if (cmd == "A" || cmd == "U" || cmd == "M")
        return complain(kLharc, "LZH archives cannot be made here (lhasa only reads them); " + base_of(archive) +
                                    " was not written");
    return complain(kLharc, "unknown command " + w[0], kArcUsage);
}

}  // namespace qv::utils
