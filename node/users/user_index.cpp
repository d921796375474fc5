// The name hash index of the user files.  A lookup reads only the 4-byte index
// and opens the data file for the records whose hash matches; an index that is
// missing, or whose entry count differs from the data file's record count, is
// rebuilt first.  A rebuild writes a temporary file that is renamed over the
// old index, so readers never see it empty or half written.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

#include "formats/text.h"
#include "platform/record_io.h"
#include "formats/user.h"
#include "node/comm/log.h"
#include "node/comm/terminal.h"
#include "node/users/session.h"
#include "node/users/user_store.h"
#include "node/users/userfile.h"

namespace qv {

namespace {

constexpr size_t kIndexBuffer = 32000;   // the index is read in blocks of this size
constexpr size_t kDataBuffer = 30000;    // the data file is read in blocks of about this size
constexpr int kNameSlot = 36;

// Reads an index of `records` entries; false when it is missing or holds
// another count (stale), which is known from its size before anything is
// read, so a damaged index of any size costs no memory.
bool read_index(const std::string& path, int64_t records, std::vector<int32_t>& out) {
    plat::File f;
    if (plat::open_file(f, path, plat::Access::read, plat::Share::deny_none) != plat::IoErr::ok)
        return false;
    const int64_t size = f.size();
    if (size < 0 || size / static_cast<int64_t>(sizeof(int32_t)) != records) return false;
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

// Rebuilds the index of `uf`, waiting for and announcing itself to the other
// nodes unless this node has already done so; `hashes` receives the entries
// of the data file, written or not.  When the wait failed the index is built
// all the same, unannounced.
bool build_index_of(Session& n, const UserFiles& uf, bool announced, std::vector<int32_t>& hashes,
                    bool* written = nullptr) {
    const bool announce = !announced && wait_user_locks(n) == 1;
    UserLock lock(n, announce);
    return rebuild_index(n, uf, &hashes, written);
}

constexpr long kStale = -2;

// Offset of the record named `name` among the index entries whose hash
// matches; -1 when none is, kStale when an entry points past the end of the
// data file.
long search_index(const UserFiles& uf, const std::vector<int32_t>& index, std::string_view name,
                  std::string* stored) {
    const int32_t hash = name_hash(name);
    plat::File data;
    for (size_t i = 0; i < index.size(); ++i) {
        if (index[i] != hash) continue;
        if (!data.is_open() &&
            plat::open_file(data, uf.data_path, plat::Access::read, plat::Share::deny_none) != plat::IoErr::ok)
            return -1;
        const int64_t offset = static_cast<int64_t>(i) * uf.rec_size;
        char slot[kNameSlot];
        if (read_bytes_at(data, offset + uf.name_off, slot, sizeof slot) < kNameSlot) return kStale;
        const std::string_view rec_name(slot, strnlen(slot, sizeof slot));
        if (same_text(rec_name, name)) {
            if (stored) stored->assign(rec_name);
            return static_cast<long>(offset);
        }
    }
    return -1;
}

}  // namespace

UserFiles main_user_files(Session& n) {
    const std::string dir = n.common_dir();
    return UserFiles{n.paths.resolve(dir + "USERINFO.DAT"), n.paths.resolve(dir + "USERINFO.IDX"),
                     "USERINFO.DAT", "USERINFO.IDX", sizeof(UserRecord), offsetof(UserRecord, name),
                     offsetof(UserRecord, city_state), offsetof(UserRecord, first_call_time),
                     offsetof(UserRecord, last_call_time)};
}

UserFiles current_user_files(Session& n) {
    if (n.call.on_main_board) return main_user_files(n);
    const std::string dir(slot_text(n.board().startup_path));
    return UserFiles{n.paths.resolve(dir + "SUBUSER.DAT"), n.paths.resolve(dir + "SUBUSER.IDX"),
                     "SUBUSER.DAT", "SUBUSER.IDX", sizeof(SubUserRecord), offsetof(SubUserRecord, name),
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
            if (found && !*found && same_text(rec_name, name)) *found = true;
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

bool rebuild_index(Session& n, const UserFiles& uf, std::vector<int32_t>* out, bool* written) {
    out_str(n, "\r\nCreating index, please wait...");
    std::vector<int32_t> hashes;
    if (written) *written = false;
    if (!scan_user_file(uf, hashes, {}, nullptr)) return false;
    const bool ok = write_index(uf, hashes);
    if (!ok) errlog(n, 5, uf.index_name);
    if (written) *written = ok;
    if (out) *out = std::move(hashes);
    return true;
}

long lookup_user(Session& n, const UserFiles& uf, std::string_view name, std::string* stored,
                 bool announced) {
    std::vector<int32_t> index;
    // The lookup after a rebuild searches the entries just built from the
    // data file, not the file again: other nodes enrolling meanwhile would
    // make it look stale once more, and a busy board could keep an existing
    // caller from being found at all.  Those entries serve even when the
    // index could not be written: a full disk must not make every caller
    // "not found".
    const int64_t records = data_records(uf);
    if (!read_index(uf.index_path, records, index) || static_cast<int64_t>(index.size()) != records) {
        if (!build_index_of(n, uf, announced, index)) return -1;
    }
    const long at = search_index(uf, index, name, stored);
    if (at != kStale) return at;
    // The index lists more records than the file holds.
    if (!build_index_of(n, uf, announced, index)) return -1;
    const long again = search_index(uf, index, name, stored);
    return again == kStale ? -1 : again;
}

long find_user(Session& n, std::string_view name, std::string* stored) {
    if (!wait_user_locks(n)) return -1;
    return lookup_user(n, current_user_files(n), name, stored, false);
}

int build_index(Session& n) {
    std::vector<int32_t> hashes;
    bool written = false;
    return build_index_of(n, current_user_files(n), false, hashes, &written) && written ? 1 : 0;
}

}  // namespace qv
