// SYSTEM.CFG as the editor reads and writes it, and the files of the current
// directory.  The nodes rewrite SYSTEM.CFG after every call with their totals
// and last caller merged into the file as it is then; the editor does the
// same with what the SysOp changed, so neither undoes the other.
#include <cstring>

#include "config/data_files.h"
#include "config/quorcon.h"

namespace qv {

namespace {

constexpr int64_t kWriteWindowMs = 10000;  // as long as a node may hold the file

// Lays the bytes that the SysOp changed (edited against base) over `file`.
void merge_changes(SystemConfig& file, const SystemConfig& base, const SystemConfig& edited) {
    auto* out = reinterpret_cast<unsigned char*>(&file);
    const auto* was = reinterpret_cast<const unsigned char*>(&base);
    const auto* now = reinterpret_cast<const unsigned char*>(&edited);
    for (size_t i = 0; i < sizeof file; ++i)
        if (now[i] != was[i]) out[i] = now[i];
}

}  // namespace

std::string here(const Quorcon& q, std::string_view name) { return q.paths.resolve(name); }

std::string in_dir(const Quorcon& q, std::string_view dir, std::string_view name) {
    return q.paths.resolve(std::string(dir) + std::string(name));
}

bool read_system_config(const Quorcon& q, SystemConfig& cfg) { return load_record(here(q, kSystemCfgName), cfg); }

bool write_system_config(const Quorcon& q, SystemConfig& base, const SystemConfig& edited) {
    return write_system_config_at(here(q, kSystemCfgName), base, edited);
}

bool write_system_config_at(const std::string& path, SystemConfig& base, const SystemConfig& edited) {
    plat::File f;
    plat::IoErr e = plat::open_file_retry(f, path, plat::Access::read_write, plat::Share::deny_write,
                                          plat::Create::no, kWriteWindowMs);
    SystemConfig out = edited;
    if (e == plat::IoErr::ok) {
        SystemConfig file{};
        if (f.read_zero_fill(&file, sizeof file) < 0) return false;
        merge_changes(file, base, edited);
        out = file;
    } else if (e == plat::IoErr::not_found) {
        e = plat::open_file(f, path, plat::Access::read_write, plat::Share::deny_write, plat::Create::if_missing);
        if (e != plat::IoErr::ok) return false;
    } else {
        return false;
    }
    if (write_record_at(f, 0, out) != plat::IoErr::ok) return false;
    base = out;
    return true;
}

}  // namespace qv
