// Files with DOS sharing modes and region locks.
//
// Deny-write and deny-none are emulated with open-file-description locks on one
// sentinel byte far beyond any real data: a deny-write writer holds it
// exclusively, a deny-none writer holds it shared, readers hold nothing.  Region
// locks are OFD byte-range locks on exactly the record's bytes.  Both work
// between processes and over NFS.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace qv::plat {

// Result of a file operation at the seam; above it the routines keep their own
// 1 / 0 / -1 returns.
enum class [[nodiscard]] IoErr {
    ok,
    not_found,      // no such file or directory (also an unmapped drive)
    locked,         // held by another process in a conflicting mode; retry
    too_many_open,  // out of descriptors
    exists,         // create-exclusive of an existing file
    denied,         // permission denied
    read_only,      // read-only file system
    short_io,       // a read or write moved fewer bytes than asked
    other,
};

// A retry window ends at once on these.
inline bool ends_retry(IoErr e) {
    return e == IoErr::not_found || e == IoErr::too_many_open || e == IoErr::exists ||
           e == IoErr::denied || e == IoErr::read_only;
}

// The system's description of an error, as the C library words it
// ("No such file or directory"), for messages that show it.
const char* io_error_text(IoErr e);

enum class Access { read, write, read_write };
// A writer in deny_write or deny_all holds the sentinel exclusively; one in
// deny_none, deny_read or compat holds it shared; a reader holds nothing
// whatever its mode.  So a deny-write writer excludes every other writer, and
// is excluded by any; readers are never excluded.
enum class Share { compat, deny_none, deny_read, deny_write, deny_all };
enum class Create {
    no,            // the file must exist
    if_missing,    // O_CREAT without O_TRUNC, only after the open failed with not found
    truncate,      // create or empty ("w+b"): only for files this node owns
    exclusive,     // fail with IoErr::exists when present
};

// An open file.  Move-only; closes (and drops its locks) when destroyed.
class File {
public:
    File() = default;
    ~File();
    File(File&& o) noexcept;
    File& operator=(File&& o) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool is_open() const { return fd_ >= 0; }
    explicit operator bool() const { return is_open(); }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

    // Reads up to `n` bytes at the current position; returns the count, -1 on error.
    long read(void* buf, size_t n);
    // Reads exactly `n` bytes, or zero-fills the tail that the file lacks;
    // returns the count read from the file, -1 on error.
    long read_zero_fill(void* buf, size_t n);
    // Writes all `n` bytes or reports IoErr::short_io.
    IoErr write(const void* buf, size_t n);
    IoErr seek(int64_t offset);           // from the start
    int64_t seek_end();                   // returns the new position, -1 on error
    int64_t tell() const;
    int64_t size() const;                 // -1 on error
    IoErr truncate(int64_t length);
    IoErr sync();
    void close();

    // Region lock of exactly [offset, offset+length): one try.  Length 0 is
    // skipped (to POSIX it means "to the end of the file") and succeeds.  A
    // file opened only for reading takes the lock shared, which still keeps
    // every writer's lock out of those bytes.
    IoErr try_lock_region(int64_t offset, int64_t length, bool exclusive = true);
    IoErr unlock_region(int64_t offset, int64_t length);

    // The access the file was opened with.
    Access access() const { return access_; }

private:
    friend IoErr open_file(File&, const std::string&, Access, Share, Create);
    friend class LockFile;
    IoErr lock(int64_t offset, int64_t length, short type);
    int fd_ = -1;
    std::string path_;
    Share share_ = Share::compat;
    Access access_ = Access::read;
    bool fd_readable_ = false;  // the descriptor itself allows reading
    bool fd_writable_ = false;  // and writing
};

// The byte that carries a file's sharing mode: far beyond any real data, and
// inside the 63-bit offsets that local file systems and NFS locks take.
inline constexpr int64_t kShareSentinelOffset = 0x7FFFFFFF00000000;

// Opens a host path (already resolved).  One try; the caller decides on retries.
IoErr open_file(File& f, const std::string& host_path, Access access, Share share,
                Create create = Create::no);

// Opens with a retry window: retries every 50-100 ms of clock time while the error
// is IoErr::locked or any other error that does not end a retry, up to `window_ms`.
IoErr open_file_retry(File& f, const std::string& host_path, Access access, Share share,
                      Create create = Create::no, int64_t window_ms = 10000);

// Locks [offset, offset+length) retrying once a second for up to `window_ms`;
// returns IoErr::locked when the window ran out (the callers then go on without
// the lock, as the system always has).
IoErr lock_region_retry(File& f, int64_t offset, int64_t length, int64_t window_ms = 10000);

