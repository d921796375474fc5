// Writing the transfer log.
#include "xfer/xfer_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qv::xfer {

namespace {
constexpr int kBitsPerChar = 10;  // start, eight data bits, stop
}

// Multiplying before dividing keeps slow rates from vanishing: 500 bytes in 2000 ms give 500000 /
// 2000 = 250, where 500 / 2000 would already be 0.
int64_t rate_cps(int64_t bytes, int64_t ms) { return bytes * 1000 / std::max<int64_t>(1, ms); }

std::string log_line(const LogEntry& e) {
    // The code becomes a string first, since a char plus a literal would be pointer arithmetic.
    return std::string(1, e.code) + " " + std::to_string(e.bytes) + " " + std::to_string(e.cps * kBitsPerChar) +
           " bps " + std::to_string(e.cps) + " cps " + std::to_string(e.errors) + " errors 0 " +
           std::to_string(e.block) + " " + e.name + " -1\r\n";
}

bool append_log(const std::string& path, const std::vector<LogEntry>& entries, std::string& why) {
    std::string text;
    for (const LogEntry& e : entries) text += log_line(e);
    // With no entries the file is still created and the result is true.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = path + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        // A write may take only part of the text, so the next one resumes at `done`; lines already
        // written stay after a failure.
        const ssize_t k = ::write(fd, text.data() + done, text.size() - done);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
            // The reason is taken before close, which may change errno.
            why = path + ": " + (k < 0 ? std::strerror(errno) : "nothing written");
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(k);
    }
    // Some file systems report a failed write only here.
    if (::close(fd) != 0) {
        why = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace qv::xfer
