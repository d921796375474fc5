// qvmodem: the virtual modem of a line that callers reach by telnet, raw
// TCP, SSH or the web page.
//
//   qvmodem [--dir DIR] COMn [URL...]              serve the line of COMn
//   qvmodem [--dir DIR] attach COMn -- command...  run a program on the call
//
// DIR is the node's startup directory (default: the current one): its
// HOST.CFG gives the line (comN, unless URL is given) and the modem_* keys,
// and it holds the cable socket and the port's lock.  The node starts the
// modem by itself (with --ready-fd, on which the modem reports that it
// listens); a SysOp may also start one by hand.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>
#include <vector>

#include "cli/program_args.h"
#include "modem/attach.h"
#include "modem/caller.h"
#include "modem/modem.h"
#include "modem/settings.h"
#include "platform/hostcfg.h"
#include "platform/modem_cable.h"

namespace {

using namespace qv;

constexpr const char* kUsage =
    "usage: qvmodem [--dir DIR] COMn [URL...]\n"
    "       qvmodem [--dir DIR] attach [--binary] COMn -- command [arguments]\n"
    "       qvmodem --help | -h | --version\n"
    "\n"
    "Serves the line of COMn as a Hayes modem to the node in DIR (default: the\n"
    "current directory), or runs a program on the call in progress (--binary:\n"
    "a binary door, whose bytes are never translated).  A URL is\n"
    "telnet://ADDR:PORT, tcp://ADDR:PORT, ssh://ADDR:PORT or ws://ADDR:PORT;\n"
    "several are one line reached in several ways.\n"
    "HOST.CFG keys: comN, modem_connect_speed, modem_connect_code,\n"
    "modem_idle_exit_secs, modem_hold_secs, modem_busy_text,\n"
    "modem_connects_per_sec, charset, comN_charset, ssh_host_key, web_root.\n";

void report(int ready_fd, const std::string& line) {
    if (ready_fd < 0) return;
    std::string l = line + "\n";
    (void)!write(ready_fd, l.data(), l.size());
    close(ready_fd);
}

int fail(int ready_fd, int port, const std::string& why) {
    std::fprintf(stderr, "qvmodem COM%d: %s\n", port, why.c_str());
    report(ready_fd, "error " + why);
    return 1;
}

// One modem per port and directory: the lock file holds the serving
// modem's process id under a lock on its first byte.  A held lock whose socket does not
// answer belongs to a modem on its way out: wait for it a moment.
enum class Lock { taken, running, failed };
Lock take_lock(const std::string& dir, int port, int& fd) {
    std::string path = dir + "/" + cable::lock_name(port);
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return Lock::failed;
    for (int i = 0; i < 40; ++i) {
        struct flock l{};
        l.l_type = F_WRLCK;
        l.l_whence = SEEK_SET;
        l.l_len = 1;
        if (fcntl(fd, F_OFD_SETLK, &l) == 0) {
            // The lock file names the process that serves the port.
            std::string pid = std::to_string(getpid()) + "\n";
            if (ftruncate(fd, 0) == 0) (void)!pwrite(fd, pid.data(), pid.size(), 0);
            return Lock::taken;
        }
        if (errno != EAGAIN && errno != EACCES) return Lock::failed;
        int probe = plat::cable_dial(dir, port);
        if (probe >= 0) {
            close(probe);
            return Lock::running;
        }
        (void)poll(nullptr, 0, 50);
    }
    return Lock::running;
}

int stop_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    return signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

int serve(const std::string& dir, int port, std::string url, int ready_fd) {
    plat::HostConfig host;
    host.load_dir(dir);
    modem::ModemSettings s;
    s.port = port;
    s.dir = dir;
    if (url.empty()) url = plat::line_setting(host, port);
    std::string why;
    if (!modem::parse_line_setting(url, s.lines, why)) return fail(ready_fd, port, why);
    modem::read_host_settings(host, s);

    int lock_fd = -1;
    switch (take_lock(dir, port, lock_fd)) {
    case Lock::failed: return fail(ready_fd, port, "lock " + cable::lock_name(port) + ": " + std::strerror(errno));
    case Lock::running:
        report(ready_fd, "running");
        return 0;
    case Lock::taken: break;
    }
    std::vector<int> line_fds;
    std::string ports, said;
    for (const modem::LineAddress& a : s.lines) {
        int bound = 0;
        int fd = modem::listen_line(a, bound, why);
        if (fd < 0) {
            for (int f : line_fds) close(f);
            return fail(ready_fd, port, why);
        }
        line_fds.push_back(fd);
        ports += (ports.empty() ? "" : " ") + std::to_string(bound);
        said += std::string(said.empty() ? "" : ", ") + modem::kind_name(a.kind) + " on " + a.host + " port " +
                std::to_string(bound);
    }
    int cable_fd = plat::cable_listen(dir, port, &why);
    if (cable_fd < 0) {
        for (int f : line_fds) close(f);
        return fail(ready_fd, port, why);
    }
    signal(SIGPIPE, SIG_IGN);
    int stop_fd = stop_signals();
    {
        modem::VirtualModem m(s, line_fds, cable_fd, stop_fd);
        if (!m.ok()) {
            plat::cable_remove(dir, port);
            close(cable_fd);
            return fail(ready_fd, port, m.why());
        }
        std::fprintf(stderr, "qvmodem COM%d: line %s, cable %s/%s\n", port, said.c_str(), dir.c_str(),
                     cable::socket_name(port).c_str());
        report(ready_fd, "ready " + ports);
        m.run();
    }
    plat::cable_remove(dir, port);
    close(cable_fd);
    if (stop_fd >= 0) close(stop_fd);
    close(lock_fd);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = ".";
    int ready_fd = -1;
    const cli::ProgramInfo program{"qvmodem", kUsage};
    int i = 1;
    for (; i < argc; ++i) {
        std::string a = argv[i];
        if (cli::answer_info(program, a)) return 0;
        if (a == "--dir" || a == "--ready-fd") {
            if (i + 1 >= argc) return cli::usage_error(program, a + " needs a value");
            if (a == "--dir") dir = argv[++i];
            else ready_fd = std::atoi(argv[++i]);
        } else if (cli::is_switch(a)) {
            return cli::bad_switch(program, a);
        } else {
            break;
        }
    }
    if (i < argc && std::string(argv[i]) == "attach") {
        int a = i + 1;
        bool binary = a < argc && std::string(argv[a]) == "--binary";
        if (binary) ++a;
        int port = a < argc ? modem::parse_port_name(argv[a]) : 0;
        int cmd = a + 1;
        if (cmd < argc && std::string(argv[cmd]) == "--") ++cmd;
        if (port == 0 || cmd >= argc) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        return modem::attach_main(dir, port, argv + cmd, binary);
    }
    int port = i < argc ? modem::parse_port_name(argv[i]) : 0;
    if (port == 0) {
        std::fputs(kUsage, stderr);
        report(ready_fd, "error bad arguments");
        return 2;
    }
    // The line's addresses: one argument (as the node gives its comN setting) or several.
    std::string url;
    for (int k = i + 1; k < argc; ++k) url += std::string(url.empty() ? "" : " ") + argv[k];
    return serve(dir, port, url, ready_fd);
}
