// The caller's side of a file transfer for end-to-end tests and benchmarks:
// an lrzsz program (rz, sz, rb, sb, rx, sx) run with its standard input and
// output on the call, as a terminal program hands the line to it.  What the
// line brings reaches the program with the telnet commands taken out (IAC
// IAC as one FF); what the program writes goes out with FF doubled on a
// telnet line, as it is on a raw one.  Every wait is bounded.  Header only,
// so that the benchmarks can use it too.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/lines/telnet_caller.h"

namespace qv::lines {

struct CallerRun {
    int status = -1;          // the program's exit status (128 + signal when killed)
    bool timed_out = false;   // it was killed because the time ran out
    bool cut = false;         // it was killed and the call dropped on purpose (cut_after)
    size_t to_line = 0;       // bytes it sent
    size_t from_line = 0;     // bytes it was given
};

// Runs `argv` in `dir` on the call.  With `cut_after` > 0 the program is
// killed and the caller vanishes (a reset, as a lost connection) once that
// many bytes have moved either way.  The program's error output goes to
// `err_file`.
inline CallerRun run_on_call(TelnetCaller& c, const std::vector<std::string>& argv, const std::string& dir,
                             const std::string& err_file, int timeout_ms, size_t cut_after = 0) {
    CallerRun r;
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return r;
    const pid_t pid = fork();
    if (pid < 0) {
        ::close(sv[0]);
        ::close(sv[1]);
        return r;
    }
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        dup2(sv[1], 0);
        dup2(sv[1], 1);
        const int e = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (e >= 0) dup2(e, 2);
        std::vector<char*> a;
        for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        execvp(a[0], a.data());
        _exit(127);
    }
    ::close(sv[1]);
    const int prog = sv[0];
    (void)::fcntl(prog, F_SETFL, O_NONBLOCK);
    const bool telnet = !c.raw;
    c.keep_cr_nul = true;
    std::string to_prog(c.unread()), to_line;
    c.forget();
    bool prog_open = true, exited = false;
    const int64_t until = wall_ms() + timeout_ms;
    auto end_program = [&](bool vanish) {
        ::kill(pid, SIGKILL);
        if (vanish) c.vanish();
    };
    while (prog_open || !to_line.empty()) {
        if (!exited) {
            int st = 0;
            if (waitpid(pid, &st, WNOHANG) == pid) {
                exited = true;
                r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            }
        }
        if (wall_ms() >= until) {
            r.timed_out = true;
            end_program(false);
            break;
        }
        if (cut_after > 0 && r.to_line + r.from_line >= cut_after) {
            r.cut = true;
            end_program(true);
            break;
        }
        if (!c.connected() && to_line.empty() && exited) break;
        pollfd p[2] = {{c.connected() ? c.fd() : -1, static_cast<short>(POLLIN | (to_line.empty() ? 0 : POLLOUT)), 0},
                       {prog_open ? prog : -1, static_cast<short>(POLLIN | (to_prog.empty() ? 0 : POLLOUT)), 0}};
        if (::poll(p, 2, 50) < 0 && errno != EINTR) break;
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            c.pump(0);
            r.from_line += c.text.size();
            to_prog += c.text;
            c.forget();
        }
        if ((p[1].revents & POLLOUT) && !to_prog.empty()) {
            const ssize_t k = ::write(prog, to_prog.data(), to_prog.size());
            if (k > 0) to_prog.erase(0, static_cast<size_t>(k));
        }
        if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buf[65536];
            const ssize_t k = ::read(prog, buf, sizeof buf);
            if (k > 0) {
                for (ssize_t i = 0; i < k; ++i) {
                    to_line += buf[i];
                    if (telnet && static_cast<uint8_t>(buf[i]) == kIac) to_line += buf[i];
                }
                r.to_line += static_cast<size_t>(k);
            } else if (k == 0 || (errno != EAGAIN && errno != EINTR)) {
                prog_open = false;
            }
        }
        if ((p[0].revents & POLLOUT) && !to_line.empty()) {
            const ssize_t k = ::send(c.fd(), to_line.data(), to_line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (k > 0) to_line.erase(0, static_cast<size_t>(k));
            else if (k < 0 && errno != EAGAIN && errno != EINTR) to_line.clear();
        }
        if (!c.connected()) to_line.clear();
    }
    ::close(prog);
    if (!exited) {
        int st = 0;
        // The program's side is closed: it ends now if it has not (killed above otherwise).
        const int64_t grace = wall_ms() + 5000;
        while (waitpid(pid, &st, WNOHANG) == 0) {
            if (wall_ms() >= grace) {
                ::kill(pid, SIGKILL);
                waitpid(pid, &st, 0);
                break;
            }
            ::usleep(10000);
        }
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    c.keep_cr_nul = false;
    return r;
}

}  // namespace qv::lines
