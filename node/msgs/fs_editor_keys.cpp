// The full-screen editor's keys.  The caller's terminal sends its cursor keys
// as ESC [ and a letter; the SysOp's extended keys come from the local
// keyboard in their BIOS form, and his function keys still do their work.
#include <array>

#include "node/comm/console.h"
#include "node/comm/keys.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/msgs/msg_session.h"
#include "node/msgs/fs_editor.h"
#include "node/users/sysop_keys.h"
#include "platform/clock.h"

namespace qv::fse {

namespace {

// How long the rest of an escape sequence may take to arrive.
constexpr int64_t kSequenceWaitMs = 500;
// Some terminals send Page Down as ESC [ H followed at once by ESC [ 2.
constexpr int64_t kPageDownWaitMs = 100;
constexpr std::string_view kPageDownTail = "\033[2";
constexpr int kMaxSequence = 16;  // parameter bytes of a sequence that is dropped

struct KeyOf {
    int code;  // the final letter of ESC [, or a BIOS scan code
    int key;
};

constexpr std::array<KeyOf, 7> kCallerKeys = {{
    {'A', key_up}, {'B', key_down}, {'C', key_right}, {'D', key_left},
    {'K', key_end}, {'M', key_page_up}, {'H', key_home},
}};

constexpr std::array<KeyOf, 9> kLocalKeys = {{
    {key_scan(kKeyUp), key_up},       {key_scan(kKeyDown), key_down},
    {key_scan(kKeyLeft), key_left},   {key_scan(kKeyRight), key_right},
    {key_scan(kKeyHome), key_home},   {key_scan(kKeyEnd), key_end},
    {key_scan(kKeyPgUp), key_page_up}, {key_scan(kKeyPgDn), key_page_down},
    {key_scan(kKeyDel), key_del},
}};

template <size_t N>
int lookup(const std::array<KeyOf, N>& table, int code) {
    for (const KeyOf& k : table)
        if (k.code == code) return k.key;
    return -1;
}

// The next byte from the caller within `ms`; -1 when none came.
int next_byte(MsgSession& n, int64_t ms) {
    plat::Clock& clk = plat::clock();
    const int64_t end = clk.now_ms() + ms;
    for (;;) {
        if (rx_count(n) == 0) serial_poll_input(n);
        const int c = read_char(n);
        if (c >= 0) return c;
        const int64_t left = end - clk.now_ms();
        if (left <= 0 || !n.call.connected || n.port.device == nullptr) return -1;
        serial_wait(n, left);
    }
}

// Whether ESC [ 2 follows within the Page Down window.
bool page_down_follows(MsgSession& n) {
    plat::Clock& clk = plat::clock();
    const int64_t end = clk.now_ms() + kPageDownWaitMs;
    for (;;) {
        serial_poll_input(n);
        uint8_t b[3];
        const int k = ring_peek(n.port.rx, b, 3);
        for (int i = 0; i < k; ++i)
            if (b[i] != static_cast<uint8_t>(kPageDownTail[static_cast<size_t>(i)])) return false;
        if (k == 3) return true;
        const int64_t left = end - clk.now_ms();
        if (left <= 0 || n.port.device == nullptr) return false;
        serial_wait(n, left);
    }
}

// A sequence with parameters (ESC [ 2 ~ and the like) names no key of the
// editor: it is read to its final byte and dropped, so that none of its
// characters is typed into the text.
void drop_sequence(MsgSession& n) {
    for (int i = 0; i < kMaxSequence; ++i) {
        const int c = next_byte(n, kSequenceWaitMs);
        if (c < 0x30 || c > 0x3F) return;
    }
}

// What follows an ESC from the caller; -1 when it is no key.
int escape_key(MsgSession& n) {
    if (next_byte(n, kSequenceWaitMs) != '[') return -1;
    const int c = next_byte(n, kSequenceWaitMs);
    if (c >= 0x30 && c <= 0x3F) {
        drop_sequence(n);
        return -1;
    }
    const int key = lookup(kCallerKeys, c);
    if (key == key_home && page_down_follows(n)) {
        dumpRbuf(n);
        return key_page_down;
    }
    return key;
}

// A key of the SysOp's; -1 when it is none for the editor.
int local_key(MsgSession& n) {
    const int k = local_get_key(n);
    if (k < 0 || k == kEsc) return -1;
    const int mapped = lookup(kLocalKeys, key_scan(k));
    if (mapped >= 0) return mapped;
    const int r = sysop_key(n, k);  // function keys are performed
    return r > 0 && r <= 0xFF ? r : -1;
}

}  // namespace

int read_key(Editor& e) {
    MsgSession& n = e.n;
    for (;;) {
        wait_input(n);
        if (!n.call.connected) return kKeyLost;
        n.term.mouse_clicked = 0;  // the SysOp's mouse means nothing here
        const int c = read_char(n);
        if (c == kEsc) {
            const int k = escape_key(n);
            if (k >= 0) return k;
            continue;
        }
        if (c >= 0) return c;
        if (!local_key_waiting(n)) continue;
        const int k = local_key(n);
        if (!n.call.connected) return kKeyLost;
        if (k >= 0) return k;
    }
}

}  // namespace qv::fse
