// The full-screen editor's keys.  The caller's cursor and editing keys come
// through the key decoder of his line (every form of today's terminals and
// the DOS terminals' ESC [ letter); the SysOp's extended keys come from the
// local keyboard in the same BIOS form, and his function keys still do their
// work.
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

// Some terminals send Page Down as ESC [ H followed at once by ESC [ 2.
constexpr int64_t kPageDownWaitMs = 100;
constexpr std::string_view kPageDownTail = "\033[2";

struct KeyOf {
    int scan;  // the BIOS scan code of the extended key
    int key;
};

// The extended keys of the editor, from the caller's terminal (through the
// key decoder) and from the local keyboard alike.
constexpr std::array<KeyOf, 9> kExtendedKeys = {{
    {key_scan(kKeyUp), key_up},       {key_scan(kKeyDown), key_down},
    {key_scan(kKeyLeft), key_left},   {key_scan(kKeyRight), key_right},
    {key_scan(kKeyHome), key_home},   {key_scan(kKeyEnd), key_end},
    {key_scan(kKeyPgUp), key_page_up}, {key_scan(kKeyPgDn), key_page_down},
    {key_scan(kKeyDel), key_del},
}};

int extended_key(int k) {
    const int scan = key_scan(k);
    for (const KeyOf& e : kExtendedKeys)
        if (scan != 0 && e.scan == scan) return e.key;
    return -1;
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

// A key of the caller's; -1 when it is none for the editor (a sequence that
// names no key of the editor types nothing, nor does a mouse click).
int caller_editor_key(MsgSession& n, int c) {
    if (c == kKeyMouse) return -1;
    if (c <= 0xFF) return c;
    const int key = extended_key(c);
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
    const int mapped = extended_key(k);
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
        if (const int c = caller_key(n); c >= 0) {
            const int k = caller_editor_key(n, c);
            if (k >= 0) return k;
            continue;
        }
        if (!local_key_waiting(n)) continue;
        const int k = local_key(n);
        if (!n.call.connected) return kKeyLost;
        if (k >= 0) return k;
    }
}

}  // namespace qv::fse
