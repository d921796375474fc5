// The command side of the virtual modem: the AT command reader, the modem's
// settings (E, V, Q, X, &D and the S-registers) and the result codes, which
// the node reads the way it reads a Hayes modem's: numeric ("0" CR) or verbal
// (CR LF "OK" CR LF), with nothing at all under Q1.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::modem {

inline constexpr int kSRegisters = 40;
inline constexpr size_t kMaxCommandLine = 40;  // characters after "AT"

enum ResultCode : int {
    rc_ok = 0,
    rc_connect = 1,
    rc_ring = 2,
    rc_no_carrier = 3,
    rc_error = 4,
    rc_no_dialtone = 6,
    rc_busy = 7,
    rc_no_answer = 8,
};

// The S-registers the modem uses.
enum SReg : int {
    s_auto_answer = 0,   // rings before answering by itself; 0 = never
    s_ring_count = 1,
    s_escape = 2,        // escape character, '+'
    s_cr = 3,
    s_lf = 4,
    s_bs = 5,
    s_carrier_wait = 7,  // seconds ATA waits for a caller
    s_guard = 12,        // escape guard time, 1/50 s
    s_dtr_delay = 25,    // DTR must stay low this long (1/100 s) to count
};

// The modem's active settings.
struct AtSettings {
    uint8_t s[kSRegisters];
    bool echo;
    bool verbal;
    bool quiet;
    uint8_t x_level;    // X0-X4: which result codes are shown
    uint8_t dtr_mode;   // &D0 ignores DTR; &D1-&D3 hang up when it drops (&D3 also resets)

    AtSettings() { factory(); }
    void factory();
    int64_t guard_ms() const { return int64_t(s[s_guard]) * 20; }
    int64_t dtr_delay_ms() const { return int64_t(s[s_dtr_delay]) * 10; }
};

// What a command line asks of the modem beyond its settings.
class AtHost {
public:
    virtual ~AtHost() = default;
    virtual void on_hook() = 0;   // H0 and Z: hang up and go back on hook
    virtual void off_hook() = 0;  // H1: busy the line
    // A, D and O end a command line; each returns the result code to send
    // now, or -1 when the modem sends it later (an answer waiting for a caller).
    virtual int answer() = 0;
    virtual int dial(std::string_view number) = 0;
    virtual int online() = 0;
};

// Runs one command line (the text after "AT").  Text that a command prints
// (S-register values, I) is appended to `text`, formatted for the settings.
// Returns the result code, or -1 when the host sends it later.
int at_execute(AtSettings& s, std::string_view line, AtHost& host, std::string& text);

// The verbal text of a result code.
const char* result_text(int code);
// The code as the settings show it: X0 knows only 0-4, X1 no BUSY or NO
// DIALTONE, X2 no BUSY.
int shown_code(const AtSettings& s, int code);
// A result as sent to the node: "\r\nOK\r\n" verbal, "0\r" numeric, nothing
// under Q1.  `verbal` replaces the text (the "CONNECT 9600" of a connect).
std::string at_result(const AtSettings& s, int code, std::string_view verbal = {});

// Collects the node's command-mode bytes into command lines: anything before
// "AT" (or "at") is ignored, backspace (S5) edits, spaces do not count, CR
// (S3) ends the line, and "A/" repeats the last line at once.
class AtReader {
public:
    // Takes one byte; its echo goes into `echo` when echo is on.  True when
    // a command line is complete: line() holds it.
    bool take(uint8_t c, const AtSettings& s, std::string& echo);
    std::string_view line() const { return line_; }
    // The completed line was longer than kMaxCommandLine (answered ERROR).
    bool overflow() const { return line_over_; }
    void reset();

private:
    enum class St : uint8_t { idle, got_a, cmd };
    St st_ = St::idle;
    char buf_[kMaxCommandLine] = {};
    size_t len_ = 0;
    bool over_ = false;
    bool line_over_ = false;
    std::string line_;
    std::string last_;
};

}  // namespace qv::modem
