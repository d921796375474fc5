// Byte-level reads and writes behind the record templates.
#include "platform/record_io.h"

#include <cstring>

namespace qv {

long read_bytes_at(plat::File& f, int64_t offset, void* buf, size_t n) {
    if (f.seek(offset) != plat::IoErr::ok) {
        // read_record_at reports only true or false, so its caller gets a zeroed record here, not
        // stale memory.
        std::memset(buf, 0, n);
        return -1;
    }
    long got = f.read_zero_fill(buf, n);
    if (got < 0) std::memset(buf, 0, n);
    return got;
}

plat::IoErr write_bytes_at(plat::File& f, int64_t offset, const void* buf, size_t n) {
    // Stops before the write, which would otherwise land at whatever position the file had.
    if (plat::IoErr e = f.seek(offset); e != plat::IoErr::ok) return e;
    return f.write(buf, n);
}

int64_t record_count(const plat::File& f, size_t record_size) {
    int64_t size = f.size();
    if (size < 0 || record_size == 0) return -1;
    // Rounds down: 300 bytes of 128-byte records count as 2.
    return size / static_cast<int64_t>(record_size);
}

}  // namespace qv
