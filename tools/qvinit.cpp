// qvinit, the installer: writes a complete working sample system into a new
// directory.
//
//   qvinit DIR [--nodes N] [--sysop NAME] [--password PW] [--port BASE]
//              [--ssh-port BASE] [--web-port BASE]
//
// DIR/common/ is the common directory (NODES.DAT, USERINFO.DAT and its index
// with the SysOp's record), DIR/node1/ ... DIR/nodeN/ are the nodes' startup
// directories, and the board's screens, menus, help files, bulletins,
// messages, scripts and file areas lie beside them, shared by the nodes.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "modem/host_key.h"
#include "tools/sample_install.h"
#include "tools/sample_system.h"

#ifndef QV_SAMPLE_DIR
#define QV_SAMPLE_DIR "tools/sample"
#endif
#ifndef QV_QVBBS
#define QV_QVBBS "qvbbs"
#endif

namespace {

using qv::sample::Options;

constexpr const char* kUsage =
    "Usage: qvinit DIR [--nodes N] [--sysop NAME] [--password PW] [--port BASE]\n"
    "              [--ssh-port BASE] [--web-port BASE]\n"
    "Writes a complete sample system into the new directory DIR:\n"
    "  --nodes N      nodes 1-250 (1)\n"
    "  --sysop NAME   the SysOp's user name (Sysop)\n"
    "  --password PW  the SysOp's password, 2-15 characters (a random one when not given)\n"
    "  --port BASE    node n answers telnet callers on port BASE+n-1 (2323)\n"
    "  --ssh-port BASE  and SSH callers on port BASE+n-1 (none unless given)\n"
    "  --web-port BASE  and the web page's callers on port BASE+n-1 (none unless given)\n"
    "  --qvbbs PATH   the node program the start scripts run (" QV_QVBBS ")\n"
    "  --sample DIR   where the sample content is read from (" QV_SAMPLE_DIR ")\n";

[[noreturn]] void usage_error(const std::string& why) {
    std::fprintf(stderr, "qvinit: %s\n%s", why.c_str(), kUsage);
    std::exit(2);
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
    std::string qvbbs = QV_QVBBS;
    std::string sample = QV_SAMPLE_DIR;
    bool password_given = false;
};

Args parse(int argc, char** argv) {
    Args a;
    std::vector<std::string_view> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        if (arg.starts_with("--")) {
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
            } else if (arg == "--ssh-port") {
                if (!to_int(v, 1, 65535, a.opt.ssh_port_base)) usage_error("--ssh-port takes a port number");
            } else if (arg == "--web-port") {
                if (!to_int(v, 1, 65535, a.opt.web_port_base)) usage_error("--web-port takes a port number");
            } else if (arg == "--qvbbs") {
                a.qvbbs = std::string(v);
            } else if (arg == "--sample") {
                a.sample = std::string(v);
            } else {
                usage_error("unknown option " + std::string(arg));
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
    return a;
}

}  // namespace

int main(int argc, char** argv) {
    Args a = parse(argc, argv);
    std::string why;
    if (!qv::sample::valid_name(a.opt.sysop, why)) usage_error("--sysop: " + why);
    if (!qv::sample::valid_password(a.opt.password, why)) usage_error("--password: " + why);
    if (!qv::sample::may_install(a.opt.dir, why)) {
        std::fprintf(stderr, "qvinit: %s\n", why.c_str());
        return 1;
    }
    // The start scripts find the node program by its absolute path.
    std::error_code ec;
    if (a.qvbbs.find('/') != std::string::npos) {
        const std::filesystem::path abs = std::filesystem::absolute(a.qvbbs, ec);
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
    if (a.opt.ssh_port_base)
        std::printf("                   or: ssh -p %d new@127.0.0.1   (host key %s)\n", a.opt.ssh_port_base,
                    key_print.c_str());
    if (a.opt.web_port_base)
        std::printf("                   or: a browser at http://127.0.0.1:%d/\n", a.opt.web_port_base);
    return 0;
}
