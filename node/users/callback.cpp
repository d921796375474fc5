// The call-back verification: the number's codes are looked up, the caller is
// told and the line is dropped, callers who ring meanwhile are turned away,
// the number is dialled and the returned call is asked for the new password.
#include "node/users/callback.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "formats/text.h"
#include "node/comm/display.h"
#include "node/comm/modem.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/comm/log.h"
#include "node/users/session.h"
#include "node/users/logon_input.h"
#include "node/users/sysop_keys_internal.h"
#include "node/users/user_store.h"
#include "platform/clock.h"
#include "platform/file.h"

namespace qv {

namespace {

constexpr const char* kAreaCodes = "AREACODE.DAT";
constexpr const char* kExchanges = "EXCHANGE.DAT";
constexpr int kErrFile = 3;
constexpr int kEventText = 21;
constexpr int kColorTitle = 11;
constexpr int kColorWarn = 12;
constexpr int kColorBright = 15;
constexpr int kPasswordMax = 16;
constexpr size_t kReadBlock = 4096;
constexpr int64_t kScreenShowMs = 5000;    // NOCALL and CALLBACK stay this long
constexpr int64_t kRingWatchMs = 10000;    // callers who ring now are turned away
constexpr int64_t kAnswerSettleMs = 1500;  // after ATA, and after the returned carrier
constexpr int64_t kCarrierWaitMs = 60000;  // the number must answer within this
// Carrier is looked at again at least this often while it is awaited: a real
// port's descriptor does not wake a wait when only its signals change.
constexpr int64_t kCarrierLookMs = 250;

// Searches a code file of the current directory for `code`; false (with the
// ERROR.LOG entry) when the file cannot be opened.
bool search_code_file(Session& n, const char* name, std::string_view code, CodeMatch& match) {
    plat::File f;
    if (plat::open_file(f, n.paths.resolve(name), plat::Access::read, plat::Share::deny_none) !=
        plat::IoErr::ok) {
        errlog(n, kErrFile, "\r\nError starting callback verifier!");
        return false;
    }
    CodeSearch search(code);
    std::string block(kReadBlock, '\0');
    for (long got = f.read(block.data(), block.size()); got > 0; got = f.read(block.data(), block.size()))
        search.feed(std::string_view(block.data(), static_cast<size_t>(got)));
    match = search.finish();
    return true;
}

// A caller who rings while the node waits to call back is answered, told and
// dropped again.
void turn_away(Session& n) {
    mdm_send(n, "ATA|");
    wait_ms(n, kAnswerSettleMs);
    out_str(n, "\r\nSystem unavailable, please call back later");
    wait_output(n);
    hangup(n);
}

// The line stays free for the call back: rings are watched for ten seconds.
void keep_line_free(Session& n) {
    plat::Stopwatch sw;
    for (int64_t left = kRingWatchMs; left > 0; left = kRingWatchMs - sw.ms()) {
        check_ring(n);
        if (n.call.ring) {
            n.call.ring = 0;
            turn_away(n);
            continue;
        }
        dumpRbuf(n);  // the modem's RING words and the like
        serial_wait(n, left);
    }
    n.call.ring = 0;
}

// Waits up to a minute for the dialled number's carrier.
bool call_returned(Session& n) {
    plat::Stopwatch sw;
    for (int64_t left = kCarrierWaitMs; left > 0; left = kCarrierWaitMs - sw.ms()) {
        if (test_cd(n)) return true;
        serial_wait(n, std::min(left, kCarrierLookMs));
    }
    return false;
}

// On the returned call: the new password, within the tries allowed.
bool password_proved(Session& n) {
    wait_ms(n, kAnswerSettleMs);
    dumpRbuf(n);
    cls(n);
    out_color_str(n, kColorTitle,
                  "\r\n" + std::string(slot_text(n.cfg.bbs_name)) + " call-back verification.\r\n");
    const std::string_view password = slot_text(n.call.user.password);
    const int tries = std::max(1, int{n.cfg.max_pw_tries});
    for (int i = 0; i < tries; ++i) {
        if (!n.call.connected) return false;
        out_color_str(n, kColorTitle, "\r\nEnter your Password: ");
        char buf[kPasswordMax + 1];
        set_color(n, kColorBright);
        read_password(n, buf, kPasswordMax);
        set_color(n, 7);
        if (!n.call.connected) return false;
        if (same_text(buf, password)) return true;
        out_color_str(n, kColorWarn, "\r\nIncorrect, try again.");
    }
    return false;
}

}  // namespace

int callback_verify(Session& n) {
    const std::optional<PhoneParts> phone = split_phone(slot_text(n.call.user.phone));
    CodeMatch area, exchange;
    if (!search_code_file(n, kAreaCodes, phone ? phone->area : "", area)) return 0;
    if (area.listed && !search_code_file(n, kExchanges, phone->exchange, exchange)) return 0;
    if (!area.listed || !exchange.listed) {
        showa(n, scr_main_screens, "NOCALL");
        wait_ms(n, kScreenShowMs);
        return 0;
    }
    const std::string dial = dial_string(slot_text(n.cfg.dial_cmd), *phone, area.dial_one, exchange.dial_one);
    showa(n, scr_main_screens, "CALLBACK");
    wait_ms(n, kScreenShowMs);

    // The line is dropped as a hang-up drops it, so that the modem is on hook
    // before it dials.
    hangup(n);
    dumpXbuf(n);
    sysop::local_text(n, "\r\nWaiting 15 seconds before initiating call back.");
    keep_line_free(n);
    dumpRbuf(n);
    mdm_send(n, dial);
    if (call_returned(n) && password_proved(n)) {
        out_color_str(n, kColorBright, "\r\nVerification completed.\r\n\n ");
        wait_output(n);
        syslog(n, kEventText, "Call back verification successful.");
        return 1;
    }
    syslog(n, kEventText, "Call back verification unsuccessful.");
    return 0;
}

}  // namespace qv
