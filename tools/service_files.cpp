// The systemd unit and the logrotate block of a system.
#include "tools/service_files.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace qv::sample {

namespace {

// A path as a unit file line takes it: "%" would start a specifier.
std::string unit_path(const std::string& p) {
    std::string s;
    for (char c : p) s += c == '%' ? std::string("%%") : std::string(1, c);
    return s;
}

// In double quotes, for the settings that take a list of words; `p` is
// already in unit_path form.
std::string unit_quoted(const std::string& p) {
    // A backslash goes before quotes and backslashes so that the word does not end early: a"b
    // becomes "a\"b". Spaces need no escape inside the quotes.
    std::string s = "\"";
    for (char c : p) {
        if (c == '"' || c == '\\') s += '\\';
        s += c;
    }
    return s + "\"";
}

// Takes the path as it stands, not in unit_path form: "%" specifiers belong to systemd, and a
// doubled "%" here would name another file.
std::string logrotate_quoted(const std::string& p) {
    std::string s = "\"";
    for (char c : p) {
        if (c == '"' || c == '\\') s += '\\';
        s += c;
    }
    return s + "\"";
}

}  // namespace

std::string service_unit(const std::string& dir, const std::string& user) {
    // %i is appended after the escaping so that systemd still replaces it with the instance
    // number; escaped along with the path it would become a literal "%i". For /srv/50% the result
    // is /srv/50%%/node%i.
    const std::string node_dir = unit_path(dir) + "/node%i";
    // The leading lines are comments to systemd, so `dir` stands there unescaped. ExecStart and
    // ReadWritePaths split their values at spaces and get quotes; WorkingDirectory takes one path
    // and goes without. ReadWritePaths reopens DIR, which ProtectSystem=strict would otherwise
    // make read-only for the nodes, logs included.
    return "# The nodes of the Quorvane system in " + dir +
           " as systemd services:\n"
           "# quorvane-node@1 is node 1, in node1/.  To use it (as root):\n"
           "#   systemctl link " + dir + "/" + kUnitFile + "\n"
           "#   systemctl enable --now quorvane-node@1\n"
           "# qvctl start/stop/restart/status then goes through systemd.\n"
           "[Unit]\n"
           "Description=Quorvane node %i of " + unit_path(dir) + "\n"
           "After=network.target\n"
           "\n"
           "[Service]\n"
           "Type=simple\n"
           "User=" + user + "\n"
           "WorkingDirectory=" + node_dir + "\n"
           "# Headless: no local screen, no local keys.\n"
           "Environment=QV_CONSOLE=none\n"
           "# The start script starts the node program again after a door or an\n"
           "# event; the virtual modem holds the caller meanwhile.\n"
           "ExecStart=" + unit_quoted(node_dir + "/run") + "\n"
           "# A stop is SIGTERM to the start script, which passes it on to the node\n"
           "# program and ends with it; what is left then (the virtual modem) is killed.\n"
           "KillMode=mixed\n"
           "TimeoutStopSec=" + std::to_string(kStopTimeoutSecs) + "\n"
           "Restart=on-failure\n"
           "RestartSec=5\n"
           "# Level 1 is a configuration problem or a node of this number already\n"
           "# running: starting it again would not help.\n"
           "RestartPreventExitStatus=1\n"
           "# An unprivileged user whose only writable place is the system's directory.\n"
           "NoNewPrivileges=yes\n"
           "ProtectSystem=strict\n"
           "ProtectHome=read-only\n"
           "PrivateTmp=yes\n"
           "ReadWritePaths=" + unit_quoted(unit_path(dir)) + "\n"
           "\n"
           "[Install]\n"
           "WantedBy=multi-user.target\n";
}

std::string logrotate_config(const std::string& dir, const std::string& user) {
    // The su line makes logrotate work as the given user and group; without it logrotate refuses a
    // log directory that a group other than root can write to. Weekly rotation with 52 kept files
    // covers about a year.
    return "# SYSTEM.LOG and ERROR.LOG of the Quorvane system in " + dir +
           ".\n"
           "# Copy to /etc/logrotate.d/quorvane.  A node opens a log by its name for\n"
           "# every entry it adds and closes it again, so once a log is renamed the\n"
           "# nodes make a new one; an entry being added at that moment still lands\n"
           "# in the renamed file, which is why it is compressed only a rotation\n"
           "# later (delaycompress) and never copied and truncated.\n" +
           logrotate_quoted(dir + "/common/SYSTEM.LOG") + " " + logrotate_quoted(dir + "/common/ERROR.LOG") +
           " {\n"
           "    su " + user + " " + primary_group(user) + "\n"
           "    weekly\n"
           "    rotate 52\n"
           "    missingok\n"
           "    notifempty\n"
           "    nocreate\n"
           "    nocopytruncate\n"
           "    compress\n"
           "    delaycompress\n"
           "}\n";
}

std::string default_service_user() {
    const uid_t uid = geteuid();
    // The effective ID counts, so a run under sudo gives 0 and with it the fixed name.
    if (uid == 0) return "quorvane";
    if (const passwd* pw = getpwuid(uid)) return pw->pw_name;
    // An ID without a passwd entry is given as its number, such as "1001", which systemd's User=
    // takes as well.
    return std::to_string(uid);
}

std::string primary_group(const std::string& user) {
    const passwd* pw = getpwnam(user.c_str());
    // Until the account exists its name stands in for the group, which fits systems that create a
    // group of the same name with each user.
    if (!pw) return user;
    if (const group* g = getgrgid(pw->pw_gid)) return g->gr_name;
    return std::to_string(pw->pw_gid);
}

}  // namespace qv::sample
