// Writing user records.  Every write holds a region lock on exactly the
// record's bytes.  An append takes the file deny-write, which every writer of
// the file respects, finds the end under it and checks the name once more, so
// two nodes can never enrol the same name; the index is rebuilt before the
// file is let go, announced by this node's USERN<n>.LOK.
#include <algorithm>
#include <vector>

#include "formats/text.h"
#include "platform/record_io.h"
#include "formats/user.h"
#include "node/comm/terminal.h"
#include "node/comm/log.h"
#include "node/users/session.h"
#include "node/users/user_store.h"
#include "node/users/userfile.h"
#include "platform/clock.h"
#include "platform/file.h"

namespace qv {

namespace {

constexpr int64_t kOpenWindowMs = 10000;
constexpr int64_t kLockWindowMs = 10000;

// Writes one record at `offset` under its region lock.
bool write_locked(plat::File& f, int64_t offset, const void* rec, int64_t size) {
    const int locked = lock_region(f, offset, size);
    const bool ok = write_bytes_at(f, offset, rec, static_cast<size_t>(size)) == plat::IoErr::ok;
    if (locked) unlock_region(f, offset, size);
    return ok;
}

// Other nodes may have set new-mail bits in the record on disk during the
// call (a message saved to this caller): those set since the record was read
// are kept beside the caller's own, and those the caller was told of and
// cleared stay cleared.
void merge_mail_bits(MessageState& mine, const MessageState& disk, const uint8_t (&seen)[25]) {
    for (size_t i = 0; i < sizeof mine.mail_bits; ++i)
        mine.mail_bits[i] = static_cast<uint8_t>(mine.mail_bits[i] | (disk.mail_bits[i] & ~seen[i]));
}

// Writes the caller's record under its lock, merged with what other nodes
// wrote into its new-mail bits meanwhile.
template <class Rec>
bool write_merged(plat::File& f, int64_t offset, Rec& rec, const uint8_t (&seen)[25]) {
    const int locked = lock_region(f, offset, sizeof rec);
    Rec disk{};
    if (read_bytes_at(f, offset, &disk, sizeof disk) == static_cast<long>(sizeof disk) &&
        same_text(slot_text(disk.name), slot_text(rec.name)))
        merge_mail_bits(rec.msg_state, disk.msg_state, seen);
    const bool ok = write_bytes_at(f, offset, &rec, sizeof rec) == plat::IoErr::ok;
    if (locked) unlock_region(f, offset, sizeof rec);
    return ok;
}

// The day's time grows by this call's, less the upload credit it earned.
uint16_t time_today_after_call(const Session& n, time32 now) {
    const CallTime& t = n.call.time;
    int64_t secs = static_cast<int64_t>(n.call.user.time_today_secs) + (now - t.logon_time);
    if (t.credit_secs != 0) secs = secs > t.credit_secs ? secs - t.credit_secs : 0;
    return static_cast<uint16_t>(std::clamp<int64_t>(secs, 0, UINT16_MAX));
}

// Under the deny-write of the append one pass over the data file both checks
// the name and gives the index, which then gains the new record's entry.
int append_record(Session& n, const UserFiles& uf, const void* rec, std::string_view name,
                  plat::Create create) {
    plat::File f;
    if (plat::open_file_retry(f, uf.data_path, plat::Access::read_write, plat::Share::deny_write,
                              create, kOpenWindowMs) != plat::IoErr::ok) {
        errlog(n, 4, uf.data_name);
        return 0;
    }
    UserLock announce(n);
    out_str(n, "\r\nCreating index, please wait...");
    std::vector<int32_t> hashes;
    bool taken = false;
    if (!scan_user_file(uf, hashes, name, &taken)) {
        errlog(n, 4, uf.data_name);
        return 0;
    }
    if (taken) {
        (void)write_index(uf, hashes);
        return -1;
    }
    // A partial record left at the end by a crash is written over.  A record
    // that cannot be written, or whose index entry cannot, is taken back
    // (the file cut to where it ended), so that the enrolment is refused
    // whole rather than left half done: a record the index does not list.
    const int64_t at = static_cast<int64_t>(hashes.size()) * uf.rec_size;
    if (!write_locked(f, at, rec, uf.rec_size)) {
        (void)f.truncate(at);
        errlog(n, 5, uf.data_name);
        return 0;
    }
    hashes.push_back(name_hash(name));
    if (!write_index(uf, hashes)) {
        (void)f.truncate(at);
        errlog(n, 5, uf.index_name);
        return 0;
    }
    return 1;
}

}  // namespace

int lock_region(plat::File& f, int64_t offset, int64_t length) {
    return plat::lock_region_retry(f, offset, length, kLockWindowMs) == plat::IoErr::ok ? 1 : 0;
}

void unlock_region(plat::File& f, int64_t offset, int64_t length) {
    (void)f.unlock_region(offset, length);
}

void save_user(Session& n) {
    UserRecord& u = n.call.user;
    const time32 now = plat::clock().now();
    u.screen_lines = chosen_screen_lines(n);  // not the length a window change set for the call
    u.time_today_secs = time_today_after_call(n, now);
    u.last_call_time = now;
    const UserFiles uf = main_user_files(n);
    // The caller has usually hung up by now: that must not cost his record.
    if (!wait_user_files(n, false)) return;
    const long offset = lookup_user(n, uf, slot_text(u.name), nullptr, false);
    if (offset < 0) return;
    // An enrolment holds the file deny-write for a moment: wait for it rather
    // than lose the caller's record.
    plat::File f;
    if (plat::open_file_retry(f, uf.data_path, plat::Access::read_write, plat::Share::deny_none,
                              plat::Create::no, kOpenWindowMs) != plat::IoErr::ok)
        return;
    if (!write_merged(f, offset, u, n.call.mail_seen)) errlog(n, 5, uf.data_name);
}

// As save_user: the caller may be gone already, which must not cost his
// record.
int save_sub_user(Session& n) {
    SubUserRecord& s = n.call.sub_user;
    const UserFiles uf = current_user_files(n);
    if (!wait_user_files(n, false)) return 0;
    const long offset = lookup_user(n, uf, slot_text(s.name), nullptr, false);
    if (offset < 0) return 0;
    plat::File f;
    if (plat::open_file_retry(f, uf.data_path, plat::Access::read_write, plat::Share::deny_none,
                              plat::Create::no, kOpenWindowMs) != plat::IoErr::ok)
        return 0;
    if (!write_merged(f, offset, s, n.call.sub_mail_seen)) {
        errlog(n, 5, uf.data_name);
        return 0;
    }
    return 1;
}

int append_user(Session& n) {
    const int r = append_record(n, main_user_files(n), &n.call.user, slot_text(n.call.user.name),
                                plat::Create::no);
    if (r == 1) n.cfg.total_users = add_sat16(n.cfg.total_users, 1);
    return r;
}

int append_sub_user(Session& n) {
    return append_record(n, current_user_files(n), &n.call.sub_user,
                         slot_text(n.call.sub_user.name), plat::Create::if_missing);
}

}  // namespace qv
