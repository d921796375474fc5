/*
 * Forks a child to run one function and carries its result back through the exit status.
 */
#include "tests/platform/fork_helper.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace qv::test {

int in_other_process(const std::function<int()>& fn) {
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        int r = -1;
        try {
            r = fn();
        } catch (...) {
        }
        // _exit skips the exit handlers and stdio buffers copied from the parent. An exception
        // leaves r at -1, which arrives as 255.
        _exit(r & 0xFF);
    }
    int st = 0;
    while (waitpid(pid, &st, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace qv::test
