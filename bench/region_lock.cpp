// A record write's region lock and unlock (one 639-byte user record) on a
// file another open also holds, as every record write of a node pays it; and
// the deny-write open of a shared file, which takes the sharing-mode lock.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>

#include "platform/file.h"

namespace {

constexpr int64_t kRecordSize = 639;

std::string scratch_file() {
    std::string path = "/tmp/qv-bench-lock-" + std::to_string(getpid());
    qv::plat::File f;
    if (qv::plat::open_file(f, path, qv::plat::Access::write, qv::plat::Share::deny_write,
                            qv::plat::Create::truncate) != qv::plat::IoErr::ok ||
        f.write(std::string(kRecordSize * 100, '\0').data(), kRecordSize * 100) != qv::plat::IoErr::ok)
        return {};
    return path;
}

void BM_RegionLockUnlock(benchmark::State& state) {
    const std::string path = scratch_file();
    qv::plat::File other, f;
    if (path.empty() ||
        qv::plat::open_file(other, path, qv::plat::Access::read_write, qv::plat::Share::deny_none) != qv::plat::IoErr::ok ||
        qv::plat::open_file(f, path, qv::plat::Access::read_write, qv::plat::Share::deny_none) != qv::plat::IoErr::ok) {
        state.SkipWithError("cannot make the scratch file");
        return;
    }
    // The other open holds a neighbouring record, so the lock table is not empty.
    (void)other.try_lock_region(0, kRecordSize);
    int64_t record = 1;
    for (auto _ : state) {
        const int64_t offset = record * kRecordSize;
        if (f.try_lock_region(offset, kRecordSize) != qv::plat::IoErr::ok ||
            f.unlock_region(offset, kRecordSize) != qv::plat::IoErr::ok) {
            state.SkipWithError("lock failed");
            break;
        }
        record = record % 99 + 1;
    }
    f.close();
    other.close();
    (void)qv::plat::remove_file(path);
}
BENCHMARK(BM_RegionLockUnlock)->Unit(benchmark::kMicrosecond);

void BM_DenyWriteOpenClose(benchmark::State& state) {
    const std::string path = scratch_file();
    if (path.empty()) {
        state.SkipWithError("cannot make the scratch file");
        return;
    }
    for (auto _ : state) {
        qv::plat::File f;
        if (qv::plat::open_file(f, path, qv::plat::Access::read_write, qv::plat::Share::deny_write) !=
            qv::plat::IoErr::ok) {
            state.SkipWithError("open failed");
            break;
        }
    }
    (void)qv::plat::remove_file(path);
}
BENCHMARK(BM_DenyWriteOpenClose)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
