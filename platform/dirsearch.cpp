// DOS directory search over host directories.
#include "platform/dirsearch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/paths.h"

namespace qv::plat {

namespace {

char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

// Sort order of a search: ignoring case, then by the exact bytes so that the
// order is the same on every run whatever the directory's own order.
bool name_before(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (fold(a[i]) != fold(b[i])) return fold(a[i]) < fold(b[i]);
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

// A name split into the DOS name part and extension, at the last dot.
struct Fields {
    std::string_view base, ext;
};
Fields split_fields(std::string_view s) {
    size_t dot = s.rfind('.');
    if (dot == std::string_view::npos) return {s, {}};
    return {s.substr(0, dot), s.substr(dot + 1)};
}

// One field compared the DOS way: both padded with blanks, "*" turns the rest
// of the pattern field into "?", "?" matches anything including the padding.
bool field_match(std::string_view pat, std::string_view s) {
    size_t i = 0;
    for (; i < pat.size(); ++i) {
        if (pat[i] == '*') return true;
        if (pat[i] == '?') continue;
        if (i >= s.size() || fold(pat[i]) != fold(s[i])) return false;
    }
    return i >= s.size();
}

std::string join(const std::string& dir, const std::string& name) {
    if (!dir.empty() && dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// Every entry name of a directory except "." and ".."; empty when unreadable.
std::vector<std::string> dir_names(const std::string& host_dir) {
    std::vector<std::string> names;
    DIR* d = opendir(host_dir.c_str());
    if (!d) return names;
    while (dirent* e = readdir(d)) {
        std::string_view n = e->d_name;
        if (n == "." || n == "..") continue;
        names.emplace_back(n);
    }
    closedir(d);
    return names;
}

// A regular file of the search: fills `out` from its status.
bool normal_file(const std::string& host_dir, const std::string& name, DirEntry& out) {
    if (name.empty() || name.front() == '.') return false;
    struct stat st{};
    std::string path = join(host_dir, name);
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out.name = name;
    out.host_path = std::move(path);
    out.size = st.st_size;
    int64_t host_ms = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
    out.mtime = static_cast<time32>(clock().host_to_clock_ms(host_ms) / 1000);
    return true;
}

}  // namespace

bool has_wildcards(std::string_view pattern) {
    return pattern.find_first_of("*?") != std::string_view::npos;
}

bool dos_wild_match(std::string_view pattern, std::string_view name) {
    if (pattern.empty() || name.empty()) return false;
    Fields p = split_fields(pattern), n = split_fields(name);
    return field_match(p.base, n.base) && field_match(p.ext, n.ext);
}

bool find_name_ignoring_case(const std::string& host_dir, std::string_view name, std::string& found) {
    if (host_dir.empty() || name.empty()) return false;
    struct stat st{};
    std::string wanted(name);
    if (lstat(join(host_dir, wanted).c_str(), &st) == 0) {
        found = std::move(wanted);
        return true;
    }
    bool any = false;
    for (std::string& n : dir_names(host_dir)) {
        if (!equal_ignoring_case(n, name)) continue;
        if (!any || name_before(n, found)) found = std::move(n);
        any = true;
    }
    return any;
}

std::vector<DirEntry> find_files(const std::string& host_dir, std::string_view pattern) {
    std::vector<DirEntry> out;
    if (host_dir.empty() || pattern.empty()) return out;
    // A plain name is one file, under its exact spelling or else its first
    // spelling ignoring case, as DOS finds one file for it.
    if (!has_wildcards(pattern)) {
        std::string found;
        DirEntry e;
        if (find_name_ignoring_case(host_dir, pattern, found) && normal_file(host_dir, found, e))
            out.push_back(std::move(e));
        return out;
    }
    for (const std::string& n : dir_names(host_dir)) {
        DirEntry e;
        if (dos_wild_match(pattern, n) && normal_file(host_dir, n, e)) out.push_back(std::move(e));
    }
    std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return name_before(a.name, b.name); });
    return out;
}

std::vector<DirEntry> find_files(const Paths& paths, std::string_view dos_pattern) {
    size_t cut = dos_pattern.find_last_of("\\/:");
    std::string_view dir = cut == std::string_view::npos ? std::string_view{} : dos_pattern.substr(0, cut + 1);
    std::string_view pattern = cut == std::string_view::npos ? dos_pattern : dos_pattern.substr(cut + 1);
    return find_files(paths.resolve(dir), pattern);
}

}  // namespace qv::plat
