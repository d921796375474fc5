// The name hash index of the user files.  A lookup reads only the 4-byte index
// and opens the data file for the records whose hash matches; an index that is
// missing, or whose entry count differs from the data file's record count, is
// rebuilt first.  A rebuild writes a temporary file that is renamed over the
// old index, so readers never see it empty or half written.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "formats/record_io.h"
#include "formats/user.h"
#include "node/comm/terminal.h"
#include "node/core/node.h"
#include "node/users/user_store.h"
#include "node/users/userfile.h"

namespace qv {

namespace {

constexpr size_t kIndexBuffer = 32000;   // the index is read in blocks of this size
constexpr size_t kDataBuffer = 30000;    // the data file is read in blocks of about this size
constexpr int kNameSlot = 36;
constexpr int kLookupPasses = 3;

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool read_index(const std::string& path, std::vector<int32_t>& out) {
    plat::File f;
    if (plat::open_file(f, path, plat::Access::read, plat::Share::deny_none) != plat::IoErr::ok)
        return false;
    const int64_t size = f.size();
    if (size < 0) return false;
    // Entries are read in blocks straight into the table; a torn last entry
    // is left out (the entry count then differs and the index is rebuilt).
    out.resize(static_cast<size_t>(size) / sizeof(int32_t));
    char* at = reinterpret_cast<char*>(out.data());
    size_t left = out.size() * sizeof(int32_t);
    while (left > 0) {
        const long got = f.read(at, std::min(left, kIndexBuffer));
        if (got <= 0) {
            out.resize(static_cast<size_t>(at - reinterpret_cast<char*>(out.data())) / sizeof(int32_t));
            return got == 0;
        }
        at += got;
        left -= static_cast<size_t>(got);
    }
    return true;
}

// Whole records in a data file; 0 when it is missing.
int64_t data_records(const UserFiles& uf) {
    const int64_t size = plat::file_size(uf.data_path);
    return size < 0 ? 0 : size / uf.rec_size;
}

bool refresh_index(Node& n, const UserFiles& uf, bool announced) {
    if (announced) return rebuild_index(n, uf);
    return build_index(n) == 1;
}

}  // namespace

int32_t name_hash(std::string_view name) {
    const size_t len = name.size();
    int32_t sum = 0;
    for (size_t i = 0; i < len; ++i) {
        const auto a = static_cast<int8_t>(lower_ascii(name[len - 1 - i]));
        const auto b = static_cast<int8_t>(lower_ascii(name[i]));
        sum += static_cast<int16_t>(a * b);
    }
    return sum + static_cast<int32_t>(len);
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
    return true;
}

UserFiles main_user_files(Node& n) {
    const std::string dir = n.common_dir();
    return UserFiles{n.paths.resolve(dir + "USERINFO.DAT"), n.paths.resolve(dir + "USERINFO.IDX"),
                     "USERINFO.DAT", sizeof(UserRecord), offsetof(UserRecord, name),
                     offsetof(UserRecord, city_state), offsetof(UserRecord, first_call_time),
                     offsetof(UserRecord, last_call_time)};
}

UserFiles current_user_files(Node& n) {
    if (n.call.on_main_board) return main_user_files(n);
    const std::string dir(slot_text(n.board().startup_path));
    return UserFiles{n.paths.resolve(dir + "SUBUSER.DAT"), n.paths.resolve(dir + "SUBUSER.IDX"),
                     "SUBUSER.DAT", sizeof(SubUserRecord), offsetof(SubUserRecord, name),
                     offsetof(SubUserRecord, city_state), offsetof(SubUserRecord, first_call_time),
                     offsetof(SubUserRecord, last_call_time)};
}

bool scan_user_file(const UserFiles& uf, std::vector<int32_t>& hashes, std::string_view name,
                    bool* found) {
    hashes.clear();
    if (found) *found = false;
    plat::File f;
    if (plat::open_file(f, uf.data_path, plat::Access::read, plat::Share::deny_none) != plat::IoErr::ok)
        return false;
    const size_t per_block = kDataBuffer / static_cast<size_t>(uf.rec_size) + 1;
    std::vector<char> buf(per_block * static_cast<size_t>(uf.rec_size));
    std::string carry;  // a block boundary may fall inside a record
    for (;;) {
        const long got = f.read(buf.data(), buf.size());
        if (got < 0) return false;
        if (got == 0) break;
        carry.append(buf.data(), static_cast<size_t>(got));
        size_t at = 0;
        for (; carry.size() - at >= static_cast<size_t>(uf.rec_size); at += uf.rec_size) {
            const char* slot = carry.data() + at + uf.name_off;
            const std::string_view rec_name(slot, strnlen(slot, kNameSlot));
            hashes.push_back(name_hash(rec_name));
            if (found && !*found && same_name(rec_name, name)) *found = true;
        }
        carry.erase(0, at);
    }
    // A partial record at the end (a torn append) is not a record.
    return true;
}

bool write_index(const UserFiles& uf, const std::vector<int32_t>& hashes) {
    return plat::replace_file(uf.index_path, hashes.data(), hashes.size() * sizeof(int32_t)) ==
           plat::IoErr::ok;
}

bool rebuild_index(Node& n, const UserFiles& uf) {
    out_str(n, "\r\nCreating index, please wait...");
    std::vector<int32_t> hashes;
    return scan_user_file(uf, hashes, {}, nullptr) && write_index(uf, hashes);
}

long lookup_user(Node& n, const UserFiles& uf, std::string_view name, std::string* stored,
                 bool announced) {
    const int32_t hash = name_hash(name);
    std::vector<int32_t> index;
    // Each further pass follows a rebuild of an index found missing or stale.
    for (int pass = 0; pass < kLookupPasses; ++pass) {
        if (pass > 0 && !refresh_index(n, uf, announced)) return -1;
        if (!read_index(uf.index_path, index) ||
            static_cast<int64_t>(index.size()) != data_records(uf))
            continue;
        plat::File data;
        bool stale = false;
        for (size_t i = 0; i < index.size(); ++i) {
            if (index[i] != hash) continue;
            if (!data.is_open() && plat::open_file(data, uf.data_path, plat::Access::read,
                                                   plat::Share::deny_none) != plat::IoErr::ok)
                return -1;
            const int64_t offset = static_cast<int64_t>(i) * uf.rec_size;
            char slot[kNameSlot];
            if (read_bytes_at(data, offset + uf.name_off, slot, sizeof slot) < kNameSlot) {
                stale = true;  // the index lists more records than the file holds
                break;
            }
            const std::string_view rec_name(slot, strnlen(slot, sizeof slot));
            if (same_name(rec_name, name)) {
                if (stored) stored->assign(rec_name);
                return static_cast<long>(offset);
            }
        }
        if (!stale) return -1;
    }
    return -1;
}

long find_user(Node& n, std::string_view name, std::string* stored) {
    if (!wait_user_locks(n)) return -1;
    return lookup_user(n, current_user_files(n), name, stored, false);
}

int build_index(Node& n) {
    const bool free = wait_user_locks(n) == 1;
    // When the wait failed the index is built all the same, unannounced.
    UserLock lock(n, free);
    return rebuild_index(n, current_user_files(n)) ? 1 : 0;
}

}  // namespace qv
