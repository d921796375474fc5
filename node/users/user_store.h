// The user files of one board as the user routines see them: where the data
// file and its index lie, the record size and where the name sits in a record.
// Private to node/users.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace qv {

struct Session;

struct UserFiles {
    std::string data_path;   // host path of USERINFO.DAT or SUBUSER.DAT
    std::string index_path;  // host path of its index
    const char* data_name;   // file name for log entries
    const char* index_name;  // and the index's
    int64_t rec_size;        // 639 or 543
    int64_t name_off;        // offset of the 36-byte name in a record
    int64_t city_off;        // offset of the 36-byte city and state
    int64_t first_off;       // offset of first_call_time
    int64_t last_off;        // offset of last_call_time
};

// USERINFO.DAT in the common directory.
UserFiles main_user_files(Session& n);
// The files of the board the caller is on.
UserFiles current_user_files(Session& n);

// The lookup of find_user without the wait for lock files.  A missing or stale
// index is rebuilt; `announced` tells that this node already holds its
// USERN<n>.LOK, so the rebuild neither waits nor announces itself again.
long lookup_user(Session& n, const UserFiles& uf, std::string_view name, std::string* stored,
                 bool announced);

// Rebuilds an index from its data file (shown to the caller); true when the
// data file was read.  `out`, when given, receives its entries.  An index
// that cannot be written (a full disk) is logged and `written` says so; the
// entries read are good for a lookup all the same.
bool rebuild_index(Session& n, const UserFiles& uf, std::vector<int32_t>* out = nullptr,
                   bool* written = nullptr);
// Reads the name hash of every whole record of a data file; `found`, when
// given, tells whether a record is named `name` (ignoring case).
bool scan_user_file(const UserFiles& uf, std::vector<int32_t>& hashes, std::string_view name,
                    bool* found);
// Writes an index through a temporary file renamed over the old one.
bool write_index(const UserFiles& uf, const std::vector<int32_t>& hashes);

// USERN<n>.LOK of this node, held locked for as long as it exists so that
// other nodes can tell a live one from one left by a crash.
class UserLock {
public:
    // With `announce` false nothing is made (the node works unannounced).
    explicit UserLock(Session& n, bool announce = true);
    ~UserLock() = default;
    UserLock(const UserLock&) = delete;
    UserLock& operator=(const UserLock&) = delete;
    bool held() const { return lock_.held(); }
private:
    plat::LockFile lock_;
};

// wait_user_locks; with `watch_caller` false a lost caller does not end the
// wait (the record of a call that has ended is still to be written).
int wait_user_files(Session& n, bool watch_caller);

// Host path of USERN<node>.LOK.
std::string user_lock_path(Session& n, int node);

// ASCII case-insensitive equality of names.

}  // namespace qv
