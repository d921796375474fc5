// From the program's report and the directory to the log entries.
#include "xfer/outcome.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "xfer/dos_name.h"

namespace qv::xfer {

namespace {

namespace fs = std::filesystem;

std::string base_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int64_t size_of(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

int64_t duration(const ReportedFile& f) { return f.ended_ms < 0 ? 0 : f.ended_ms - f.started_ms; }

// The index of the last file the program started (not skipped); -1 when none.
int last_started(const Report& r) {
    const std::vector<ReportedFile>& f = r.files();
    for (int i = static_cast<int>(f.size()) - 1; i >= 0; --i)
        if (!f[static_cast<size_t>(i)].skipped) return i;
    return -1;
}

bool any_started(const Report& r) { return last_started(r) >= 0; }

// A reported file went through: all did when the program ended well; else
// all but the one under way at the end.
bool whole(const Report& r, int index, Ending ending) { return ending == Ending::done || index < last_started(r); }

// One file that arrived, as the directory has it.
struct Arrival {
    std::string name;     // its name in the directory
    bool whole = false;
    int errors = 0;
    int64_t ms = 0;
};

// The entry of the directory's new names that a reported name is: the same
// spelling, else the same letters in another case (rz may lower them).
std::string find_new(const std::set<std::string>& fresh, const std::string& reported) {
    const std::string base = base_of(reported);
    if (fresh.count(base)) return base;
    for (const std::string& n : fresh)
        if (same_dos_name(n, base)) return n;
    return {};
}

std::vector<Arrival> arrivals(const std::set<std::string>& fresh, const Report& r, Ending ending, int64_t run_ms) {
    std::vector<Arrival> out;
    if (!any_started(r)) {
        // Nothing reported (an XMODEM receive may say nothing): the run's end decides for all.
        for (const std::string& n : fresh) out.push_back({n, ending == Ending::done, 0, run_ms});
        return out;
    }
    const std::vector<ReportedFile>& f = r.files();
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i].skipped) continue;
        const std::string n = find_new(fresh, f[i].name);
        if (n.empty()) continue;
        out.push_back({n, whole(r, static_cast<int>(i), ending), f[i].errors, duration(f[i])});
    }
    return out;
}

bool remove_entry(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    return !ec;
}

// Whether a name is taken in the directory (letter case ignored), by an
// entry other than `self`.
bool taken(const std::string& dir, const std::string& name, const std::string& self) {
    for (const std::string& n : directory_names(dir))
        if (n != self && same_dos_name(n, name)) return true;
    return false;
}

// Gives a kept file its DOS name without replacing another file.
bool rename_to(const std::string& dir, const std::string& from, const std::string& to) {
    if (from == to) return true;
    const std::string a = dir + "/" + from, b = dir + "/" + to;
    if (::link(a.c_str(), b.c_str()) != 0) return false;
    return ::unlink(a.c_str()) == 0;
}

bool regular_file(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::vector<LogEntry> sent_entries(const Command& c, const std::vector<std::string>& paths, const Report& r,
                                   Ending ending, int64_t run_ms) {
    std::vector<LogEntry> out;
    const int block = block_length(c);
    if (!any_started(r)) {
        if (ending != Ending::done) return out;
        for (const std::string& p : paths) {
            const int64_t bytes = size_of(p);
            out.push_back({'S', bytes, rate_cps(bytes, run_ms / std::max<int64_t>(1, paths.size())), 0, block, base_of(p)});
        }
        return out;
    }
    // The program sends the files in the order it was given them.
    size_t next = 0;
    const std::vector<ReportedFile>& f = r.files();
    for (size_t i = 0; i < f.size(); ++i) {
        size_t at = next;
        while (at < paths.size() && base_of(paths[at]) != base_of(f[i].name) && paths[at] != f[i].name) ++at;
        if (at == paths.size()) continue;
        next = at + 1;
        if (f[i].skipped || !whole(r, static_cast<int>(i), ending)) continue;
        const int64_t bytes = size_of(paths[at]);
        out.push_back({'S', bytes, rate_cps(bytes, duration(f[i])), f[i].errors, block, base_of(paths[at])});
    }
    return out;
}

std::set<std::string> directory_names(const std::string& dir) {
    std::set<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        out.insert(it->path().filename().string());
    return out;
}

std::vector<LogEntry> settle_received(const std::string& dir, const std::set<std::string>& before, const Command& c,
                                      const Report& r, Ending ending, int64_t run_ms) {
    std::set<std::string> fresh;
    for (const std::string& n : directory_names(dir))
        if (!before.count(n)) fresh.insert(n);
    const int block = block_length(c);
    const char lost_code = ending == Ending::lost ? 'L' : 'E';
    std::vector<LogEntry> kept, removed;
    std::set<std::string> settled;
    for (const Arrival& a : arrivals(fresh, r, ending, run_ms)) {
        if (settled.count(a.name)) continue;
        settled.insert(a.name);
        const std::string path = dir + "/" + a.name;
        const int64_t bytes = size_of(path);
        const std::string dos = dos_name_for(a.name);
        const bool keep = a.whole && regular_file(path) && !dos.empty() && !taken(dir, dos, a.name) &&
                          rename_to(dir, a.name, dos);
        if (keep) {
            kept.push_back({'R', bytes, rate_cps(bytes, a.ms), a.errors, block, dos});
            continue;
        }
        remove_entry(path);
        removed.push_back({a.whole ? 'E' : lost_code, bytes, rate_cps(bytes, a.ms), a.errors, block, dos});
    }
    // What nobody reported (a part of a file it never named, a directory) goes too.
    for (const std::string& n : fresh)
        if (!settled.count(n)) remove_entry(dir + "/" + n);
    std::vector<LogEntry> out = kept;
    for (const LogEntry& e : removed)
        if (!e.name.empty() && !taken(dir, e.name, {})) out.push_back(e);
    return out;
}

}  // namespace qv::xfer
