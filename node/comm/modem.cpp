// Modem control over the serial driver: command strings out, numeric result
// codes back, the answer and its connect speed, the hang-up by DTR and the
// line taken off hook.  Every wait blocks in the driver's wait, so the line
// keeps moving (and the clock of a test advances) while the modem thinks.
#include "node/comm/modem.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "node/comm/console.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/comm/log.h"
#include "node/comm/comm.h"
#include "platform/clock.h"

namespace qv {

namespace {

constexpr int kEsc = 27;
constexpr int kRingCode = 2;        // recognised by number whatever the slots say
constexpr int kNoCarrierCode = 3;
constexpr size_t kReplyMax = 79;    // characters of a reply line
constexpr size_t kReplyNumberMax = 2;  // longer lines are the command's echo or text
constexpr int64_t kReplyMs = 10000;    // mdm_cmd's wait for an answer
constexpr int64_t kTildeMs = 500;      // "~" in a command string
constexpr int64_t kDebugShowMs = 1500; // a COM debug message stays this long
constexpr int64_t kRingShowMs = 100;   // "Ring detected" before "Answering"
constexpr int64_t kRetryDtrMs = 1000;  // DTR low between failed inits
constexpr int64_t kResetAfterMs = 5000;  // carrier still up after DTR dropped this long
// Carrier is looked at again at least this often while it is awaited: a real
// port's descriptor does not wake a wait when only its signals change.
constexpr int64_t kCarrierLookMs = 250;
constexpr int64_t kSendLimitMs = 1000;  // a command that cannot leave in this time is given up
constexpr int kErrModem = 3;            // ERROR.LOG code of free-text errors

int result(const Terminal& n, int slot) { return n.cfg.result_codes[slot]; }

// Text on the local screen only.
void local_text(Terminal& n, std::string_view s) {
    for (char c : s) local_putc(n, static_cast<uint8_t>(c));
}

// With /C the modem's words are shown to the SysOp, each for a moment.
void com_debug(Terminal& n, std::string_view text) {
    if (!n.call.com_debug) return;
    local_text(n, text);
    console_flush(n);
    wait_ms(n, kDebugShowMs);
}

bool port_usable(const Terminal& n) { return n.port.device && n.port.open && !n.port.gone; }

// A command string: "~" waits half a second, "|" is a carriage return.  It has
// left the transmit ring when this returns (the answer wait may empty the ring).
void send_command(Terminal& n, std::string_view cmd) {
    for (char c : cmd) {
        if (c == '~')
            wait_ms(n, kTildeMs);
        else
            send_char(n, c == '|' ? '\r' : c);
    }
    plat::Stopwatch sw;
    while (tx_count(n) > 0 && port_usable(n) && sw.ms() < kSendLimitMs)
        serial_wait(n, kSendLimitMs - sw.ms());
}

// A local ESC while the modem is being talked to ends the node.
void watch_esc(Terminal& n) {
    while (local_key_waiting(n)) {
        if (local_get_key(n) != kEsc) continue;
        close_port(n);
        node_exit(n, 1);
    }
}

// How one wait for a reply goes.
struct ReplyWait {
    int64_t limit_ms;   // the whole wait
    bool esc_ends;      // a local ESC ends the node (mdm_cmd)
    bool need_carrier;  // characters count only while carrier is present (mdm_answer)
};

// A reply line: 1 or 2 characters are a number (command echoes and words are
// longer); the ring result is no answer.  True with `code` for an answer.
bool reply_code(Terminal& n, const std::string& line, int& code) {
    com_debug(n, "\r\nmodem - " + line);
    if (line.empty() || line.size() > kReplyNumberMax) return false;
    const int v = std::atoi(line.c_str());
    if (v == result(n, rc_ok)) {
        code = v;
        return true;
    }
    if (v == kRingCode) return false;
    code = v;
    return true;
}

void timed_out(Terminal& n, const ReplyWait& w) {
    if (w.need_carrier) {
        char text[48];
        std::snprintf(text, sizeof text, "\r\nNo carrier within %d.", n.cfg.carrier_wait_secs);
        com_debug(n, text);
    } else {
        com_debug(n, "\r\nModem timed out.");
    }
}

// Reads reply lines until one is an answer or the time is up (the error code).
int await_reply(Terminal& n, const ReplyWait& w) {
    plat::Stopwatch sw;
    std::string line;
    console_flush(n);  // the SysOp sees the status before the modem is waited for
    for (;;) {
        const int64_t left = w.limit_ms - sw.ms();
        if (left <= 0) {
            timed_out(n, w);
            return result(n, rc_error);
        }
        if (w.esc_ends) watch_esc(n);
        if (n.port.gone) return result(n, rc_error);  // nothing will answer on this device
        if (w.need_carrier && !test_cd(n)) {  // test_cd empties the buffers
            line.clear();
            serial_wait(n, std::min(left, kCarrierLookMs));
            continue;
        }
        const int c = read_char(n);
        if (c < 0) {
            const int64_t step = w.need_carrier ? std::min(left, kCarrierLookMs) : left;
            serial_wait(n, step, w.esc_ends ? console_waitable(n) : nullptr);
            continue;
        }
        if (c != '\r') {
            line += static_cast<char>(c);
            if (line.size() < kReplyMax) continue;
        }
        int code = 0;
        if (reply_code(n, line, code)) return code;
        line.clear();
    }
}

// Between failed inits: ESC goes out of service as F10 does, else the modem
// gets a DTR pulse and a clean buffer.
void init_retry_pause(Terminal& n) {
    while (local_key_waiting(n))
        if (local_get_key(n) == kEsc) sysop_shutdown(n);
    set_dtr(n, false);
    wait_ms(n, kRetryDtrMs);
    set_dtr(n, true);
    dumpRbuf(n);
}

// The connect speeds of the SYSTEM.CFG slots.
struct SpeedSlot {
    int slot;
    long speed;
};
constexpr SpeedSlot kSpeedSlots[] = {
    {rc_300, 300}, {rc_1200, 1200}, {rc_2400, 2400}, {rc_4800, 4800}, {rc_9600, 9600},
};
constexpr long kLowestSpeed = 300;
constexpr long kUnknownSpeed = 2400;  // a connect code nobody knows

void reopen_if_needed(Terminal& n, long speed) {
    if (speed == n.cfg.init_baud || n.call.locked_baud) return;
    close_port(n);
    open_port(n, speed);
}

int64_t response_delay(const Terminal& n) { return std::max<int64_t>(0, n.cfg.response_delay_ms); }

}  // namespace

int mdm_cmd(Terminal& n, std::string_view cmd) {
    wait_ms(n, response_delay(n));
    send_command(n, cmd);
    return await_reply(n, ReplyWait{kReplyMs, true, false});
}

int mdm_answer(Terminal& n, std::string_view cmd) {
    wait_ms(n, response_delay(n));
    send_command(n, cmd);
    const int64_t limit = std::max<int64_t>(0, n.cfg.carrier_wait_secs) * 1000;
    return await_reply(n, ReplyWait{limit, false, true});
}

void init_modem(Terminal& n) {
    CallState& c = n.call;
    if (c.local_video) {
        local_cls(n);
        draw_box(n);
        box_status(n, box_init);
    }
    if (c.baud != n.cfg.init_baud && !c.locked_baud) {
        close_port(n);
        open_port(n, n.cfg.init_baud);
    }
    // The modem program may end at any moment, also while it is being set
    // up after a call: a fresh one is started for each try, as between calls.
    reopen_gone_port(n, n.cfg.init_baud);
    hangup(n);
    const int tries = std::max<int>(1, n.cfg.max_init_tries);
    int answer = result(n, rc_error);
    for (int i = 0; i < tries; ++i) {
        reopen_gone_port(n, n.cfg.init_baud);
        answer = mdm_cmd(n, slot_text(n.cfg.init_cmd));
        if (answer == result(n, rc_ok)) break;
        if (i + 1 < tries) init_retry_pause(n);
    }
    if (answer == result(n, rc_error)) {
        errlog(n, kErrModem, "Modem Failure, System Down");
        close_port(n);
        node_exit(n, 0);
    }
    dumpRbuf(n);
}

void answer_call(Terminal& n) {
    CallState& c = n.call;
    c.dce_index = -1;
    if (c.local_call) {
        // Callers get a busy line while the SysOp is on.
        const std::string_view offhook = slot_text(n.cfg.offhook_cmd);
        if (!offhook.empty()) mdm_cmd(n, offhook);
        return;
    }
    if (c.local_video) {
        box_status(n, box_ring);
        console_flush(n);
        wait_ms(n, kRingShowMs);
        box_status(n, box_answering);
        console_flush(n);
    }
    const int code = mdm_answer(n, slot_text(n.cfg.answer_cmd));
    if (code == kNoCarrierCode || code == result(n, rc_error)) return;
    wait_ms(n, response_delay(n));
    set_connect_speed(n, code);
    if (c.local_video) box_status(n, box_checking);
}

void set_connect_speed(Terminal& n, int code) {
    long speed = 0;
    for (const SpeedSlot& s : kSpeedSlots) {
        if (result(n, s.slot) == code) {
            speed = s.speed;
            break;
        }
    }
    if (n.dce.loaded) {
        for (int i = 0; i < n.dce.count; ++i) {
            if (n.dce.entry[i].dce_code != code) continue;
            speed = n.dce.entry[i].dce_speed;
            n.call.dce_index = static_cast<int8_t>(i);
            break;
        }
    }
    if (speed < kLowestSpeed) speed = kUnknownSpeed;
    n.call.baud = static_cast<int32_t>(speed);
    reopen_if_needed(n, speed);
}

void mdm_send(Terminal& n, std::string_view cmd) { send_command(n, cmd); }

void hangup(Terminal& n) {
    CallState& c = n.call;
    if (c.local_call) {
        c.local_call = 0;
        c.connected = 0;
        return;
    }
    end_mouse_reports(n);
    const int64_t delay = response_delay(n);
    set_dtr(n, false);
    wait_ms(n, delay);
    plat::Stopwatch sw;
    while (test_cd(n)) {
        if (sw.ms() >= kResetAfterMs) {
            mdm_cmd(n, slot_text(n.cfg.reset_cmd));
            break;
        }
        set_dtr(n, false);
        // A zero delay would look at carrier without pause for five seconds.
        wait_ms(n, std::max(delay, kCarrierLookMs / 5));
    }
    wait_ms(n, delay);
    set_dtr(n, true);
    dumpRbuf(n);
    c.connected = 0;
}

void take_offhook(Terminal& n, Offhook why) {
    if (n.call.local_call || test_cd(n)) return;
    const std::string_view cmd = slot_text(n.cfg.offhook_cmd);
    if (cmd.empty()) return;
    if (n.call.local_video) {
        box_status(n, box_offhook);
        console_flush(n);
    }
    const int wanted = why == Offhook::exit_level ? 0 : result(n, rc_ok);
    const int tries = std::max(1, n.cfg.max_init_tries + 1);
    for (int i = 0; i < tries; ++i)
        if (mdm_cmd(n, cmd) == wanted) return;
    if (why == Offhook::shutdown) local_print(n, 1, 1, "Failure to take modem offhook");
}

}  // namespace qv
