// Files with DOS sharing modes and region locks, over open-file-description
// locks, and the whole-file helpers.
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace qv::plat {

namespace {

constexpr int64_t kOpenRetryMinMs = 50;   // pause between two tries of an open
constexpr int64_t kOpenRetrySpreadMs = 50;  // plus up to this, so nodes fall out of step
constexpr int64_t kLockRetryMs = 1000;    // a region lock is tried once a second
constexpr size_t kCopyBlock = 64 * 1024;

IoErr from_errno(int e) {
    switch (e) {
    case 0: return IoErr::ok;
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return IoErr::not_found;
    case EMFILE:
    case ENFILE: return IoErr::too_many_open;
    case EEXIST: return IoErr::exists;
    case EACCES:
    case EPERM:
    case EISDIR: return IoErr::denied;
    case EROFS: return IoErr::read_only;
    case EAGAIN: return IoErr::locked;
    default: return IoErr::other;
    }
}

// What a refused lock means: another holder (EAGAIN, or EACCES on some systems).
IoErr lock_errno(int e) { return e == EACCES ? IoErr::locked : from_errno(e); }

// One OFD lock call; 0 or the errno.
int ofd_lock(int fd, short type, int64_t offset, int64_t length) {
    struct flock fl{};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = length;
    fl.l_pid = 0;  // OFD locks require it
    while (fcntl(fd, F_OFD_SETLK, &fl) < 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

int open_eintr(const char* path, int flags, mode_t mode = 0666) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

void close_keep_errno(int fd) {
    int e = errno;
    ::close(fd);
    errno = e;
}

// Pause before the next try of an open: 50-100 ms, spread per process so that
// two nodes that collided do not collide again on every try.
int64_t open_retry_pause() {
    static uint32_t state = static_cast<uint32_t>(getpid()) * 2654435761u + 1;
    state = state * 1664525u + 1013904223u;
    return kOpenRetryMinMs + static_cast<int64_t>((state >> 16) % (kOpenRetrySpreadMs + 1));
}

std::string dir_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Creates (with O_CREAT in `flags`) a file of the private mode of its
// directory; the group's bits are set whatever the umask, since a SysOp
// group's nodes must write what another one made.
int create_private(const std::string& path, int flags) {
    const unsigned mode = private_file_mode(dir_of(path));
    int fd;
    do {
        fd = ::open(path.c_str(), flags, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 && (mode & 070) != 0) (void)fchmod(fd, static_cast<mode_t>(mode));
    return fd;
}

std::string base_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A temporary name beside `target`: hidden (dot first) so that no directory
// search of the system ever lists it.
std::string temp_beside(const std::string& target) {
    static unsigned serial = 0;
    char tail[48];
    std::snprintf(tail, sizeof tail, ".qvtmp.%ld.%u", static_cast<long>(getpid()), ++serial);
    return dir_of(target) + "/." + base_of(target) + tail;
}

// The test's full disk while one is installed (DiskSpace); nullptr always
// outside tests.
DiskSpace* test_disk = nullptr;

// How much of a write of `n` bytes at the descriptor's position the test's
// full disk lets through (all of it without one).
size_t room_for(int fd, const std::string& path, size_t n) {
    if (test_disk == nullptr || !test_disk->counts(path)) return n;
    struct stat st{};
    const int64_t pos = lseek(fd, 0, SEEK_CUR);
    if (pos < 0 || fstat(fd, &st) != 0) return n;
    return test_disk->take(pos, st.st_size, n);
}

// Writes all `n` bytes of `buf` to the file `path` is the name of; false
// with errno set when it fell short.
bool write_all(int fd, const void* buf, size_t n, const std::string& path) {
    const char* p = static_cast<const char*>(buf);
    const size_t fits = room_for(fd, path, n);
    const bool full = fits < n;
    n = fits;
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = ENOSPC;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    if (full) errno = ENOSPC;
    return !full;
}

// Reads up to `n` bytes, stopping only at the end of the file; -1 on error.
long read_full(int fd, void* buf, size_t n) {
    char* p = static_cast<char*>(buf);
    size_t got = 0;
    while (got < n) {
        ssize_t r = ::read(fd, p + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    return static_cast<long>(got);
}

// Renames without replacing an existing target (DOS rename semantics).
int rename_no_replace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the no-replace flag: check, then rename.
    struct stat st{};
    if (lstat(to.c_str(), &st) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Copies `from` into a new temporary beside `to`, synced and with the source's
// modification time; returns 0 and the temporary's name, or the errno.
int copy_to_temp(const std::string& from, const std::string& to, std::string& temp) {
    int in = open_eintr(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (in < 0) return errno;
    struct stat st{};
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = !S_ISREG(st.st_mode) && st.st_mode != 0 ? (S_ISDIR(st.st_mode) ? EISDIR : EINVAL) : errno;
        ::close(in);
        return e;
    }
    temp = temp_beside(to);
    int out = open_eintr(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                         st.st_mode & 0777);
    if (out < 0) {
        int e = errno;
        ::close(in);
        return e;
    }
    std::string buf(kCopyBlock, '\0');
    int err = 0;
    for (;;) {
        long r = read_full(in, buf.data(), buf.size());
        if (r < 0) { err = errno; break; }
        if (r == 0) break;
        if (!write_all(out, buf.data(), static_cast<size_t>(r), to)) { err = errno; break; }
    }
    if (!err) {
        timespec times[2] = {st.st_atim, st.st_mtim};
        if (futimens(out, times) != 0 || fsync(out) != 0) err = errno;
    }
    if (::close(out) != 0 && !err) err = errno;
    ::close(in);
    if (err) ::unlink(temp.c_str());
    return err;
}

// True when both files hold the same bytes.
bool same_contents(const std::string& a, const std::string& b) {
    int fa = open_eintr(a.c_str(), O_RDONLY | O_CLOEXEC);
    int fb = open_eintr(b.c_str(), O_RDONLY | O_CLOEXEC);
    bool same = fa >= 0 && fb >= 0;
    std::string ba(kCopyBlock, '\0'), bb(kCopyBlock, '\0');
    while (same) {
        long ra = read_full(fa, ba.data(), ba.size());
        long rb = read_full(fb, bb.data(), bb.size());
        if (ra < 0 || ra != rb || std::memcmp(ba.data(), bb.data(), static_cast<size_t>(ra)) != 0)
            same = false;
        else if (ra == 0)
            break;
    }
    if (fa >= 0) ::close(fa);
    if (fb >= 0) ::close(fb);
    return same;
}

}  // namespace

const char* io_error_text(IoErr e) {
    switch (e) {
    case IoErr::ok: return "No error";
    case IoErr::not_found: return "No such file or directory";
    case IoErr::locked: return "Locking violation";
    case IoErr::too_many_open: return "Too many open files";
    case IoErr::exists: return "File exists";
    case IoErr::denied: return "Permission denied";
    case IoErr::read_only: return "Read-only file system";
    case IoErr::short_io: return "No space left on device";
    case IoErr::other: break;
    }
    return "Input/output error";
}

unsigned private_file_mode(const std::string& host_dir) {
    struct stat st{};
    const bool shared = ::stat(host_dir.empty() ? "." : host_dir.c_str(), &st) == 0 && (st.st_mode & S_ISGID);
    return shared ? 0660u : 0600u;
}

IoErr make_private(const std::string& host_path) {
    if (host_path.empty()) return IoErr::not_found;
    const auto mode = static_cast<mode_t>(private_file_mode(dir_of(host_path)));
    return ::chmod(host_path.c_str(), mode) == 0 ? IoErr::ok : from_errno(errno);
}

// ---------------------------------------------------------------- File

File::~File() { close(); }

File::File(File&& o) noexcept { *this = std::move(o); }

File& File::operator=(File&& o) noexcept {
    if (this != &o) {
        close();
        fd_ = std::exchange(o.fd_, -1);
        path_ = std::move(o.path_);
        share_ = o.share_;
        access_ = o.access_;
        fd_readable_ = o.fd_readable_;
        fd_writable_ = o.fd_writable_;
    }
    return *this;
}

void File::close() {
    if (fd_ >= 0) ::close(fd_);  // the last descriptor of the description drops its locks
    fd_ = -1;
    path_.clear();
}

long File::read(void* buf, size_t n) {
    if (fd_ < 0) return -1;
    return read_full(fd_, buf, n);
}

long File::read_zero_fill(void* buf, size_t n) {
    long got = read(buf, n);
    size_t kept = got < 0 ? 0 : static_cast<size_t>(got);
    std::memset(static_cast<char*>(buf) + kept, 0, n - kept);
    return got;
}

IoErr File::write(const void* buf, size_t n) {
    if (fd_ < 0) return IoErr::other;
    if (write_all(fd_, buf, n, path_)) return IoErr::ok;
    return IoErr::short_io;
}

IoErr File::seek(int64_t offset) {
    if (fd_ < 0) return IoErr::other;
    if (offset < 0) return IoErr::other;
    return lseek(fd_, offset, SEEK_SET) < 0 ? from_errno(errno) : IoErr::ok;
}

int64_t File::seek_end() { return fd_ < 0 ? -1 : lseek(fd_, 0, SEEK_END); }

int64_t File::tell() const { return fd_ < 0 ? -1 : lseek(fd_, 0, SEEK_CUR); }

int64_t File::size() const {
    struct stat st{};
    if (fd_ < 0 || fstat(fd_, &st) != 0) return -1;
    return st.st_size;
}

IoErr File::truncate(int64_t length) {
    if (fd_ < 0) return IoErr::other;
    return ftruncate(fd_, length) != 0 ? from_errno(errno) : IoErr::ok;
}

IoErr File::sync() {
    if (fd_ < 0) return IoErr::other;
    return fsync(fd_) != 0 ? from_errno(errno) : IoErr::ok;
}

IoErr File::lock(int64_t offset, int64_t length, short type) {
    if (fd_ < 0) return IoErr::other;
    if (length == 0) return IoErr::ok;  // to POSIX, 0 would mean "to the end of the file"
    if (offset < 0 || length < 0 || offset > INT64_MAX - length) return IoErr::other;
    int e = ofd_lock(fd_, type, offset, length);
    return e ? lock_errno(e) : IoErr::ok;
}

IoErr File::try_lock_region(int64_t offset, int64_t length, bool exclusive) {
    // A lock needs a descriptor of the matching direction; a file opened only
    // for reading takes the shared lock, which still keeps writers' locks out.
    short type = exclusive ? F_WRLCK : F_RDLCK;
    if (type == F_WRLCK && !fd_writable_) type = F_RDLCK;
    if (type == F_RDLCK && !fd_readable_) type = F_WRLCK;
    return lock(offset, length, type);
}

IoErr File::unlock_region(int64_t offset, int64_t length) { return lock(offset, length, F_UNLCK); }

// ---------------------------------------------------------------- opening

IoErr open_file(File& f, const std::string& host_path, Access access, Share share, Create create) {
    f.close();
    if (host_path.empty()) return IoErr::not_found;  // an unmapped drive
    const bool writer = access != Access::read;
    // A writer's descriptor is read-write so that it can hold the shared
    // sentinel lock, which needs a readable descriptor.
    int flags = O_CLOEXEC | O_NOCTTY | (writer ? O_RDWR : O_RDONLY);
    if (create == Create::exclusive) flags |= O_CREAT | O_EXCL;
    int fd = create == Create::exclusive ? create_private(host_path, flags) : open_eintr(host_path.c_str(), flags);
    if (fd < 0 && errno == EACCES && access == Access::write) {
        flags = (flags & ~O_RDWR) | O_WRONLY;
        fd = open_eintr(host_path.c_str(), flags);
    }
    // Create when missing: only after the plain open found nothing, and never
    // truncating, so that a file another node just made is not emptied.
    if (fd < 0 && errno == ENOENT && (create == Create::if_missing || create == Create::truncate))
        fd = create_private(host_path, flags | O_CREAT);
    if (fd < 0) return from_errno(errno);

    struct stat st{};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        bool dir = S_ISDIR(st.st_mode);
        close_keep_errno(fd);
        return dir ? IoErr::denied : from_errno(errno);
    }
    const int mode = flags & O_ACCMODE;
    const bool readable = mode != O_WRONLY;
    if (writer) {
        const bool deny_write = share == Share::deny_write || share == Share::deny_all;
        // A write-only descriptor cannot hold a shared lock: such a writer
        // (a file without read permission) holds nothing.
        if (deny_write || readable) {
            int e = ofd_lock(fd, deny_write ? F_WRLCK : F_RDLCK, kShareSentinelOffset, 1);
            if (e) {
                ::close(fd);
                return lock_errno(e);
            }
        }
    }
    // Emptying comes after the sentinel, so a file held by another writer is
    // left as it is.
    if (create == Create::truncate && ftruncate(fd, 0) != 0) {
        close_keep_errno(fd);
        return from_errno(errno);
    }
    f.fd_ = fd;
    f.path_ = host_path;
    f.share_ = share;
    f.access_ = access;
    f.fd_readable_ = readable;
    f.fd_writable_ = mode != O_RDONLY;
    return IoErr::ok;
}

IoErr open_file_retry(File& f, const std::string& host_path, Access access, Share share,
                      Create create, int64_t window_ms) {
    Stopwatch sw;
    for (;;) {
        IoErr e = open_file(f, host_path, access, share, create);
        if (e == IoErr::ok || ends_retry(e) || sw.ms() >= window_ms) return e;
        clock().sleep_ms(open_retry_pause());
    }
}

IoErr lock_region_retry(File& f, int64_t offset, int64_t length, int64_t window_ms) {
    Stopwatch sw;
    for (;;) {
        IoErr e = f.try_lock_region(offset, length, true);
        if (e != IoErr::locked || sw.ms() >= window_ms) return e;
        clock().sleep_ms(kLockRetryMs);
    }
}

// ---------------------------------------------------------------- whole files

bool file_exists(const std::string& host_path) {
    struct stat st{};
    return !host_path.empty() && stat(host_path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool dir_exists(const std::string& host_path) {
    struct stat st{};
    return !host_path.empty() && stat(host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t file_size(const std::string& host_path) {
    struct stat st{};
    if (host_path.empty() || stat(host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return st.st_size;
}

IoErr remove_file(const std::string& host_path) {
    if (host_path.empty()) return IoErr::not_found;
    return ::unlink(host_path.c_str()) == 0 ? IoErr::ok : from_errno(errno);
}

IoErr make_dir(const std::string& host_path) {
    if (host_path.empty()) return IoErr::not_found;
    return ::mkdir(host_path.c_str(), 0777) == 0 ? IoErr::ok : from_errno(errno);
}

IoErr move_file(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty()) return IoErr::not_found;
    int e = rename_no_replace(from, to);
    if (e != EXDEV) return from_errno(e);
    // Another file system: copy, sync, compare, put in place, then delete the
    // source; until the copy is proven the source stays.
    struct stat st{};
    if (lstat(to.c_str(), &st) == 0) return IoErr::exists;
    std::string temp;
    if ((e = copy_to_temp(from, to, temp)) != 0) return from_errno(e);
    if (!same_contents(from, temp)) {
        ::unlink(temp.c_str());
        return IoErr::short_io;
    }
    if ((e = rename_no_replace(temp, to)) != 0) {
        ::unlink(temp.c_str());
        return from_errno(e);
    }
    return ::unlink(from.c_str()) == 0 ? IoErr::ok : from_errno(errno);
}

IoErr copy_file(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty()) return IoErr::not_found;
    std::string temp;
    int e = copy_to_temp(from, to, temp);
    if (e) return from_errno(e);
    if (::rename(temp.c_str(), to.c_str()) != 0) {
        e = errno;
        ::unlink(temp.c_str());
        return from_errno(e);
    }
    return IoErr::ok;
}

IoErr replace_file(const std::string& host_path, const void* data, size_t n) {
    if (host_path.empty()) return IoErr::not_found;
    const std::string temp = temp_beside(host_path);
    int fd = create_private(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return from_errno(errno);
    // A file put in place keeps the mode the one it replaces had.
    struct stat was{};
    if (::stat(host_path.c_str(), &was) == 0) (void)fchmod(fd, was.st_mode & 07777);
    IoErr result = IoErr::ok;
    if (!write_all(fd, data, n, host_path))
        result = IoErr::short_io;
    else if (fsync(fd) != 0)
        result = from_errno(errno);
    if (::close(fd) != 0 && result == IoErr::ok) result = IoErr::short_io;
    if (result == IoErr::ok && ::rename(temp.c_str(), host_path.c_str()) != 0) result = from_errno(errno);
    if (result != IoErr::ok) ::unlink(temp.c_str());
    return result;
}

bool read_whole_file(const std::string& host_path, std::string& out, size_t limit) {
    out.clear();
    if (host_path.empty()) return false;
    int fd = open_eintr(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st{};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    char buf[kCopyBlock / 4];
    bool ok = true;
    while (out.size() < limit) {
        size_t want = std::min(sizeof buf, limit - out.size());
        long r = read_full(fd, buf, want);
        if (r < 0) { ok = false; break; }
        if (r == 0) break;
        out.append(buf, static_cast<size_t>(r));
    }
    ::close(fd);
    if (!ok) out.clear();
    return ok;
}

time32 file_mtime(const std::string& host_path) {
    struct stat st{};
    if (host_path.empty() || stat(host_path.c_str(), &st) != 0) return 0;
    int64_t host_ms = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
    return static_cast<time32>(clock().host_to_clock_ms(host_ms) / 1000);
}

IoErr touch_file(const std::string& host_path) {
    if (host_path.empty()) return IoErr::not_found;
    const int64_t host_ms = clock().clock_to_host_ms(clock().now_ms());
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(host_ms / 1000);
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>(host_ms % 1000) * 1'000'000;
    return utimensat(AT_FDCWD, host_path.c_str(), times, 0) == 0 ? IoErr::ok : from_errno(errno);
}

int64_t disk_free_bytes(const std::string& host_path) {
    struct statvfs sv;
    if (host_path.empty() || statvfs(host_path.c_str(), &sv) != 0) return -1;
    const int64_t real = static_cast<int64_t>(sv.f_bavail) * static_cast<int64_t>(sv.f_frsize);
    return test_disk != nullptr && test_disk->counts(host_path) ? std::min(real, test_disk->left()) : real;
}

DiskSpace::DiskSpace(int64_t free_bytes, std::string only) : free_(free_bytes), only_(std::move(only)) {
    test_disk = this;
}

DiskSpace::~DiskSpace() {
    if (test_disk == this) test_disk = nullptr;
}

bool DiskSpace::counts(const std::string& host_path) const {
    return only_.empty() || host_path.find(only_) != std::string::npos;
}

size_t DiskSpace::take(int64_t pos, int64_t size, size_t n) {
    const int64_t end = pos + static_cast<int64_t>(n);
    const int64_t growth = end > size ? end - std::max(pos, size) : 0;
    if (growth <= free_) {
        free_ -= growth;
        return n;
    }
    const int64_t refused = growth - free_;
    free_ = 0;
    return n - static_cast<size_t>(refused);
}

bool region_locks_work(const std::string& host_dir) {
    // Two descriptions of one scratch file: a lock through the first must keep
    // the second out, and let it in once dropped, as it does between nodes;
    // and the sharing-mode byte far out must take a lock too.
    const std::string probe = temp_beside(host_dir + "/share");
    int a = open_eintr(probe.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC);
    if (a < 0) return false;
    int b = open_eintr(probe.c_str(), O_RDWR | O_CLOEXEC);
    bool works = b >= 0 && ofd_lock(a, F_WRLCK, 0, 1) == 0 && ofd_lock(b, F_WRLCK, 0, 1) != 0 &&
                 ofd_lock(a, F_UNLCK, 0, 1) == 0 && ofd_lock(b, F_WRLCK, 0, 1) == 0 &&
                 ofd_lock(a, F_WRLCK, kShareSentinelOffset, 1) == 0 &&
                 ofd_lock(b, F_WRLCK, kShareSentinelOffset, 1) != 0;
    if (b >= 0) ::close(b);
    ::close(a);
    ::unlink(probe.c_str());
    return works;
}

// ---------------------------------------------------------------- sentinels and lock files

bool Sentinel::acquire(const std::string& host_path, bool* held_elsewhere) {
    if (held_elsewhere) *held_elsewhere = false;
    IoErr e = open_file(f_, host_path, Access::read_write, Share::deny_write, Create::if_missing);
    if (held_elsewhere) *held_elsewhere = e == IoErr::locked;
    return e == IoErr::ok;
}

bool lock_file_held(const std::string& host_path) {
    if (host_path.empty()) return false;
    int fd = open_eintr(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct flock fl{};
    fl.l_type = F_WRLCK;  // asks about any lock, shared or exclusive
    fl.l_whence = SEEK_SET;
    fl.l_start = kShareSentinelOffset;
    fl.l_len = 1;
    int rc;
    do {
        rc = fcntl(fd, F_OFD_GETLK, &fl);
    } while (rc < 0 && errno == EINTR);
    ::close(fd);
    return rc == 0 && fl.l_type != F_UNLCK;
}

IoErr remove_stale_lock_file(const std::string& host_path) {
    if (host_path.empty()) return IoErr::not_found;
    int fd = open_eintr(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return from_errno(errno);
    // A shared lock on the sentinel byte is refused while a maker holds its
    // exclusive one, and makes LockFile::create see the file as held.
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kShareSentinelOffset;
    fl.l_len = 1;
    int rc;
    do {
        rc = fcntl(fd, F_OFD_GETLK, &fl);
    } while (rc < 0 && errno == EINTR);
    IoErr result = IoErr::locked;
    if (rc == 0 && fl.l_type == F_UNLCK && ofd_lock(fd, F_RDLCK, kShareSentinelOffset, 1) == 0) {
        // Only the file examined is removed, not one renamed into its place.
        struct stat held{}, named{};
        if (fstat(fd, &held) != 0 || ::stat(host_path.c_str(), &named) != 0)
            result = IoErr::not_found;
        else if (held.st_dev != named.st_dev || held.st_ino != named.st_ino)
            result = IoErr::locked;
        else
            result = ::unlink(host_path.c_str()) == 0 ? IoErr::ok : from_errno(errno);
    }
    ::close(fd);
    return result;
}

IoErr LockFile::create(const std::string& host_path) {
    remove();
    if (host_path.empty()) return IoErr::not_found;
    const std::string temp = temp_beside(host_path);
    File f;
    IoErr e = open_file(f, temp, Access::read_write, Share::deny_write, Create::exclusive);
    if (e != IoErr::ok) return e;
    // The lock is on the file itself, so it moves with the name.  A file of
    // that name already there is taken over only when nobody holds it.
    int err = rename_no_replace(temp, host_path);
    if (err == EEXIST)
        err = lock_file_held(host_path) ? EAGAIN
                                        : (::rename(temp.c_str(), host_path.c_str()) == 0 ? 0 : errno);
    if (err) {
        ::unlink(temp.c_str());
        return from_errno(err);
    }
    f.path_ = host_path;
    f_ = std::move(f);
    return IoErr::ok;
}

void LockFile::remove() {
    if (!f_.is_open()) return;
    ::unlink(f_.path().c_str());
    f_.close();
}

}  // namespace qv::plat
