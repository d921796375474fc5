// qvinit, the installer: writes a complete working sample system into a new
// directory.
//
//   qvinit DIR [--nodes N] [--sysop NAME] [--password PW] [--port BASE] [--user NAME]
//              [--ssh-port BASE] [--web-port BASE]
//
// DIR/common/ is the common directory (NODES.DAT, USERINFO.DAT and its index
// with the SysOp's record), DIR/node1/ ... DIR/nodeN/ are the nodes' startup
// directories, and the board's screens, menus, help files, bulletins,
// messages, scripts and file areas lie beside them, shared by the nodes.
// DIR/quorvane-node@.service and DIR/logrotate.conf run it as a service.
//
// The start scripts run the qvbbs installed beside qvinit (bin/), else the
// one of the build qvinit belongs to; the sample content comes from the
// installed share/quorvane/sample, else from the source tree.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cli/program_args.h"
#include "modem/host_key.h"
#include "tools/sample_install.h"
#include "tools/sample_system.h"
#include "tools/service_files.h"

#ifndef QV_SAMPLE_DIR
#define QV_SAMPLE_DIR "tools/sample"
#endif
#ifndef QV_QVBBS
#define QV_QVBBS "qvbbs"
#endif
// The installed sample content, relative to the installed programs.
#ifndef QV_SAMPLE_FROM_BIN
#define QV_SAMPLE_FROM_BIN "../share/quorvane/sample"
#endif
#ifndef QV_QVXFER
#define QV_QVXFER "qvxfer"
#endif
#ifndef QV_QVARC
#define QV_QVARC "qvarc"
#endif
#ifndef QV_QVSCAN
#define QV_QVSCAN "qvscan"
#endif

namespace {

using qv::sample::Options;

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "Usage: qvinit DIR [--nodes N] [--sysop NAME] [--password PW] [--port BASE] [--user NAME]\n"
    "              [--ssh-port BASE] [--web-port BASE]\n"
    "Writes a complete sample system into the new directory DIR:\n"
    "  --nodes N      nodes 1-250 (1)\n"
    "  --sysop NAME   the SysOp's user name (Sysop)\n"
    "  --password PW  the SysOp's password, 2-15 characters (a random one when not given)\n"
    "  --port BASE    node n answers telnet callers on port BASE+n-1 (2323)\n"
    "  --ssh-port BASE  and SSH callers on port BASE+n-1 (none unless given)\n"
    "  --web-port BASE  and the web page's callers on port BASE+n-1 (none unless given)\n"
    "  --user NAME    the user the nodes' services run as (the one running qvinit;\n"
    "                 quorvane for root)\n"
    "  --qvbbs PATH   the node program the start scripts run (the installed one\n"
    "                 beside qvinit, else this build's)\n"
    "  --tools DIR    where qvxfer, qvarc and qvscan lie, which the system links to\n"
    "                 (the installed ones beside qvinit, else this build's)\n"
    "  --sample DIR   where the sample content is read from (the installed\n"
    "                 share/quorvane/sample, else the source tree's)\n"
    "  --help, -h     this text;  --version  the program's version\n"
    "Beside the system it writes quorvane-node@.service, the systemd unit of its\n"
    "nodes, and logrotate.conf, the rotation of its logs.\n";

[[noreturn]] void usage_error(const std::string& why) { std::exit(qv::cli::usage_error({"qvinit", kUsage}, why)); }

// The directory qvinit itself lies in; empty when it cannot be told.
fs::path own_dir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

// An installed qvinit starts the qvbbs beside it; a built one, its build's.
std::string default_qvbbs(const fs::path& here) {
    std::error_code ec;
    if (!here.empty() && fs::is_regular_file(here / "qvbbs", ec)) return (here / "qvbbs").string();
    return QV_QVBBS;
}

std::string default_sample(const fs::path& here) {
    std::error_code ec;
    const fs::path installed = (here / QV_SAMPLE_FROM_BIN).lexically_normal();
    if (!here.empty() && fs::is_directory(installed / "screens", ec)) return installed.string();
    return QV_SAMPLE_DIR;
}

bool to_int(std::string_view s, long lo, long hi, int& out) {
    if (s.empty() || s.size() > 6) return false;
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

// A password a caller can type back: letters and digits without the ones
// that are easily misread.
std::string random_password() {
    constexpr std::string_view kChars = "abcdefghjkmnpqrstuvwxyz23456789";
    std::random_device rd;
    std::uniform_int_distribution<size_t> pick(0, kChars.size() - 1);
    std::string pw;
    for (int i = 0; i < 10; ++i) pw += kChars[pick(rd)];
    return pw;
}

struct Args {
    Options opt;
    std::string qvbbs;
    std::string sample;
    std::string tools;  // empty: the installed ones beside qvinit, else this build's
    bool password_given = false;
};

bool takes_value(std::string_view arg) {
    for (std::string_view s : {"--nodes", "--sysop", "--password", "--port", "--ssh-port", "--web-port", "--user",
                               "--qvbbs", "--tools", "--sample"})
        if (arg == s) return true;
    return false;
}

Args parse(int argc, char** argv) {
    Args a;
    std::vector<std::string_view> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (qv::cli::answer_info({"qvinit", kUsage}, arg)) std::exit(0);
        if (qv::cli::is_switch(arg)) {
            if (!takes_value(arg)) std::exit(qv::cli::bad_switch({"qvinit", kUsage}, arg));
            if (i + 1 >= argc) usage_error(std::string(arg) + " needs a value");
            const std::string_view v = argv[++i];
            if (arg == "--nodes") {
                if (!to_int(v, 1, qv::sample::kMaxNodes, a.opt.nodes))
                    usage_error("--nodes takes a number from 1 to 250");
            } else if (arg == "--sysop") {
                a.opt.sysop = std::string(v);
            } else if (arg == "--password") {
                a.opt.password = std::string(v);
                a.password_given = true;
            } else if (arg == "--port") {
                if (!to_int(v, 1, 65535, a.opt.port_base)) usage_error("--port takes a port number");
            } else if (arg == "--user") {
                a.opt.service_user = std::string(v);
            } else if (arg == "--ssh-port") {
                if (!to_int(v, 1, 65535, a.opt.ssh_port_base)) usage_error("--ssh-port takes a port number");
            } else if (arg == "--web-port") {
                if (!to_int(v, 1, 65535, a.opt.web_port_base)) usage_error("--web-port takes a port number");
            } else if (arg == "--qvbbs") {
                a.qvbbs = std::string(v);
            } else if (arg == "--tools") {
                a.tools = std::string(v);
            } else {
                a.sample = std::string(v);
            }
            continue;
        }
        rest.push_back(arg);
    }
    if (rest.size() != 1) usage_error("give exactly one directory");
    a.opt.dir = std::string(rest[0]);
    for (int base : {a.opt.port_base, a.opt.ssh_port_base, a.opt.web_port_base})
        if (base + a.opt.nodes - 1 > 65535) usage_error("the ports of the nodes go past 65535");
    // The ranges of the nodes' ports must not meet.
    const int bases[] = {a.opt.port_base, a.opt.ssh_port_base, a.opt.web_port_base};
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
            if (bases[i] && bases[j] && bases[i] < bases[j] + a.opt.nodes && bases[j] < bases[i] + a.opt.nodes)
                usage_error("the telnet, SSH and web ports of the nodes overlap");
    if (!a.password_given) a.opt.password = random_password();
    const fs::path here = own_dir();
    if (a.qvbbs.empty()) a.qvbbs = default_qvbbs(here);
    if (a.sample.empty()) a.sample = default_sample(here);
    if (a.opt.service_user.empty()) a.opt.service_user = qv::sample::default_service_user();
    return a;
}

// A program the system links to: in --tools DIR when given; else the
// installed one beside qvinit; else the one this qvinit was built with.
std::string helper(const Args& a, const char* built, const char* name) {
    std::error_code ec;
    if (!a.tools.empty()) return (fs::path(a.tools) / name).string();
    const fs::path here = own_dir();
    if (!here.empty() && fs::is_regular_file(here / name, ec)) return (here / name).string();
    return built;
}

}  // namespace

