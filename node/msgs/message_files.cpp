// The message files of the current board and how they are opened and written.
#include "node/msgs/message_files.h"

#include <cstdio>

#include "platform/record_io.h"
#include "node/msgs/msg_session.h"
#include "node/users/userfile.h"

namespace qv {

namespace {

// Builds the DOS paths of the board's message files, resolves and opens them, and reads or writes
// at offsets the caller works out. The two ways to open differ on purpose: an update shuts other
// writers out and is retried until the window below runs out, while a read shares the file with
// everyone and fails at once on errors other than a missing file. An update handle is meant to be
// held while the caller finds the end and calls write_locked.
constexpr int64_t kOpenWindowMs = 10000;

std::string messages_dir(const MsgSession& n) { return std::string(slot_text(n.board().messages_path)); }

}  // namespace

std::string ctrl_dos_path(const MsgSession& n) { return messages_dir(n) + "MSGCTRL.DAT"; }

std::string index_dos_path(const MsgSession& n, int area) {
    char name[24];
    std::snprintf(name, sizeof name, "MSG%d.IDX", area);
    return messages_dir(n) + name;
}

std::string text_dos_path(const MsgSession& n) { return messages_dir(n) + "MSGTEXT.DAT"; }

plat::IoErr open_for_update(MsgSession& n, plat::File& f, const std::string& dos_path, bool create) {
    return plat::open_file_retry(f, n.paths.resolve(dos_path), plat::Access::read_write,
                                 plat::Share::deny_write,
                                 create ? plat::Create::if_missing : plat::Create::no, kOpenWindowMs);
}

plat::IoErr open_for_reading(MsgSession& n, plat::File& f, const std::string& dos_path) {
    const std::string path = n.paths.resolve(dos_path);
    plat::IoErr e = plat::open_file(f, path, plat::Access::read, plat::Share::deny_none);
    if (e != plat::IoErr::not_found) return e;
    // A second handle makes the file, so that f itself is only ever opened read-only. A file that
    // another node made since the first attempt is kept as it is.
    plat::File made;
    e = plat::open_file(made, path, plat::Access::read_write, plat::Share::deny_none,
                        plat::Create::if_missing);
    if (e != plat::IoErr::ok) return e;
    made.close();
    return plat::open_file(f, path, plat::Access::read, plat::Share::deny_none);
}

bool write_locked(plat::File& f, int64_t offset, const void* data, size_t size) {
    const int64_t len = static_cast<int64_t>(size);
    const int locked = lock_region(f, offset, len);
    const bool ok = write_bytes_at(f, offset, data, size) == plat::IoErr::ok;
    // The write goes ahead with or without the lock, so only a lock that was obtained is given
    // back.
    if (locked) unlock_region(f, offset, len);
    return ok;
}

bool read_entry_at(plat::File& f, int64_t k, MessageIndexEntry& e) {
    // kEntrySize is 64-bit, so the offset is computed in 64 bits. A short read, as at an entry
    // only partly in the file, counts as no entry.
    return read_bytes_at(f, k * kEntrySize, &e, sizeof e) == static_cast<long>(sizeof e);
}

}  // namespace qv
