// DOS path resolution onto the host's directories.
#include "platform/paths.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "formats/text.h"
#include "platform/dirsearch.h"
#include "platform/file.h"

namespace qv::plat {

namespace {

constexpr char kFirstDrive = 'A';
constexpr int kDrives = 26;

bool is_sep(char c) { return c == '\\' || c == '/'; }

std::vector<std::string> split_host(std::string_view host) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < host.size()) {
        while (i < host.size() && host[i] == '/') ++i;
        size_t j = i;
        while (j < host.size() && host[j] != '/') ++j;
        if (j > i) parts.emplace_back(host.substr(i, j - i));
        i = j;
    }
    return parts;
}

std::string join_host(const std::vector<std::string>& parts, size_t count) {
    if (count == 0) return "/";
    std::string out;
    for (size_t i = 0; i < count; ++i) out += "/" + parts[i];
    return out;
}

std::string process_cwd() {
    char buf[4096];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
}

// A host directory without its trailing slashes ("/" stays "/").
std::string without_trailing_slash(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// Whether `path` is `dir` or lies below it.
bool inside(const std::string& path, const std::string& dir) {
    if (dir == "/") return !path.empty() && path[0] == '/';
    return path.compare(0, dir.size(), dir) == 0 && (path.size() == dir.size() || path[dir.size()] == '/');
}

}  // namespace

Paths::Paths() : cwd_(process_cwd()) {}

Paths::Paths(const HostConfig& host, std::string current_dir) : cwd_(without_trailing_slash(std::move(current_dir))) {
    for (int i = 0; i < kDrives; ++i) {
        const char letter = static_cast<char>(kFirstDrive + i);
        std::string key = "drive_";
        key += static_cast<char>(letter - 'A' + 'a');
        std::string dir = host.get(key);
        if (dir.empty()) continue;
        // A relative drive directory is taken from the node's directory.
        map_drive(letter, dir[0] == '/' ? dir : cwd_ + "/" + dir);
    }
    const std::string dflt = host.get("default_drive", "C");
    if (!dflt.empty()) set_default_drive(dflt[0]);
}

int Paths::drive_index(char letter) {
    letter = upper(letter);
    return (letter >= 'A' && letter <= 'Z') ? letter - kFirstDrive : -1;
}

// The drive's directory is kept without "." and ".." (HOST.CFG names drives
// relative to the node's directory, "drive_c = .."), so that to_dos finds the
// drive of a host path and ".." in a DOS path cannot climb out of the drive.
void Paths::map_drive(char letter, std::string host_dir) {
    int i = drive_index(letter);
    if (i < 0) return;
    drives_[i] = host_dir.empty() ? std::string()
                                  : without_trailing_slash(std::filesystem::path(host_dir).lexically_normal().string());
}

bool Paths::drive_mapped(char letter) const {
    int i = drive_index(letter);
    return i >= 0 && !drives_[i].empty();
}

const std::string& Paths::drive_dir(char letter) const {
    static const std::string none;
    int i = drive_index(letter);
    return i >= 0 ? drives_[i] : none;
}

void Paths::set_default_drive(char letter) {
    if (drive_index(letter) >= 0) default_drive_ = upper(letter);
}

std::string Paths::resolve(std::string_view dos_path) const {
    // A path from a record is a C string: nothing after a NUL belongs to it.
    dos_path = dos_path.substr(0, dos_path.find('\0'));

    std::string base;       // host directory the rest is taken from
    size_t floor = 0;       // components of base that ".." cannot leave
    std::string_view rest = dos_path;
    if (rest.size() >= 2 && rest[1] == ':' && drive_index(rest[0]) >= 0) {
        const std::string& drive = drive_dir(rest[0]);
        if (drive.empty()) return {};
        rest.remove_prefix(2);
        // "X:name" is relative to the current directory when that lies on X.
        base = (!rest.empty() && is_sep(rest[0])) || !inside(cwd_, drive) ? drive : cwd_;
        floor = split_host(drive).size();
    } else if (!rest.empty() && rest[0] == '\\') {
        base = drive_dir(default_drive_);
        if (base.empty()) return {};
        floor = split_host(base).size();
    } else if (!rest.empty() && rest[0] == '/') {
        base = "/";
    } else {
        base = cwd_;
    }

    std::vector<std::string> parts = split_host(base);
    size_t known = parts.size();  // leading components known to exist as spelt
    size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && is_sep(rest[i])) ++i;
        size_t j = i;
        while (j < rest.size() && !is_sep(rest[j])) ++j;
        std::string_view comp = rest.substr(i, j - i);
        i = j;
        if (comp.empty() || comp == ".") continue;
        if (comp == "..") {
            if (parts.size() > floor) parts.pop_back();
            if (known > parts.size()) known = parts.size();
            continue;
        }
        std::string found;
        if (known == parts.size() && find_name_ignoring_case(join_host(parts, parts.size()), comp, found)) {
            parts.push_back(std::move(found));
            ++known;
        } else {
            // Not there: kept as given, so that a new file can be made under it.
            parts.emplace_back(comp);
        }
    }
    std::string out = join_host(parts, parts.size());
    if (!dos_path.empty() && is_sep(dos_path.back()) && out.back() != '/') out += '/';
    return out;
}

std::string Paths::to_dos(const std::string& host_path) const {
    int best = -1;
    for (int i = 0; i < kDrives; ++i)
        if (!drives_[i].empty() && inside(host_path, drives_[i]) &&
            (best < 0 || drives_[i].size() > drives_[best].size()))
            best = i;
    if (best < 0) return {};
    std::string out;
    out += static_cast<char>(kFirstDrive + best);
    out += ":\\";
    std::string_view tail = host_path;
    tail.remove_prefix(drives_[best] == "/" ? 1 : drives_[best].size());
    while (!tail.empty() && tail.front() == '/') tail.remove_prefix(1);
    for (char c : tail) out += c == '/' ? '\\' : c;
    return out;
}

std::string find_on_search_path(const Paths& paths, std::string_view name) {
    if (name.empty()) return {};
    std::string found;
    if (find_name_ignoring_case(paths.current_dir(), name, found) &&
        file_exists(paths.current_dir() + "/" + found))
        return paths.current_dir() + "/" + found;
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "";
    while (!dirs.empty()) {
        size_t colon = dirs.find(':');
        std::string dir(dirs.substr(0, colon));
        dirs.remove_prefix(colon == std::string_view::npos ? dirs.size() : colon + 1);
        if (dir.empty()) continue;
        if (find_name_ignoring_case(dir, name, found) && file_exists(dir + "/" + found))
            return without_trailing_slash(dir) + "/" + found;
    }
    return {};
}

}  // namespace qv::plat
