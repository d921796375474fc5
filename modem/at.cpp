/*
 * Turns the bytes the node sends in command mode into command lines, runs them on the modem's
 * settings and words the answers. AtReader::take gathers bytes until the S3 character or "A/"
 * completes a line, at_execute walks such a line with a Cursor, and at_result formats a result
 * code. They share one AtSettings, so a line that changes E, V, Q or S3 to S5 also shapes its own
 * answer and how the next bytes are read.
 */
#include "modem/at.h"

#include <cctype>
#include <cstdio>
#include <iterator>

namespace qv::modem {

namespace {

constexpr const char* kIdentity = "Quorvane virtual modem";

struct ResultName { int code; const char* text; };
constexpr ResultName kResultNames[] = {
    {rc_ok, "OK"},           {rc_connect, "CONNECT"},        {rc_ring, "RING"},
    {rc_no_carrier, "NO CARRIER"}, {rc_error, "ERROR"},      {rc_no_dialtone, "NO DIALTONE"},
    {rc_busy, "BUSY"},       {rc_no_answer, "NO ANSWER"},
};
static_assert(std::size(kResultNames) == 8);

// Factory values of the registers that have one.
struct SDefault { int reg; uint8_t value; };
// factory() zeroes the registers not listed here. It uses reg as an unchecked index, so an entry
// must stay below kSRegisters.
constexpr SDefault kSDefaults[] = {
    {s_escape, '+'}, {s_cr, 13}, {s_lf, 10}, {s_bs, 8}, {6, 2}, {s_carrier_wait, 50},
    {8, 2}, {9, 6}, {10, 14}, {11, 95}, {s_guard, 50}, {s_dtr_delay, 5},
};

// Letters that take an optional number and change nothing here: speaker,
// dial method, line options a telnet line has no use for.
constexpr char kIgnored[] = "BCFLMNPTWY";
// D and F are left out because ampersand() handles them first; a letter in neither place is an
// error.
constexpr char kIgnoredAmp[] = "CGJKLMPQRSTVWXYZ";

// A command line being read: position and the number after a letter.
struct Cursor {
    std::string_view line;
    size_t i = 0;
    bool at_end() const { return i >= line.size(); }
    // Does not test for the end, so callers check at_end() first. Upper-casing here makes commands
    // work in either case.
    char next() { return static_cast<char>(std::toupper(static_cast<unsigned char>(line[i++]))); }
    // The number at the cursor; `dflt` when there is none; -1 above 255.
    int number(int dflt = 0) {
        if (at_end() || !std::isdigit(static_cast<unsigned char>(line[i]))) return dflt;
        int v = 0;
        while (!at_end() && std::isdigit(static_cast<unsigned char>(line[i]))) {
            v = v * 10 + (line[i++] - '0');
            // Clamping keeps a long run of digits from overflowing int while the loop still
            // consumes all of it: 999 becomes 256, the next 9 gives 2569 and again 256, and the
            // result is -1.
            if (v > 255) v = 256;
        }
        return v > 255 ? -1 : v;
    }
};

// Under V0 only the leading CR LF goes: S3? prints "\r\n013\r\n" verbal and "013\r\n" numeric.
// Both characters come from the registers, not from constants.
void line_text(const AtSettings& s, std::string& text, std::string_view body) {
    std::string crlf{char(s.s[s_cr]), char(s.s[s_lf])};
    if (s.verbal) text += crlf;
    text += body;
    text += crlf;
}

// Sn=v and Sn?
bool s_register(AtSettings& s, Cursor& c, std::string& text) {
    // The default of -2 makes a missing register number fail the range test, so "S=5" is refused
    // instead of setting S0. A missing value does count as 0: "S0=" stores 0.
    int reg = c.number(-2);
    if (reg < 0 || reg >= kSRegisters || c.at_end()) return false;
    char op = c.next();
    if (op == '?') {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%03d", s.s[reg]);
        line_text(s, text, buf);
        return true;
    }
    if (op != '=') return false;
    int v = c.number(0);
    if (v < 0) return false;
    s.s[reg] = static_cast<uint8_t>(v);
    return true;
}

// A switch taking 0..max: E, V, Q, X, &D.
bool set_flag(Cursor& c, int max, int& out) {
    int v = c.number(0);
    if (v < 0 || v > max) return false;
    out = v;
    return true;
}

bool in_set(const char* set, char c) {
    for (; *set; ++set)
        if (*set == c) return true;
    return false;
}

bool ampersand(AtSettings& s, Cursor& c) {
    if (c.at_end()) return false;
    char k = c.next();
    int v = 0;
    if (k == 'D') {
        if (!set_flag(c, 3, v)) return false;
        s.dtr_mode = static_cast<uint8_t>(v);
        return true;
    }
    if (k == 'F') {
        s.factory();
        return c.number(0) >= 0;
    }
    return in_set(kIgnoredAmp, k) && c.number(0) >= 0;
}

}  // namespace

void AtSettings::factory() {
    for (uint8_t& r : s) r = 0;
    for (const SDefault& d : kSDefaults) s[d.reg] = d.value;
    echo = true;
    verbal = true;
    quiet = false;
    x_level = 4;
    dtr_mode = 2;
}

const char* result_text(int code) {
    for (const ResultName& r : kResultNames)
        if (r.code == code) return r.text;
    return "CONNECT";  // the extended codes are the connect speeds
}

// Codes up to rc_error pass unchanged. Under X0 a BUSY (7) becomes NO CARRIER (3), while an
// extended code such as 10 becomes a plain CONNECT (1). Under X1 both 6 and 7 turn into 3 but 8
// stays; under X2 only 7 is replaced.
int shown_code(const AtSettings& s, int code) {
    if (s.x_level == 0 && code > rc_error) return code == rc_no_dialtone || code == rc_busy ||
                                                           code == rc_no_answer
                                                       ? rc_no_carrier
                                                       : rc_connect;
    if (code == rc_no_dialtone && s.x_level < 2) return rc_no_carrier;
    if (code == rc_busy && s.x_level < 3) return rc_no_carrier;
    return code;
}

// Sends the code exactly as given; the X level is not applied here, that is the work of
// shown_code().
std::string at_result(const AtSettings& s, int code, std::string_view verbal) {
    std::string out;
    if (s.quiet) return out;
    char cr = char(s.s[s_cr]);
    if (s.verbal) {
        char lf = char(s.s[s_lf]);
        out += cr;
        out += lf;
        out += verbal.empty() ? std::string_view(result_text(code)) : verbal;
        out += cr;
        out += lf;
    } else {
        out += std::to_string(code);
        out += cr;
    }
    return out;
}

// Commands take effect from left to right and nothing is rolled back: "E0X9" turns echo off, then
// fails on X9 and returns rc_error. A, D, O and Z return at once, so whatever follows them is
// never run as commands.
int at_execute(AtSettings& s, std::string_view line, AtHost& host, std::string& text) {
    Cursor c{line};
    while (!c.at_end()) {
        char k = c.next();
        int v = 0;
        bool ok = true;
        switch (k) {
        case 'A': return host.answer();
        // The cursor already stands past the D, so the host gets the rest of the line as typed,
        // with its case kept.
        case 'D': return host.dial(line.substr(c.i));
        case 'O': return c.number(0) < 0 ? rc_error : host.online();
        case 'Z':
            s.factory();
            host.on_hook();
            return rc_ok;  // the rest of the line is not read
        case 'E': ok = set_flag(c, 1, v); if (ok) s.echo = v; break;
        case 'V': ok = set_flag(c, 1, v); if (ok) s.verbal = v; break;
        case 'Q': ok = set_flag(c, 1, v); if (ok) s.quiet = v; break;
        case 'X': ok = set_flag(c, 4, v); if (ok) s.x_level = static_cast<uint8_t>(v); break;
        case 'H':
            ok = set_flag(c, 1, v);
            if (ok) v ? host.off_hook() : host.on_hook();
            break;
        case 'I':
            ok = c.number(0) >= 0;
            if (ok) line_text(s, text, kIdentity);
            break;
        case 'S': ok = s_register(s, c, text); break;
        case '&': ok = ampersand(s, c); break;
        case '\\':
        case '%':
            // These prefixes need a letter after them, and testing for it first keeps next() from
            // reading past the end. "\N3" is accepted and changes nothing.
            ok = !c.at_end() && std::isalpha(static_cast<unsigned char>(line[c.i]));
            if (ok) { c.next(); ok = c.number(0) >= 0; }
            break;
        default: ok = in_set(kIgnored, k) && c.number(0) >= 0; break;
        }
        if (!ok) return rc_error;
    }
    // An empty line gets here without entering the loop, which is how a bare "AT" answers OK.
    return rc_ok;
}

// Leaves line_, line_over_ and last_ alone, so take() can call it before returning true and the
// caller can still read the finished line.
void AtReader::reset() {
    st_ = St::idle;
    len_ = 0;
    over_ = false;
}

bool AtReader::take(uint8_t c, const AtSettings& s, std::string& echo) {
    if (s.echo) echo += static_cast<char>(c);
    char u = static_cast<char>(std::toupper(c));
    switch (st_) {
    case St::idle:
        if (u == 'A') st_ = St::got_a;
        return false;
    case St::got_a:
        if (u == 'T') {
            st_ = St::cmd;
            len_ = 0;
            over_ = false;
        } else if (c == '/') {
            // No CR is awaited. last_ only ever holds lines that fit, hence the cleared overflow
            // mark; before the first command it is empty.
            st_ = St::idle;
            line_ = last_;
            line_over_ = false;
            return true;
        } else if (u != 'A') {
            // A further A keeps the state, so "AAT" still opens a command.
            st_ = St::idle;
        }
        return false;
    case St::cmd:
        // Must come before the control character test below, which would otherwise swallow a CR
        // and the line would never end.
        if (c == s.s[s_cr]) {
            line_.assign(buf_, len_);
            line_over_ = over_;
            if (!over_) last_ = line_;
            reset();
            return true;
        }
        // DEL (127) erases too, whatever S5 holds. On an empty buffer nothing happens, so the "AT"
        // itself cannot be erased.
        if (c == s.s[s_bs] || c == 127) {
            if (len_ > 0) --len_;
        } else if (c == ' ' || c == s.s[s_lf] || c < 32) {
            // spaces and control characters are not part of a command
        } else if (len_ < kMaxCommandLine) {
            buf_[len_++] = static_cast<char>(c);
        } else {
            // Set by the 41st character and kept until the line ends: later backspaces shorten the
            // buffer but cannot bring back what was dropped.
            over_ = true;
        }
        return false;
    }
    return false;
}

}  // namespace qv::modem
