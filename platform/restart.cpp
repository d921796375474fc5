/*
 * Replaces the running process with a fresh run of its own executable, under the same process id
 * and with the arguments read back from /proc. If either clock variable is set, the clock's
 * present time first goes into the environment that execv hands on.
 */
#include "platform/restart.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace qv::plat {

namespace {

// The arguments the program was started with.
std::vector<std::string> own_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    size_t at = 0;
    while (at < all.size()) {
        // A NUL ends each argument, so empty ones survive: "a", NUL, NUL, "b", NUL gives "a", ""
        // and "b".
        const size_t end = all.find('\0', at);
        args.push_back(all.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return args;
}

void carry_clock_over() {
    if (!std::getenv("QV_TIME_SCALE") && !std::getenv("QV_CLOCK_START")) return;
    const std::tm tm = local_tm(clock().now());
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    setenv("QV_CLOCK_START", text, 1);
}

}  // namespace

bool restart_program() {
    std::vector<std::string> args = own_arguments();
    if (args.empty()) return false;
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must stay unchanged until execv.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The program's own path, so that it keeps its name (ps, pgrep).
    char self[4096];
    // readlink adds no NUL, so one byte is held back for it.
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0) return false;
    self[len] = '\0';
    carry_clock_over();
    // execv discards unwritten stdio buffers, so they are flushed before it.
    std::fflush(nullptr);
    // Returns only on failure.
    execv(self, argv.data());
    return false;
}

}  // namespace qv::plat
