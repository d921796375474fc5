// The node's switches.  Each one sets a field of the call state for this run;
// numbers are read as the DOS program read them (digits right after the
// letter, nothing = 0) but saturate instead of overflowing, and delays and
// limits below zero count as not given.
#include "node/core/switches.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <limits>

#include "formats/text.h"
#include "node/core/node.h"
#include "node/core/startup.h"

namespace qv {

namespace {

constexpr long kNumberCap = 99999999;  // more digits than any switch can use

// The number written right after the switch letters: optional sign, digits.
long switch_number(std::string_view s) {
    size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    long v = 0;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i)
        v = std::min(kNumberCap, v * 10 + (s[i] - '0'));
    return neg ? -v : v;
}

int16_t to_int16(long v) {
    return static_cast<int16_t>(std::clamp<long>(v, std::numeric_limits<int16_t>::min(),
                                                 std::numeric_limits<int16_t>::max()));
}
// Delays, limits and speeds: a negative value means the switch was not given.
int16_t non_negative16(long v) { return to_int16(std::max(0L, v)); }

// One switch: its letters after "/" and what it does with the number after them.
struct Switch {
    std::string_view letters;
    std::string_view help;
    void (*apply)(CallState& c, SwitchResult& r, long number);
};

// Longer letter groups first, so that /LB is not read as /L and /NE not as /N.
const std::array<Switch, 14> kSwitches = {{
    {"LB", "/LBn  lock the port at n baud (110-38400)",
     [](CallState& c, SwitchResult& r, long v) {
         if (v < kMinLockedBaud || v > kMaxLockedBaud) r.bad_lb = true;
         else c.locked_baud = static_cast<int32_t>(v);
     }},
    {"NE", "/NE   do not save the disk transfer area around directory searches",
     [](CallState& c, SwitchResult&, long) { c.keep_dta = 0; }},
    {"B", "/Bn   the caller is already connected at n baud; exit after the call",
     [](CallState& c, SwitchResult&, long v) {
         c.preset_baud = static_cast<int32_t>(std::max(0L, v));
         c.baud = c.preset_baud;
     }},
    {"C", "/C    COM debug: show the modem's responses locally",
     [](CallState& c, SwitchResult&, long) { c.com_debug = 1; }},
    {"D", "/Dn   wait n seconds after connect before the logon",
     [](CallState& c, SwitchResult&, long v) { c.logon_delay_secs = non_negative16(v); }},
    {"E", "/En   ERRORLEVEL for the exit after a call",
     [](CallState& c, SwitchResult&, long v) { c.exit_level = to_int16(v); }},
    {"H", "/H    CTS/RTS hardware flow control instead of XON/XOFF",
     [](CallState& c, SwitchResult&, long) {
         c.cts_rts = 1;
         c.xon_xoff = 0;
     }},
    {"I", "/In   wait n milliseconds after the wait for a call, before answering",
     [](CallState& c, SwitchResult&, long v) { c.answer_delay_ms = non_negative16(v); }},
    {"L", "/L    local mode: one call at the local keyboard, then exit",
     [](CallState& c, SwitchResult&, long) {
         c.local_mode = 1;
         c.local_call = 1;
     }},
    {"N", "/N    local screen without colors",
     [](CallState& c, SwitchResult&, long) { c.mono_local = 1; }},
    {"P", "/P    new users type their phone number freely",
     [](CallState& c, SwitchResult&, long) { c.free_phone = 1; }},
    {"R", "/R    reload: continue the call saved in SYSEXIT.DAT",
     [](CallState&, SwitchResult& r, long) { r.reload = true; }},
    {"T", "/Tn   limit every call to n minutes",
     [](CallState& c, SwitchResult&, long v) { c.call_limit_mins = non_negative16(v); }},
    {"+", "/+    test files with the access check instead of a directory search",
     [](CallState& c, SwitchResult&, long) { c.use_access = 1; }},
}};

bool starts_with_letters(std::string_view arg, std::string_view letters) {
    if (arg.size() < letters.size()) return false;
    for (size_t i = 0; i < letters.size(); ++i)
        if (upper(arg[i]) != letters[i]) return false;
    return true;
}

void apply_switch(Node& n, SwitchResult& r, std::string_view body) {
    for (const Switch& s : kSwitches) {
        if (!starts_with_letters(body, s.letters)) continue;
        s.apply(n.call, r, switch_number(body.substr(s.letters.size())));
        return;
    }
}

}  // namespace

SwitchResult read_switches(Node& n, std::span<const std::string_view> args) {
    SwitchResult r;
    for (std::string_view a : args) {
        if (a == "--help") r.help = true;
        if (a.size() < 2 || a.front() != '/') continue;
        apply_switch(n, r, a.substr(1));
    }
    return r;
}

SwitchResult parse_switches(Node& n, std::span<const std::string_view> args) {
    n.call.keep_dta = 1;
    SwitchResult r = read_switches(n, args);
    if (r.help) return r;
    if (r.bad_lb) {
        local_message(n, "\r\nInvalid baud rate with /LB switch");
        node_exit(n, 1);
    }
    return r;
}

std::string switch_help() {
    std::string s =
        "Usage: qvbbs [switches]   (run in the node's startup directory)\n"
        "Switches keep their DOS form; letters may be in either case.\n\n";
    // Listed in the order the SysOp looks for them: alphabetical.
    std::array<const Switch*, kSwitches.size()> order{};
    for (size_t i = 0; i < kSwitches.size(); ++i) order[i] = &kSwitches[i];
    std::sort(order.begin(), order.end(),
              [](const Switch* a, const Switch* b) { return a->help < b->help; });
    for (const Switch* sw : order) s += "  " + std::string(sw->help) + "\n";
    s +=
        "  --help, -h  this text          --version  the program's version\n";
    s +=
        "\nERRORLEVELs: 0 after /L or F10 or a start-up failure of the port, modem or\n"
        "MENUS.DAT; 1 for a bad /LB or a problem with SYSTEM.CFG, NODECFG.DAT or\n"
        "NODES.DAT; the /E level after a call with /B, /L or /E; a door's or an\n"
        "event's own level.\n";
    return s;
}

}  // namespace qv
