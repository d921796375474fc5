// What downloads and uploads share: the allowances, the ratios, the
// confirmation and the run of the protocol driver.
#include "node/files/transfer.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "formats/text.h"
#include "node/comm/console.h"
#include "node/comm/line_child.h"
#include "node/comm/mouse.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/users/limits.h"
#include "node/files/file_session.h"
#include "node/files/file_areas.h"
#include "platform/clock.h"

namespace qv {

namespace {

// Decides whether a transfer may start and carries it out through an external driver. start_budget
// fills a DownloadBudget that admit_download then charges file by file, while check_ratios judges
// the caller's record on its own. confirm_transfer asks the last question and may set
// n.files.goodbye. run_protocol expands the command line, starts the program and leaves the
// elapsed seconds in n.files.transfer_secs. The protocol has to be chosen first, since the rate,
// the names and the paths are read through current_protocol.
constexpr int kColorError = 12;
constexpr int kColorBright = 15;
constexpr int kColorReady = 10;
constexpr int kColorAllowance = 11;
constexpr int64_t kRefusalPauseMs = 1000;
constexpr size_t kCommandMax = 119;
constexpr const char* kRequires = "\r\n\nThis system requires that you";

// Text beyond 255 characters is cut, not overflowed, so the format and its arguments must fit in
// that.
std::string printf_text(const char* fmt, auto... args) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

std::string without_slash(std::string dir) {
    // The size test keeps a bare "/" intact; stripping it would leave an empty path.
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// Seconds the call has left now.
int64_t seconds_left(const FileSession& n) {
    const CallTime& t = n.call.time;
    // Clamped at 0, so a caller over his limit gets an empty allowance and not a negative one.
    return std::max<int64_t>(0, int64_t{t.logon_time} + t.time_allowed - plat::clock().now());
}

// One ratio rule the caller fails: the rule and what he has.
void ratio_refusal(FileSession& n, bool& first, const std::string& rule, const std::string& have) {
    // The heading is printed once per check: the first failed rule clears `first`, and
    // check_ratios reads the same flag afterwards to learn whether a rule failed at all.
    if (first) out_color_str(n, kColorError, "\r\nDownload access denied.");
    first = false;
    out_color_str(n, kColorBright, rule);
    out_color_str(n, kColorBright, have);
}

}  // namespace

const ProtocolRecord& current_protocol(const FileSession& n) {
    // A negative index falls back to the first record. The result refers into n and is not a copy.
    return n.protocols.table[static_cast<size_t>(std::max(n.protocols.current, 0))];
}

std::string protocol_file(const FileSession& n, std::string_view name) {
    // Directory and name are joined without a separator, so the configured directory must end in
    // one. run_protocol takes an empty result for the program as a failed start.
    return n.paths.resolve(std::string(slot_text(n.cfg.protocols_dir)) + std::string(name));
}

DownloadBudget start_budget(FileSession& n) {
    // Must come before seconds_left, which reads the time limit this call refreshes.
    check_time(n);
    DownloadBudget b;
    b.time_allowed = b.time_left = seconds_left(n);
    b.bytes_allowed = b.bytes_left = std::max<int64_t>(0, n.call.time.k_left) * 1000;
    return b;
}

void allowance_line(FileSession& n, const DownloadBudget& b) {
    // Both figures round down: 59 seconds left shows as 0 mins. The clamp to 0 keeps a negative
    // rest from turning into a huge unsigned number.
    out_color_str(n, kColorAllowance,
                  printf_text("\r\n(%uk, %d mins left)", static_cast<unsigned>(std::max<int64_t>(0, b.bytes_left) / 1000),
                              static_cast<int>(std::max<int64_t>(0, b.time_left) / 60)));
}

// An efficiency of 0, or a rate below one character a second, is taken as
// one character a second: the file is then estimated at its size in seconds.
int admit_download(FileSession& n, DownloadBudget& b, int64_t size, int mode) {
    // Mode 1 only prints the totals gathered by earlier mode 0 calls; `size` is ignored and the
    // budget is left alone.
    if (mode == 1) {
        out_color_str(n, kColorBright,
                      printf_text("\r\nTotal Size: %ld kbytes, Time: %d mins %d secs.\r\n",
                                  static_cast<long>(b.total_bytes / 1000), static_cast<int>(b.total_secs / 60),
                                  static_cast<int>(b.total_secs % 60)));
        return 1;
    }
    wait_tx_empty(n);
    // With efficiency 95 at 9600 baud the rate is 95 * 9600 / 1000 = 912 characters a second, so a
    // file of 91200 bytes is put at 100 seconds, shown as 1 mins 40 secs. The product is widened
    // to 64 bits before the division.
    const int64_t rate = std::max<int64_t>(1, int64_t{current_protocol(n).efficiency} * n.call.baud / 1000);
    const int64_t secs = size / rate;
    // Running totals are compared with the allowance at the start of the command, so files
    // admitted earlier count too. A file that uses the allowance up exactly still passes.
    if (b.total_secs + secs > b.time_allowed) {
        out_color_str(n, kColorError, "\rNot enough time remaining.\r\n");
        wait_ms(n, kRefusalPauseMs);
        return 0;
    }
    if (b.total_bytes + size > b.bytes_allowed) {
        out_color_str(n, kColorError, "\rThis file would exceed your download limits.\r\n");
        wait_ms(n, kRefusalPauseMs);
        return 0;
    }
    // Charged only after both limits are passed: a refused file leaves the budget as it was, and a
    // smaller one can still be admitted.
    b.total_bytes += size;
    b.total_secs += secs;
    b.time_left -= secs;
    b.bytes_left -= size;
    const int mins = static_cast<int>(secs / 60), rest = static_cast<int>(secs % 60);
    out_color_str(n, kColorBright,
                  size > 1000 ? printf_text("\rSize: %ld kbytes, Time: %d mins %d secs.\r\n",
                                            static_cast<long>(size / 1000), mins, rest)
                              : printf_text("Size: %ld bytes, Time: %d mins %d secs.\r\n", static_cast<long>(size),
                                            mins, rest));
    return 1;
}

// The products are taken wide: a large count never wraps into a pass.
int check_ratios(FileSession& n) {
    const UserRecord& u = n.call.user;
    // Exempt callers pass before a ratio is looked at.
    if (u.flags & uf_exempt) return 1;
    const int64_t uploads = u.uploads, downloads = u.downloads, up_k = u.up_k, down_k = u.down_k;
    const int64_t posts = u.posts, calls = u.calls;
    const unsigned ud = n.cfg.ud_ratio, kb = n.cfg.kb_ratio, pc = n.cfg.post_call_ratio;
    bool first = true;
    // A ratio of 0 switches its rule off. With a ratio of 3 and 2 uploads, 6 downloads pass (2 * 3
    // is not below 6) and a seventh fails. The rules are tested one after another without an early
    // return, so the caller sees each one he fails.
    if (ud != 0 && downloads != 0 && uploads * ud < downloads)
        ratio_refusal(n, first, printf_text("%s upload 1 file for every %u files downloaded.", kRequires, ud),
                      printf_text("\r\nYou have %u uploads and %u downloads.", unsigned{u.uploads},
                                  unsigned{u.downloads}));
    if (kb != 0 && down_k != 0 && up_k * kb < down_k)
        ratio_refusal(n, first, printf_text("%s upload 1 kbyte for every %u kbytes downloaded.", kRequires, kb),
                      printf_text("\r\nYou have %u upload kbytes and %u download kbytes", unsigned{u.up_k},
                                  unsigned{u.down_k}));
    // The count must exceed 1, so a caller online for the first time is not refused for having
    // posted nothing.
    if (pc != 0 && calls > 1 && posts * pc < calls)
        ratio_refusal(n, first, printf_text("%s post 1 message for every %u times online.", kRequires, pc),
                      printf_text("\r\nYou have posted %u messages and have been online %u times.",
                                  unsigned{u.posts}, unsigned{u.calls}));
    if (first) return 1;
    out_str(n, "\r\n");
    any_key(n);
    return 0;
}

int confirm_transfer(FileSession& n, bool download) {
    const bool mouse = n.call.mouse_mode;
    const char* prompt =
        download ? (mouse ? "\n\n\r[ Abort ]     [ Goodbye after download ]      [ Download ] \r"
                          : "\n\n\r(A)bort, (G)oodbye after Transfer, (Enter)=Download? ")
                 : (mouse ? "\n\n\r[ Abort ]     [ Goodbye after upload ]      [ Upload ] \r"
                          : "\n\n\r(A)bort, (G)oodbye after Transfer, (Enter)=Upload? ");
    static constexpr std::array<ClickColumns, 3> kClicks = {{{1, 9}, {15, 40}, {47, 59}}};
    int k = 0;
    for (;;) {
        out_color_str(n, n.call.prompt_color, prompt);
        k = get_key(n);
        // A lost caller counts as a cancel, so the driver is not started.
        if (k == kKeyLost) return 0;
        if (k != kKeyMouse) break;
        // A report that cannot be read and a click that matches no choice both give 0, which shows
        // the error and asks again.
        k = read_mouse_report(n) ? choice_click(n, kClicks, "AG\r") : 0;
        if (k != 0) break;
        out_color_str(n, kColorError, "\r\nInvalid mouse input!");
    }
    k = upper(k);
    // Besides A, a key is not checked for validity: G also asks for the logoff, and other keys go
    // ahead just as Enter does.
    if (k == 'A') return 0;
    // This function only sets the flag; clearing it before the question is up to the command that
    // calls it.
    if (k == 'G') n.files.goodbye = true;
    const std::string name(slot_text(current_protocol(n).name));
    out_color_str(n, kColorReady,
                  "\r\n" + name + (download ? " download ready. (Ctrl-X) to abort.\r\n" : " upload ready. (Ctrl-X) to abort.\r\n"));
    return 1;
}

std::string expand_command(const FileSession& n, std::string_view cmd, std::string_view file) {
    const ProtocolRecord& p = current_protocol(n);
    std::string out;
    // The limit applies to the template before expansion, so the finished line can be longer than
    // 119 characters.
    const std::string_view line = cmd.substr(0, kCommandMax);
    for (size_t i = 0; i < line.size(); ++i) {
        // A "$" at the very end has no code after it and is copied as it stands. As an example,
        // "port $1speed $2 rz $4" with port index 0, rate 9600 and file A.ZIP becomes "port 1
        // speed 9600 rz A.ZIP".
        if (line[i] != '$' || i + 1 >= line.size()) {
            out += line[i];
            continue;
        }
        switch (line[++i]) {
        case '1': out += std::to_string(n.port.port_index + 1) + " "; break;
        case '2': out += std::to_string(n.call.baud); break;
        case '3': return out + "@" + protocol_file(n, slot_text(p.download_list));
        case '4': return out + std::string(file);
        default:
            // An unknown code is kept whole, both the "$" and the character after it.
            out += '$';
            out += line[i];
            break;
        }
    }
    return out;
}

int run_protocol(FileSession& n, std::string_view cmd, std::string_view file, const std::string& work_dir) {
    const ProtocolRecord& p = current_protocol(n);
    plat::SpawnSpec spec;
    spec.program = protocol_file(n, slot_text(p.program));
    // The whole expanded line is passed as one argument and is not split at blanks.
    spec.argv = {std::string(slot_text(p.program)), expand_command(n, cmd, file)};
    // Names the log file for the driver; the batch upload reads the same path once the driver has
    // ended.
    spec.env = {{"DSZLOG", protocol_file(n, slot_text(p.log_name))}};
    spec.working_dir = work_dir.empty() ? n.paths.current_dir() : without_slash(n.paths.resolve(work_dir));
    plat::Stopwatch timer;
    // Lets pending output reach the caller before the driver takes over the line. The stopwatch is
    // already running, so this wait counts as transfer time.
    wait_tx_empty(n);
    local_cls(n);
    // The driver has the line, a binary stretch; when the caller hangs up it
    // and all it started are ended.
    const int status = spec.program.empty() ? plat::kSpawnFailed : run_on_line(n, spec, true, true).status;
    local_cls(n);
    n.files.transfer_secs = timer.secs();
    return status;
}

}  // namespace qv
