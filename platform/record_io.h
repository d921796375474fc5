// Reading and writing fixed-size records of the data files.  Every file is an
// array of records with no header, read and written whole or record by
// record; sharing modes and region locks are the caller's, who opened the file.
//
// A single record read from a file that ends inside it has the missing tail
// zero, as an all-zero record is every field's default (a short SYSTEM.CFG
// loads with its tail zero).  A whole-file read takes length / record size
// records, as every reader of the record files counts them: a partial record
// at the end, left by a crash or a torn write, is not one of them, and is
// written over by the next append at the record boundary.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <ranges>
#include <type_traits>
#include <vector>

#include "platform/file.h"

namespace qv {

// Reads `n` bytes at `offset` into `buf`, zero-filling what the file lacks.
// Returns the bytes read from the file, or -1 on error (buf is then all zero).
long read_bytes_at(plat::File& f, int64_t offset, void* buf, size_t n);

// Writes all `n` bytes at `offset`; a short write is IoErr::short_io.
plat::IoErr write_bytes_at(plat::File& f, int64_t offset, const void* buf, size_t n);

// Whole records of `record_size` bytes in the file; -1 when its size is unknown.
int64_t record_count(const plat::File& f, size_t record_size);

// Byte offset of record `index` (0-based).
template <class T>
constexpr int64_t record_offset(int64_t index) {
    return index * static_cast<int64_t>(sizeof(T));
}

// Reads one record at `offset`; bytes past the end of the file are zero.
// True when at least one byte came from the file.
template <class T>
bool read_record_at(plat::File& f, int64_t offset, T& rec) {
    static_assert(std::is_trivially_copyable_v<T>);
    return read_bytes_at(f, offset, &rec, sizeof(T)) > 0;
}

// Writes one record at `offset`.
template <class T>
plat::IoErr write_record_at(plat::File& f, int64_t offset, const T& rec) {
    static_assert(std::is_trivially_copyable_v<T>);
    return write_bytes_at(f, offset, &rec, sizeof(T));
}

// Reads the whole file as records: length / sizeof(T) of them, at most
// `max_count`.  False (and `out` empty) when the file cannot be read or the
// table cannot be allocated.
template <class T>
bool read_records(plat::File& f, std::vector<T>& out, size_t max_count = SIZE_MAX) {
    static_assert(std::is_trivially_copyable_v<T>);
    out.clear();
    int64_t count = record_count(f, sizeof(T));
    if (count < 0) return false;
    size_t n = static_cast<uint64_t>(count) < max_count ? static_cast<size_t>(count) : max_count;
    try {
        out.resize(n);
    } catch (const std::bad_alloc&) {
        out = std::vector<T>();
        return false;
    }
    if (n == 0) return true;
    long got = read_bytes_at(f, 0, out.data(), n * sizeof(T));
    if (got < 0) {
        out.clear();
        return false;
    }
    // The file may have shrunk since it was measured: keep only whole records read.
    out.resize(static_cast<size_t>(got) / sizeof(T));
    return true;
}

// Writes `recs` (a vector, array or span of records) back to back from `offset`.
template <std::ranges::contiguous_range R>
plat::IoErr write_records(plat::File& f, int64_t offset, const R& recs) {
    using T = std::ranges::range_value_t<R>;
    static_assert(std::is_trivially_copyable_v<T>);
    return write_bytes_at(f, offset, std::ranges::data(recs), std::ranges::size(recs) * sizeof(T));
}

}  // namespace qv
