// Whole data files as tables of records: read with others writing allowed
// (deny-none), written whole through a temporary renamed over the old file,
// so a node reading it meanwhile finds either the old table or the new one.
#pragma once
#include <string>
#include <vector>

#include "platform/record_io.h"
#include "platform/file.h"

namespace qv {

// Every whole record of the file; false (and `out` empty) when it is missing
// or cannot be read.
template <class T>
bool load_records(const std::string& host_path, std::vector<T>& out) {
    out.clear();
    plat::File f;
    if (host_path.empty() ||
        plat::open_file(f, host_path, plat::Access::read, plat::Share::deny_none) != plat::IoErr::ok)
        return false;
    return read_records(f, out);
}

// One record from the start of the file (a short file leaves its tail zero);
// false when it is missing or cannot be read.
template <class T>
bool load_record(const std::string& host_path, T& out) {
    out = T{};
    plat::File f;
    if (host_path.empty() ||
        plat::open_file(f, host_path, plat::Access::read, plat::Share::deny_none) != plat::IoErr::ok)
        return false;
    return f.read_zero_fill(&out, sizeof out) >= 0;
}

// Replaces the file with `recs`.
template <class T>
bool save_records(const std::string& host_path, const std::vector<T>& recs) {
    return plat::replace_file(host_path, recs.data(), recs.size() * sizeof(T)) == plat::IoErr::ok;
}

template <class T>
bool save_record(const std::string& host_path, const T& rec) {
    return plat::replace_file(host_path, &rec, sizeof rec) == plat::IoErr::ok;
}

}  // namespace qv
