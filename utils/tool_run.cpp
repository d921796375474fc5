// Tools as children, through the platform's spawn.
#include "utils/tool_run.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/spawn.h"

namespace qv::utils {

// Starts an outside program from an argument vector, finds program names along PATH and splits
// argument strings into words. With capture, run_tool gives the child the write end of a pipe,
// reads the other end until it closes and only then collects the exit status. When the pipe or the
// start fails, the result keeps its status of -1 and its empty output.
ToolResult run_tool(const std::vector<std::string>& argv, bool capture) {
    ToolResult r;
    plat::SpawnSpec spec;
    spec.argv = argv;
    int out[2] = {-1, -1};
    if (capture) {
        if (::pipe2(out, O_CLOEXEC) != 0) return r;
        spec.stdout_fd = out[1];
    }
    plat::Child child = plat::spawn(spec);
    // The parent drops its own write end, or the read loop below would never see end of file.
    if (capture) ::close(out[1]);
    if (!child.started()) {
        if (capture) ::close(out[0]);
        return r;
    }
    if (capture) {
        char buf[16384];
        for (;;) {
            const ssize_t k = ::read(out[0], buf, sizeof buf);
            if (k < 0 && errno == EINTR) continue;
            if (k <= 0) break;
            r.output.append(buf, static_cast<size_t>(k));
        }
        ::close(out[0]);
    }
    // The wait follows the reading: a child blocked on a full pipe would never exit.
    r.status = child.wait();
    return r;
}

std::string on_path(const std::vector<std::string>& names) {
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/bin:/bin";
    // Order is preference: an earlier name found in any directory beats a later one.
    for (const std::string& name : names) {
        size_t pos = 0;
        while (pos <= dirs.size()) {
            size_t end = dirs.find(':', pos);
            if (end == std::string::npos) end = dirs.size();
            // An empty entry means the current directory; "/bin:" yields one at its end, since pos
            // may equal the size.
            const std::string dir = end > pos ? dirs.substr(pos, end - pos) : ".";
            const std::string full = dir + "/" + name;
            if (::access(full.c_str(), X_OK) == 0) return full;
            pos = end + 1;
        }
    }
    return {};
}

// Splits at blanks alone; quotes do not group, so "a b" in quotes still makes two words.
std::vector<std::string> words_of(const std::vector<std::string>& args) {
    std::vector<std::string> out;
    for (const std::string& a : args) {
        size_t pos = 0;
        while (pos < a.size()) {
            pos = a.find_first_not_of(" \t\r\n", pos);
            if (pos == std::string::npos) break;
            const size_t end = a.find_first_of(" \t\r\n", pos);
            out.push_back(a.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
            pos = end;
        }
    }
    return out;
}

}  // namespace qv::utils
