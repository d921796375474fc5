// The SysOp key handler: every local key passes here.  Ordinary keys go back
// to the input routine that asked; extended keys are looked up in a table and
// performed at once.
#include "node/users/sysop_keys.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "node/comm/console.h"
#include "node/comm/keys.h"
#include "node/comm/modem.h"
#include "node/comm/serial.h"
#include "node/comm/stop.h"
#include "node/comm/terminal.h"
#include "node/comm/log.h"
#include "node/users/session.h"
#include "node/users/chat.h"
#include "node/users/sysop_keys_internal.h"
#include "platform/clock.h"
#include "platform/file.h"

namespace qv {

namespace sysop {

namespace {

// A wait for a local key blocks no longer than this before it looks again.
constexpr int64_t kKeyLookMs = 60000;

}  // namespace

void local_text(Session& n, std::string_view s) {
    for (char c : s) local_putc(n, static_cast<uint8_t>(c));
}

// Nobody can type the key once no terminal shows the node any more (the
// last console detached), and a stop of the node does not wait for it: the
// question is left as not answered.
int wait_local_key(Session& n) {
    for (;;) {
        const int k = local_get_key(n);
        if (k >= 0) return k;
        plat::Waitable* keyboard = console_waitable(n);
        if (!keyboard || !console_watched(n) || stop_requested(n)) return -1;
        console_flush(n);
        serial_wait(n, kKeyLookMs, keyboard);
    }
}

std::string local_line(Session& n, size_t max) {
    std::string line;
    for (;;) {
        const int k = wait_local_key(n);
        if (k < 0 || k == kEnter) return line;
        if (k == kBackspace) {
            if (!line.empty()) {
                line.pop_back();
                local_text(n, "\b \b");
            }
        } else if (k >= ' ' && k <= 0xFF && line.size() < max) {
            line += static_cast<char>(k);
            local_putc(n, k);
        }
    }
}

bool caller_on(Session& n) { return test_cd(n) != 0; }

}  // namespace sysop

namespace {

using namespace sysop;

constexpr int kExtendedBase = 128;  // last_key of an extended key: scan code + 128
constexpr int kStatusRow1 = 1;
constexpr int64_t kExemptShowMs = 1000;

constexpr const char* kHelpLines[] = {
    "Active SysOp Keys:",
    "------------------",
    " F1 : This help screen.",
    " F2 : Local logon or SysOp on next Page.",
    " F3 : Display current user's record.",
    " F4 : Initiate chat with user.",
    " F5 : Toggle video display off/on.",
    "F10 : System Down, exit QVBBS.",
    "Alt-E: Toggle EXEMPT user status.",
    "Alt-I: Increase current user's time.",
    "Alt-D: Decrease current user's time.",
    "ALT-J: Drop to DOS",
    "ALT-H: Hangup on user.",
    "ALT-S: Adjust user's security online.",
    "NumLock: Toggle page bell on / off",
    " ",
    "F5 to exit help and activate display.",
};
static_assert(std::size(kHelpLines) == 17);

int help_key(Session& n) {
    sysop_help(n);
    return kKeyDone;
}

// F2: during a call the SysOp takes the node after it; between calls at once.
int logon_key(Session& n) {
    if (!caller_on(n)) {
        sysop_local_logon(n);
        return kKeyDone;
    }
    n.call.sysop_next = 1;
    local_print(n, 1, kStatusRow1, "SysOp On Next");
    return kKeyDone;
}

// F4: a chat with the caller; nothing while one runs.  The caller's prompt
// comes back after it.
int chat_key(Session& n) {
    if (n.call.in_chat || !caller_on(n)) return 0;
    chat(n, 1);
    return kKeyRedraw;
}

// F5: with the mirror back on, the caller's prompt is drawn again for it.
int video_key(Session& n) {
    toggle_video(n);
    return n.call.local_video ? kKeyRedraw : kKeyDone;
}

// The memory the host could still give the node, as the kernel estimates it.
unsigned long free_memory() {
    std::string info;
    if (!plat::read_whole_file("/proc/meminfo", info, 1 << 16)) return 0;
    const size_t at = info.find("MemAvailable:");
    if (at == std::string::npos) return 0;
    unsigned long kb = 0;
    if (std::sscanf(info.c_str() + at, "MemAvailable: %lu", &kb) != 1) return 0;
    return kb * 1024;
}

int memory_key(Session& n) {
    char text[64];
    std::snprintf(text, sizeof text, "\r\n%lu bytes available for allocation", free_memory());
    local_text(n, text);
    return kKeyDone;
}

int answer_key(Session& n) {
    n.call.ring = 1;
    return kKeyDone;
}

// F10 takes the node out of service, but never from under a caller.
int shutdown_key(Session& n) {
    if (n.call.local_call || caller_on(n)) return 0;
    sysop_shutdown(n);
}

int exempt_key(Session& n) {
    UserRecord& u = n.call.user;
    u.flags ^= uf_exempt;
    local_text(n, (u.flags & uf_exempt) ? "\r\nExempt ON" : "\r\nExempt OFF");
    console_flush(n);
    wait_ms(n, kExemptShowMs);
    return kKeyDone;
}

// The function keys by scan code, and whether each acts while a door runs
// on the caller's line (it neither talks to the caller nor takes the screen
// or the line from the door).
struct KeyAction {
    int scan;
    int (*act)(Session&);
    bool in_door;
};
constexpr KeyAction kKeyActions[] = {
    {0x3B, help_key, false},           // F1
    {0x3C, logon_key, true},           // F2
    {0x3D, show_caller_record, false}, // F3
    {0x3E, chat_key, false},           // F4
    {0x3F, video_key, true},           // F5
    {0x41, memory_key, false},         // F7
    {0x42, answer_key, false},         // F8
    {0x44, shutdown_key, false},       // F10
    {0x12, exempt_key, true},          // Alt-E
    {0x17, add_time, true},            // Alt-I
    {0x20, subtract_time, true},       // Alt-D
    {0x1F, change_security, false},    // Alt-S
    {0x23, force_off, true},           // Alt-H
    {0x24, dos_shell, false},          // Alt-J
};

const KeyAction* key_action(int scan) {
    for (const KeyAction& a : kKeyActions)
        if (a.scan == scan) return &a;
    return nullptr;
}

}  // namespace

int sysop_key(Session& n, int key) {
    const int k = sysop_key_at_prompt(n, key);
    return k == kKeyRedraw ? kKeyDone : k;
}

int sysop_key_at_prompt(Session& n, int key) {
    if (key >= 0 && key <= 0xFF) {
        n.call.last_key = static_cast<uint8_t>(key);
        return key;
    }
    const int scan = key_scan(key);
    if (scan == 0) return 0;
    n.call.last_key = static_cast<uint8_t>(scan + kExtendedBase);
    const KeyAction* a = key_action(scan);
    return a ? a->act(n) : 0;
}

int sysop_door_key(Session& n, int key) {
    if (key >= 0 && key <= 0xFF) return key;
    const KeyAction* a = key_action(key_scan(key));
    if (!a || !a->in_door) return 0;
    return sysop_key(n, key);
}

void sysop_help(Session& n) {
    n.call.local_video = 0;
    local_cls(n);
    local_color(n, kColorWhite, 0);
    int row = 1;
    for (const char* line : kHelpLines) local_print(n, 1, row++, line);
    local_color(n, 7, 0);
}

void sysop_local_logon(Session& n) {
    CallState& c = n.call;
    c.local_video = 1;
    c.local_call = 1;
    c.ring = 1;
    c.connected = 1;
    c.sysop_next = 0;
}

}  // namespace qv