// Whole-file helpers on host paths.
bool file_exists(const std::string& host_path);           // a normal file
bool dir_exists(const std::string& host_path);
int64_t file_size(const std::string& host_path);          // -1 when missing
IoErr remove_file(const std::string& host_path);
IoErr make_dir(const std::string& host_path);
// Moves a file: rename, or across file systems copy, fsync, compare, rename into
// place, then delete the source; a failed copy keeps the source.
IoErr move_file(const std::string& from, const std::string& to);
IoErr copy_file(const std::string& from, const std::string& to);
// Writes a whole file through a temporary in the same directory renamed over
// the target, so that readers never see it half written.
IoErr replace_file(const std::string& host_path, const void* data, size_t n);
// Reads a whole file into `out` (at most `limit` bytes); false when it cannot be read.
bool read_whole_file(const std::string& host_path, std::string& out, size_t limit = SIZE_MAX);

// The mode of every file the system creates.  USERINFO.DAT holds each
// caller's password in the clear (its record layout requires it) and the
// message bases hold private mail, so no file is readable by other users of
// the machine: owner read and write (0600), or also the group's (0660) in a
// directory whose set-group-ID bit says that a SysOp group shares it.
unsigned private_file_mode(const std::string& host_dir);
// Gives an existing file that mode (qvinit's files, written before).
IoErr make_private(const std::string& host_path);

// File date and time (clock values) and setting them to now.
time32 file_mtime(const std::string& host_path);          // 0 when missing
IoErr touch_file(const std::string& host_path);
// Free space in bytes on the file system holding `host_path`; -1 on error.
int64_t disk_free_bytes(const std::string& host_path);

// A full disk for tests.  While one lives, a write that makes a file longer
// takes the new bytes from `free_bytes`; one that finds too few left writes
// what fits and fails as on a full file system (IoErr::short_io, "No space
// left on device"), and disk_free_bytes reports what is left.  Only files
// whose host path holds `only` (all when empty) are counted, so a test can
// fill the disk for the user file and still read ERROR.LOG.  One at a time.
class DiskSpace {
public:
    explicit DiskSpace(int64_t free_bytes, std::string only = {});
    ~DiskSpace();
    DiskSpace(const DiskSpace&) = delete;
    DiskSpace& operator=(const DiskSpace&) = delete;
    int64_t left() const { return free_; }
    // How many of `n` bytes written at `pos` of a file of `size` bytes fit.
    size_t take(int64_t pos, int64_t size, size_t n);
    bool counts(const std::string& host_path) const;
private:
    int64_t free_;
    std::string only_;
};

// Whether region locks work in a directory (the system's file-sharing check).
bool region_locks_work(const std::string& host_dir);

// An exclusive lock on a sentinel file held for the life of the object (a node
// number or a startup directory in use).  `held_elsewhere` tells why it failed.
class Sentinel {
public:
    Sentinel() = default;
    bool acquire(const std::string& host_path, bool* held_elsewhere = nullptr);
    bool held() const { return f_.is_open(); }
    void release() { f_.close(); }
private:
    File f_;
};

// True when some process holds a lock on `host_path` (a lock file whose maker is
// alive); false when the file is missing or nobody holds it (stale).
bool lock_file_held(const std::string& host_path);

// Removes a lock file that nobody holds (one left by a program that died).
// While it decides, it holds a lock on the file itself, so that a maker that
// takes the name over meanwhile is refused instead of losing its new file.
// IoErr::ok when it removed the file, IoErr::locked when a live holder has it,
// IoErr::not_found when it is gone, another error when it cannot be removed.
IoErr remove_stale_lock_file(const std::string& host_path);

// A lock file (USERN<n>.LOK and the like) that stays locked by its maker while
// it exists, so that another node can tell a live one from a stale one with
// lock_file_held().  Made locked under a temporary name and then renamed into
// place, so that nobody ever sees it unlocked.  The destructor removes it.
class LockFile {
public:
    LockFile() = default;
    ~LockFile() { remove(); }
    LockFile(LockFile&&) = default;
    LockFile& operator=(LockFile&& o) noexcept {
        if (this != &o) { remove(); f_ = std::move(o.f_); }
        return *this;
    }
    // Creates (or takes over a stale) `host_path`; IoErr::locked when a live
    // holder has it.
    IoErr create(const std::string& host_path);
    bool held() const { return f_.is_open(); }
    // Deletes the file, then drops the lock.
    void remove();
    // Drops the lock and leaves the file, which then reads as stale (a step
    // cut short keeps the others out with it until it is finished).
    void leave() { f_.close(); }
private:
    File f_;
};

}  // namespace qv::plat
