/*
 * Turns the text of settings into checked values for the modem: numbers, character sets, line
 * addresses and port names. Host settings are read leniently, and a number that is missing,
 * malformed or out of range leaves the value already in the settings. Line addresses are read
 * strictly, and the first bad one ends the parsing with a reason in `why`. The port number must be
 * in the settings before read_host_settings runs, because it is part of a key looked up there.
 */
#include "modem/settings.h"

#include <charconv>
#include <iterator>

#include "platform/hostcfg.h"

namespace qv::modem {

namespace {

struct SpeedCode { long speed; int code; };
constexpr SpeedCode kConnectCodes[] = {
    {300, 1},   {1200, 5},   {2400, 10},   {4800, 11},   {9600, 12},
    {7200, 13}, {12000, 14}, {14400, 15},  {19200, 16},
};
static_assert(std::size(kConnectCodes) == 9);

// Accepts one decimal number with blanks around it and nothing else: " 42 " gives 42, while "42x",
// "+42" and an empty string fail. `out` may have been written even on failure, as with "42x", so
// callers pass a scratch variable or give up.
bool to_long(std::string_view t, long& out) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    if (t.empty()) return false;
    auto r = std::from_chars(t.data(), t.data() + t.size(), out);
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// A whole number key within [lo, hi]; anything else keeps the default.
void number_key(const plat::HostConfig& host, const char* key, long lo, long hi, long& v) {
    long n = 0;
    if (to_long(host.get(key), n) && n >= lo && n <= hi) v = n;
}

}  // namespace

int default_connect_code(long speed) {
    for (const SpeedCode& c : kConnectCodes)
        if (c.speed == speed) return c.code;
    return 1;  // plain CONNECT; a DCELINK.DAT line and modem_connect_code map others
}

const char* kind_name(LineKind k) {
    switch (k) {
    case LineKind::telnet: return "telnet";
    case LineKind::tcp: return "tcp";
    case LineKind::ssh: return "ssh";
    case LineKind::ws: return "ws";
    }
    return "?";
}

const char* charset_name(Charset c) {
    switch (c) {
    case Charset::automatic: return "auto";
    case Charset::cp437: return "cp437";
    case Charset::utf8: return "utf8";
    }
    return "?";
}

// Case, blanks and hyphens do not matter, so "UTF-8" and "utf8" are the same. An unknown name
// returns false and leaves `c` as it was.
bool parse_charset(std::string_view t, Charset& c) {
    std::string v;
    for (char ch : t)
        if (ch != ' ' && ch != '\t' && ch != '-') v += static_cast<char>(ch | 0x20);
    if (v == "auto") c = Charset::automatic;
    else if (v == "cp437") c = Charset::cp437;
    else if (v == "utf8") c = Charset::utf8;
    else return false;
    return true;
}

// A raw TCP line passes bytes as they are unless the SysOp says otherwise;
// the web page's terminal is always UTF-8.
Charset ModemSettings::charset_of(LineKind kind) const {
    if (kind == LineKind::ws) return Charset::utf8;
    // An explicit "auto" counts as given too, so it turns a tcp line from cp437 to automatic.
    if (charset_given) return charset;
    return kind == LineKind::tcp ? Charset::cp437 : Charset::automatic;
}

bool parse_line_url(std::string_view url, LineAddress& s, std::string& why) {
    struct Scheme { const char* prefix; LineKind kind; };
    constexpr Scheme kSchemes[] = {
        {"telnet://", LineKind::telnet}, {"tcp://", LineKind::tcp}, {"ssh://", LineKind::ssh}, {"ws://", LineKind::ws}};
    std::string_view rest;
    bool known = false;
    for (const Scheme& k : kSchemes) {
        if (!url.starts_with(k.prefix)) continue;
        s.kind = k.kind;
        rest = url.substr(std::string_view(k.prefix).size());
        known = true;
    }
    if (!known) {
        why = "not a telnet://, tcp://, ssh:// or ws:// line: " + std::string(url);
        return false;
    }
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    size_t colon;
    if (rest.starts_with("[")) {
        size_t close = rest.find(']');
        // Brackets keep the colons of an IPv6 address apart from the one before the port:
        // "[::1]:23" has its `]` at 4 and the colon at 5, which gives host "::1" and port 23.
        if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':') {
            why = "bad address in " + std::string(url);
            return false;
        }
        s.host = std::string(rest.substr(1, close - 1));
        colon = close + 1;
    } else {
        // The last colon is the one that counts, so an address with colons but no brackets still
        // gives up only its final part as the port.
        colon = rest.rfind(':');
        if (colon == std::string_view::npos || colon == 0) {
            why = "no ADDR:PORT in " + std::string(url);
            return false;
        }
        s.host = std::string(rest.substr(0, colon));
    }
    long port = 0;
    if (!to_long(rest.substr(colon + 1), port) || port < 0 || port > 65535) {
        why = "bad port in " + std::string(url);
        return false;
    }
    s.service = std::to_string(port);
    return true;
}

