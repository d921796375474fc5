// Asking systemctl.
#include "qvctl/systemd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/spawn.h"

namespace qv::ctl {

namespace {

constexpr size_t kMaxAnswer = 64 * 1024;

// Runs systemctl with `args`; its output, with `status` its exit status
// (plat::kSpawnFailed when there is no systemctl).
std::string ask(const std::vector<std::string>& args, int& status) {
    std::string out;
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) {
        status = plat::kSpawnFailed;
        return out;
    }
    const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    plat::SpawnSpec spec;
    spec.program = "systemctl";
    spec.argv = {"systemctl"};
    spec.argv.insert(spec.argv.end(), args.begin(), args.end());
    spec.stdin_fd = null_fd;
    spec.stdout_fd = p[1];
    spec.stderr_fd = null_fd;
    plat::Child child = plat::spawn(spec);
    ::close(p[1]);
    char buf[4096];
    for (ssize_t got; (got = ::read(p[0], buf, sizeof buf)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (out.size() < kMaxAnswer) out.append(buf, static_cast<size_t>(got));
    }
    ::close(p[0]);
    if (null_fd >= 0) ::close(null_fd);
    status = child.started() ? child.wait() : plat::kSpawnFailed;
    return out;
}

std::string property(const std::string& answer, const std::string& key) {
    std::istringstream lines(answer);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
    return {};
}

}  // namespace

std::string unit_name(int number) { return "quorvane-node@" + std::to_string(number) + ".service"; }

bool systemd_has(int number, const std::string& node_dir) {
    int status = 0;
    const std::string answer = ask({"show", "--property=LoadState,WorkingDirectory", unit_name(number)}, status);
    if (status != 0 || property(answer, "LoadState") != "loaded") return false;
    std::error_code ec;
    const std::filesystem::path wd = std::filesystem::canonical(property(answer, "WorkingDirectory"), ec);
    return !ec && wd.string() == node_dir;
}

int systemctl(const std::string& verb, int number) {
    plat::SpawnSpec spec;
    spec.program = "systemctl";
    spec.argv = {"systemctl", verb, unit_name(number)};
    spec.own_group = false;  // it may ask the SysOp for a password on this terminal
    return plat::run(spec);
}

std::string systemd_state(int number) {
    int status = 0;
    const std::string answer = ask({"show", "--property=ActiveState", unit_name(number)}, status);
    return status == 0 ? property(answer, "ActiveState") : std::string();
}

}  // namespace qv::ctl
