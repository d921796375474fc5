// The files of a board's message base and the rules of every write to them:
// writers open deny-write (so one node writes a file at a time), find the end
// under that, and lock exactly the bytes they write.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/message.h"
#include "platform/file.h"

namespace qv {

struct MsgSession;

inline constexpr int64_t kEntrySize = sizeof(MessageIndexEntry);

// DOS paths in the board's messages_path.
std::string ctrl_dos_path(const MsgSession& n);             // MSGCTRL.DAT
std::string index_dos_path(const MsgSession& n, int area);  // MSG<n>.IDX
std::string text_dos_path(const MsgSession& n);             // MSGTEXT.DAT

// Opens a message file for update: read/write, deny-write, retried while
// another node holds it, for up to 10 seconds.  With `create` a missing file
// is made (never truncated).
plat::IoErr open_for_update(MsgSession& n, plat::File& f, const std::string& dos_path, bool create);

// Opens a message file for reading (deny-none); a missing one is created
// empty first.
plat::IoErr open_for_reading(MsgSession& n, plat::File& f, const std::string& dos_path);

// Writes `size` bytes at `offset` holding a region lock on exactly them
// (waited for up to 10 seconds, then written without it).  False when the
// write fell short.
bool write_locked(plat::File& f, int64_t offset, const void* data, size_t size);

// Reads a whole entry at `k`; false when the file does not hold all of it.
bool read_entry_at(plat::File& f, int64_t k, MessageIndexEntry& e);

}  // namespace qv