int main(int argc, char** argv) {
    Args a = parse(argc, argv);
    a.opt.qvxfer = helper(a, QV_QVXFER, "qvxfer");
    a.opt.qvarc = helper(a, QV_QVARC, "qvarc");
    a.opt.qvscan = helper(a, QV_QVSCAN, "qvscan");
    std::string why;
    if (!qv::sample::valid_name(a.opt.sysop, why)) usage_error("--sysop: " + why);
    if (!qv::sample::valid_password(a.opt.password, why)) usage_error("--password: " + why);
    if (!qv::sample::valid_user(a.opt.service_user, why)) usage_error("--user: " + why);
    if (!qv::sample::may_install(a.opt.dir, why)) {
        std::fprintf(stderr, "qvinit: %s\n", why.c_str());
        return 1;
    }
    // The start scripts find the node program by its absolute path.
    std::error_code ec;
    if (a.qvbbs.find('/') != std::string::npos) {
        const fs::path abs = fs::absolute(a.qvbbs, ec);
        if (!ec) a.qvbbs = abs.lexically_normal().string();
    }
    if (!qv::sample::install(a.opt, a.sample, a.qvbbs, why)) {
        std::fprintf(stderr, "qvinit: %s\n", why.c_str());
        return 1;
    }
    // One SSH host key for the whole system, so that callers see the same
    // key on every node.
    std::string key_print;
    if (a.opt.ssh_port_base) {
        const std::string key = a.opt.dir + "/" + qv::sample::kSshHostKey;
        if (!qv::modem::ensure_host_key(key, why)) {
            std::fprintf(stderr, "qvinit: %s\n", why.c_str());
            return 1;
        }
        key_print = qv::modem::host_key_fingerprint(key);
    }
    std::printf("A Quorvane system with %d node%s is in %s\n", a.opt.nodes, a.opt.nodes == 1 ? "" : "s",
                a.opt.dir.c_str());
    std::printf("SysOp: %s\n", a.opt.sysop.c_str());
    // The one time the password is shown: it is not written anywhere else
    // than the SysOp's user record.
    if (!a.password_given) std::printf("Password: %s\n", a.opt.password.c_str());
    std::printf("Start node 1 with: cd %s/node1 && ./run\n", a.opt.dir.c_str());
    std::printf("Callers reach it with: telnet 127.0.0.1 %d   (./run /L: one call at the local keyboard)\n",
                a.opt.port_base);
    std::printf("As services: qvctl --dir %s start (%s for systemd, %s for logrotate)\n", a.opt.dir.c_str(),
                qv::sample::kUnitFile, qv::sample::kLogrotateFile);
    if (a.opt.ssh_port_base)
        std::printf("                   or: ssh -p %d new@127.0.0.1   (host key %s)\n", a.opt.ssh_port_base,
                    key_print.c_str());
    if (a.opt.web_port_base)
        std::printf("                   or: a browser at http://127.0.0.1:%d/\n", a.opt.web_port_base);
    return 0;
}
