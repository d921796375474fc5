#include "node/comm/keys.h"

#include <cstring>
#include <iterator>

#include "formats/cp437.h"

namespace qv {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kDel = 0x7F;
constexpr uint8_t kCr = 13, kLf = 10;
constexpr int kMaxParams = 8;
constexpr int kLockCaps = 64, kLockNum = 128;  // lock bits of a reported modifier
// Bits of the button field of an SGR mouse report.
constexpr int kMouseModBits = 4 | 8 | 16;  // Shift, Alt, Ctrl held; motion and the wheel add 32 and 64
// The PC driver's numbers of the terminal's buttons 0 (left), 1 (middle), 2 (right).
constexpr int kMouseButtons[3] = {1, 4, 2};
constexpr size_t kX10ReportLen = 6;  // ESC [ M b x y
constexpr int kX10Offset = 32;
constexpr int kX10Release = 3;

// Scan codes of Alt with the letters A-Z and with the digits 0-9.
constexpr uint8_t kAltLetter[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                    0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                    0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
constexpr uint8_t kAltDigit[10] = {0x81, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80};

// An extended key and its scan codes alone and with Shift, Ctrl or Alt.
enum Ext { ext_f1, ext_f11 = ext_f1 + 10, ext_f12, ext_home, ext_up, ext_pgup, ext_left,
           ext_right, ext_end, ext_down, ext_pgdn, ext_ins, ext_del, ext_count };
struct ExtScan {
    uint8_t plain, shift, ctrl, alt;
};
constexpr ExtScan kExt[ext_count] = {
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
    {0x47, 0x47, 0x77, 0x97}, {0x48, 0x48, 0x8D, 0x98}, {0x49, 0x49, 0x84, 0x99},
    {0x4B, 0x4B, 0x73, 0x9B}, {0x4D, 0x4D, 0x74, 0x9D}, {0x4F, 0x4F, 0x75, 0x9F},
    {0x50, 0x50, 0x91, 0xA0}, {0x51, 0x51, 0x76, 0xA1}, {0x52, 0x52, 0x92, 0xA2},
    {0x53, 0x53, 0x93, 0xA3},
};
static_assert(std::size(kExt) == ext_count);

int ext_key(int ext, int mods) {
    const ExtScan& s = kExt[ext];
    if (mods & km_alt) return scan_key(s.alt);
    if (mods & km_ctrl) return scan_key(s.ctrl);
    if (mods & km_shift) return scan_key(s.shift);
    return scan_key(s.plain);
}

// CSI n ~ of the VT220 and rxvt keypads.
struct TildeKey {
    int n;
    int ext;
};
constexpr TildeKey kTilde[] = {
    {1, ext_home}, {2, ext_ins}, {3, ext_del}, {4, ext_end}, {5, ext_pgup}, {6, ext_pgdn},
    {7, ext_home}, {8, ext_end}, {11, ext_f1}, {12, ext_f1 + 1}, {13, ext_f1 + 2},
    {14, ext_f1 + 3}, {15, ext_f1 + 4}, {17, ext_f1 + 5}, {18, ext_f1 + 6}, {19, ext_f1 + 7},
    {20, ext_f1 + 8}, {21, ext_f1 + 9}, {23, ext_f11}, {24, ext_f12},
};

// Final letters shared by CSI and SS3 for the cursor keys and F1-F4.
int letter_ext(uint8_t f) {
    switch (f) {
    case 'A': return ext_up;
    case 'B': return ext_down;
    case 'C': return ext_right;
    case 'D': return ext_left;
    case 'H': return ext_home;
    case 'F': return ext_end;
    case 'P': return ext_f1;
    case 'Q': return ext_f1 + 1;
    case 'R': return ext_f1 + 2;
    case 'S': return ext_f1 + 3;
    default: return -1;
    }
}

// Keypad keys of the kitty keyboard protocol (private-use code points).
constexpr char32_t kKpFirst = 57399, kKpLast = 57426;
constexpr char kKpText[] = "0123456789./*-+\r=,";
constexpr int kKpExt[] = {ext_left, ext_right, ext_up, ext_down, ext_pgup, ext_pgdn,
                          ext_home, ext_end, ext_ins, ext_del};
static_assert(std::size(kKpText) - 1 + std::size(kKpExt) == kKpLast - kKpFirst + 1);

// A key given by its character and modifiers (kitty "CSI code;mods u", xterm
// "CSI 27;mods;code ~"); -1 when it means nothing here.
int text_key(char32_t code, int mods) {
    bool alt = mods & km_alt, ctrl = mods & km_ctrl, shift = mods & km_shift;
    if (code >= kKpFirst && code <= kKpLast) {
        size_t i = code - kKpFirst;
        if (i < std::size(kKpText) - 1) return kKpText[i];
        return ext_key(kKpExt[i - (std::size(kKpText) - 1)], mods);
    }
    switch (code) {
    case 27: return 27;
    case 13: return ctrl ? 10 : 13;
    case 9: return shift ? kKeyShiftTab : 9;
    case 8:
    case kDel: return alt ? kKeyAltBackspace : ctrl ? kDel : 8;
    }
    if (alt) {
        int k = key_alt(static_cast<int>(code));
        if (k) return k;
    }
    if (ctrl) {
        if (code >= 'a' && code <= 'z') return static_cast<int>(code - 'a' + 1);
        if (code >= '@' && code <= '_') return static_cast<int>(code - '@');
    }
    if (shift && code >= 'a' && code <= 'z') return static_cast<int>(code - 'a' + 'A');
    return cp437::from_unicode(code);
}

bool is_param(uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool is_intermediate(uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool is_final(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// The numbers of "1;5" or "97;3:1" (sub-fields after ":" are skipped); an
// absent number is 0.
int parse_numbers(const std::string& s, size_t from, size_t to, int* out) {
    int count = 0, value = 0;
    bool sub = false;
    for (size_t i = from; i < to; ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            if (!sub && value < 1000000) value = value * 10 + (c - '0');
        } else if (c == ':') {
            sub = true;
        } else if (c == ';') {
            if (count < kMaxParams) out[count++] = value;
            value = 0;
            sub = false;
        }
    }
    if (count < kMaxParams) out[count++] = value;
    return count;
}

void push(std::deque<int>& out, int key) {
    if (key >= 0) out.push_back(key);
}

}  // namespace

int key_alt(int ch) {
    if (ch >= 'a' && ch <= 'z') return scan_key(kAltLetter[ch - 'a']);
    if (ch >= 'A' && ch <= 'Z') return scan_key(kAltLetter[ch - 'A']);
    if (ch >= '0' && ch <= '9') return scan_key(kAltDigit[ch - '0']);
    return 0;
}

void KeyDecoder::feed(const uint8_t* data, size_t n, std::deque<int>& out) {
    held_.append(reinterpret_cast<const char*>(data), n);
    while (!held_.empty()) {
        size_t used = decode(false, out);
        if (used == 0) break;
        held_.erase(0, used);
    }
    if (held_.size() > kMaxHeld) held_.clear();
}

void KeyDecoder::timeout(std::deque<int>& out) {
    while (!held_.empty()) held_.erase(0, decode(true, out));
}

size_t KeyDecoder::decode(bool final, std::deque<int>& out) {
    uint8_t b = static_cast<uint8_t>(held_[0]);
    if (line() && b != kEsc) return decode_line_byte(b, out);
    line_end_ = 0;
    if (b == kEsc) return decode_escape(final, out);
    if (b < 0x80) {
        push(out, b == kDel ? 8 : b);  // the Backspace key sends DEL
        return 1;
    }
    return decode_utf8(final, out);
}

// A byte of the caller's line other than ESC: CP437 text as it is; the end
// of a line in any of its forms is one CR; DEL, which today's Backspace key
// sends, is Backspace.
size_t KeyDecoder::decode_line_byte(uint8_t b, std::deque<int>& out) {
    const uint8_t ended = line_end_;
    line_end_ = 0;
    if (ended == kCr && (b == kLf || b == 0)) return 1;  // CR LF, CR NUL
    if (ended == kLf && b == kCr) return 1;               // LF CR
    if (b == kCr || b == kLf) {
        line_end_ = b;
        push(out, kCr);
        return 1;
    }
    push(out, b == kDel ? 8 : b);
    return 1;
}

// ESC alone is the Esc key, ESC + a letter or digit is Alt with it.
size_t KeyDecoder::decode_escape(bool final, std::deque<int>& out) {
    if (held_.size() < 2) {
        if (!final) return 0;
        push(out, 27);
        return 1;
    }
    uint8_t b1 = static_cast<uint8_t>(held_[1]);
    if (b1 == '[') return decode_csi(final, out);
    if (b1 == 'O') return decode_ss3(final, out);
    if (line()) {
        // The caller has no Alt keys: ESC and a character are dropped
        // together (a terminal's Alt-letter types nothing); before a control
        // character, or another ESC, only the ESC goes.
        return b1 < 0x20 ? 1 : 2;
    }
    if (b1 == kDel || b1 == 8) {
        push(out, kKeyAltBackspace);
        return 2;
    }
    if (int alt = key_alt(b1)) {
        push(out, alt);
        return 2;
    }
    push(out, 27);  // Esc, then the next byte on its own
    return 1;
}

size_t KeyDecoder::decode_csi(bool final, std::deque<int>& out) {
    // The older mouse report of terminals without SGR reports (the Linux
    // console): ESC [ M and three bytes, 32 + button, column and row.
    if (mouse_on_ && held_.size() >= 3 && held_[2] == 'M') {
        if (held_.size() < kX10ReportLen) return final ? held_.size() : 0;
        note_x10_mouse();
        return kX10ReportLen;
    }
    // The Linux console's F1-F5: ESC [ [ A ... E.
    if (held_.size() >= 3 && held_[2] == '[') {
        if (held_.size() < 4) {
            if (!final) return 0;
            if (line()) return held_.size();
            push(out, 27);
            return 1;
        }
        uint8_t f = static_cast<uint8_t>(held_[3]);
        if (f >= 'A' && f <= 'E') push(out, ext_key(ext_f1 + (f - 'A'), 0));
        return 4;
    }
    size_t i = 2;
    while (i < held_.size() &&
           (is_param(static_cast<uint8_t>(held_[i])) || is_intermediate(static_cast<uint8_t>(held_[i]))))
        ++i;
    if (i == held_.size()) {
        if (!final) return 0;
        if (line()) return held_.size();  // broken off: dropped whole
        push(out, 27);
        return 1;
    }
    uint8_t f = static_cast<uint8_t>(held_[i]);
    if (!is_final(f)) return i;  // broken off: drop what came so far
    size_t used = i + 1;
    if (held_[2] == '<' && (f == 'M' || f == 'm')) {  // a mouse report: ESC [ < b ; x ; y M
        note_mouse(3, i, f == 'm');
        return used;
    }
    if (held_.size() > 2 && std::strchr("<=>?", held_[2])) return used;  // reports, not keys

    int p[kMaxParams];
    int count = parse_numbers(held_, 2, i, p);
    int mods = 0;
    if (count > 1 && p[1] >= 1) {
        note_locks(p[1] - 1);
        mods = (p[1] - 1) & (km_shift | km_alt | km_ctrl);
    }
    if (int ext = letter_ext(f); ext >= 0) {
        push(out, ext_key(ext, mods));
    } else if (line() && (f == 'K' || f == 'M') && count == 1 && i == 2) {
        push(out, ext_key(f == 'K' ? ext_end : ext_pgup, 0));  // the DOS terminals' End and Page Up
    } else if (f == 'Z') {
        push(out, kKeyShiftTab);
    } else if (f == 'u') {
        push(out, text_key(static_cast<char32_t>(p[0]), mods));
    } else if (f == '~') {
        if (p[0] == 27 && count > 2) {
            push(out, text_key(static_cast<char32_t>(p[2]), mods));
        } else {
            for (const TildeKey& t : kTilde)
                if (t.n == p[0]) push(out, ext_key(t.ext, mods));
        }
    }
    return used;
}

// ESC O x: F1-F4, the cursor keys and the keypad in application mode.
size_t KeyDecoder::decode_ss3(bool final, std::deque<int>& out) {
    size_t i = 2;
    while (i < held_.size() && is_param(static_cast<uint8_t>(held_[i]))) ++i;
    if (i == held_.size()) {
        if (!final) return 0;
        if (line()) return held_.size();  // broken off: dropped whole
        push(out, key_alt('O'));
        return 2;
    }
    uint8_t f = static_cast<uint8_t>(held_[i]);
    int p[kMaxParams];
    int count = parse_numbers(held_, 2, i, p);
    int mods = p[count - 1] >= 1 ? (p[count - 1] - 1) & (km_shift | km_alt | km_ctrl) : 0;
    if (int ext = letter_ext(f); ext >= 0) {
        push(out, ext_key(ext, mods));
    } else if (f == 'M') {
        push(out, 13);
    } else if (f >= 'j' && f <= 'y') {
        push(out, "*+,-./0123456789"[f - 'j']);
    } else if (f == 'X') {
        push(out, '=');
    }
    return i + 1;
}

size_t KeyDecoder::decode_utf8(bool final, std::deque<int>& out) {
    uint8_t b = static_cast<uint8_t>(held_[0]);
    size_t len = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (len == 0) return 1;  // not UTF-8: dropped
    if (held_.size() < len) return final ? 1 : 0;
    char32_t u = b & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        uint8_t c = static_cast<uint8_t>(held_[k]);
        if ((c & 0xC0) != 0x80) return 1;
        u = (u << 6) | (c & 0x3F);
    }
    push(out, cp437::from_unicode(u));
    return len;
}

// A button let go is a click (the driver's press and release); presses,
// motion and the wheel are not.
void KeyDecoder::note_mouse(size_t from, size_t to, bool released) {
    int p[kMaxParams];
    if (!released || parse_numbers(held_, from, to, p) < 3) return;
    const int b = p[0] & ~kMouseModBits;
    if (b > 2 || p[1] < 1 || p[2] < 1) return;
    click_ = LocalClick{kMouseButtons[b], p[1], p[2]};
    clicked_ = true;
}

// The older report says only that a button was let go: it is the one last
// pressed.
void KeyDecoder::note_x10_mouse() {
    const int b = (static_cast<uint8_t>(held_[3]) - kX10Offset) & ~kMouseModBits;
    const int col = static_cast<uint8_t>(held_[4]) - kX10Offset;
    const int row = static_cast<uint8_t>(held_[5]) - kX10Offset;
    if (b >= 0 && b <= 2) {
        pressed_ = b;
        return;
    }
    if (b != kX10Release || pressed_ < 0 || col < 1 || row < 1) return;
    click_ = LocalClick{kMouseButtons[pressed_], col, row};
    clicked_ = true;
    pressed_ = -1;
}

bool KeyDecoder::take_click(LocalClick& c) {
    if (!clicked_) return false;
    c = click_;
    clicked_ = false;
    return true;
}

// A terminal that ever reports a lock bit reports both states; one that never
// does leaves NumLock unknown.
void KeyDecoder::note_locks(int mods) {
    if (mods & (kLockCaps | kLockNum)) locks_reported_ = true;
    if (locks_reported_) numlock_ = (mods & kLockNum) ? 1 : 0;
}

}  // namespace qv