// Reads a list separated by blanks or commas, in the order written; repeated separators are
// skipped. After a failure `lines` still holds the addresses read before the bad one, so the
// result counts only when this returns true.
bool parse_line_setting(std::string_view setting, std::vector<LineAddress>& lines, std::string& why) {
    lines.clear();
    auto sep = [](char c) { return c == ' ' || c == '\t' || c == ','; };
    while (!setting.empty()) {
        size_t i = 0;
        while (i < setting.size() && sep(setting[i])) ++i;
        setting.remove_prefix(i);
        size_t j = 0;
        while (j < setting.size() && !sep(setting[j])) ++j;
        if (j == 0) break;
        LineAddress a;
        if (!parse_line_url(setting.substr(0, j), a, why)) return false;
        lines.push_back(std::move(a));
        setting.remove_prefix(j);
    }
    if (lines.empty()) {
        why = "no line address given";
        return false;
    }
    return true;
}

void read_host_settings(const plat::HostConfig& host, ModemSettings& s) {
    number_key(host, "modem_connect_speed", 110, 115200, s.connect_speed);
    // The speed has to be settled first, because the code's default follows from it: 9600 gives 12
    // unless modem_connect_code holds a valid number.
    long code = default_connect_code(s.connect_speed);
    number_key(host, "modem_connect_code", 1, 255, code);
    s.connect_code = static_cast<int>(code);
    // number_key works on long, so the current values go through long copies. The upper bound,
    // 31536000 seconds, fits an int when they are cast back.
    long idle = s.idle_exit_secs, hold = s.hold_secs;
    number_key(host, "modem_idle_exit_secs", 0, 86400 * 365, idle);
    number_key(host, "modem_hold_secs", 0, 86400 * 365, hold);
    s.idle_exit_secs = static_cast<int>(idle);
    s.hold_secs = static_cast<int>(hold);
    long per_sec = s.connects_per_sec;
    number_key(host, "modem_connects_per_sec", 1, 100000, per_sec);
    s.connects_per_sec = static_cast<int>(per_sec);
    // The port's own key, such as com2_charset, wins over the general one. A name that cannot be
    // parsed does not fall through to the general key; it leaves charset_given false, and
    // charset_of then chooses by the kind of line.
    std::string cs = host.get("com" + std::to_string(s.port) + "_charset");
    if (cs.empty()) cs = host.get("charset");
    if (!cs.empty()) s.charset_given = parse_charset(cs, s.charset);
    std::string key = host.get("ssh_host_key");
    if (!key.empty()) s.ssh_host_key = key;
    s.web_root = host.get("web_root", s.web_root);
    std::string busy = host.get("modem_busy_text");
    if (!busy.empty()) {
        // One line: control characters would let the setting say more than that.
        for (char& c : busy)
            if (static_cast<unsigned char>(c) < 32) c = ' ';
        s.busy_text = busy;
    }
}

// Returns the number in names such as "COM3" or "com3", from 1 to 255, and 0 for anything else, so
// 0 can serve as the failure value.
int parse_port_name(std::string_view name) {
    if (name.size() < 4) return 0;
    for (size_t i = 0; i < 3; ++i)
        if ((name[i] | 0x20) != "com"[i]) return 0;
    long n = 0;
    if (!to_long(name.substr(3), n) || n < 1 || n > 255) return 0;
    return static_cast<int>(n);
}

}  // namespace qv::modem
