// Keys of the local keyboard in their BIOS form, and the decoder that turns
// what the local terminal sends (xterm and VT sequences, UTF-8 text) into them.
// An ordinary key is its CP437 byte; an extended key is its scan code << 8.
// The decoder serves the local terminal only: a caller's bytes never pass here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace qv {

constexpr int scan_key(int scan) { return scan << 8; }
// The scan code of an extended key, 0 for an ordinary one.
constexpr int key_scan(int key) { return key >= 0x100 && (key & 0xFF) == 0 ? key >> 8 : 0; }

inline constexpr int kKeyF1 = scan_key(0x3B);   // F1-F10 are 3Bh-44h
inline constexpr int kKeyF10 = scan_key(0x44);
inline constexpr int kKeyF11 = scan_key(0x85);
inline constexpr int kKeyF12 = scan_key(0x86);
inline constexpr int kKeyHome = scan_key(0x47);
inline constexpr int kKeyUp = scan_key(0x48);
inline constexpr int kKeyPgUp = scan_key(0x49);
inline constexpr int kKeyLeft = scan_key(0x4B);
inline constexpr int kKeyRight = scan_key(0x4D);
inline constexpr int kKeyEnd = scan_key(0x4F);
inline constexpr int kKeyDown = scan_key(0x50);
inline constexpr int kKeyPgDn = scan_key(0x51);
inline constexpr int kKeyIns = scan_key(0x52);
inline constexpr int kKeyDel = scan_key(0x53);
inline constexpr int kKeyShiftTab = scan_key(0x0F);
inline constexpr int kKeyAltBackspace = scan_key(0x0E);
constexpr int key_f(int n) { return n <= 10 ? scan_key(0x3A + n) : scan_key(0x85 + n - 11); }
// Alt with a letter ('A'-'Z', either case) or a digit; 0 for other characters.
int key_alt(int ch);

// Modifiers of a decoded key as the terminal reports them.
enum KeyMod : uint8_t { km_shift = 1, km_alt = 2, km_ctrl = 4 };

// A click of the local terminal's mouse: the button (1 left, 2 right, 4
// middle, as the PC mouse driver numbers them) and the cell, 1-based.
struct LocalClick {
    int button = 0;
    int col = 0;
    int row = 0;
};

class KeyDecoder {
public:
    static constexpr size_t kMaxHeld = 64;  // a sequence longer than this is noise

    // Decodes `n` bytes from the terminal; complete keys are appended to `out`.
    void feed(const uint8_t* data, size_t n, std::deque<int>& out);
    // Bytes are held that may begin a longer sequence (a lone ESC, half of a
    // sequence or of a UTF-8 character).
    bool pending() const { return !held_.empty(); }
    // No more bytes came in time: what is held is taken as typed (a lone ESC
    // is the Esc key, ESC + "O" is Alt-O).
    void timeout(std::deque<int>& out);
    // NumLock as the terminal reported it: 1 on, 0 off, -1 never reported.
    int numlock() const { return numlock_; }
    // The last button released since the last look, when the terminal reports
    // the mouse (xterm SGR reports); as with the PC mouse driver only the last
    // click is kept.
    bool take_click(LocalClick& c);
    // The terminal was asked to report the mouse: ESC [ M leads a report.
    void expect_mouse() { mouse_on_ = true; }

private:
    // Decodes one key from the front of held_; returns the bytes used, 0 when
    // more bytes are needed.
    size_t decode(bool final, std::deque<int>& out);
    size_t decode_escape(bool final, std::deque<int>& out);
    size_t decode_csi(bool final, std::deque<int>& out);
    size_t decode_ss3(bool final, std::deque<int>& out);
    size_t decode_utf8(bool final, std::deque<int>& out);
    void note_locks(int mods);
    void note_mouse(size_t from, size_t to, bool released);
    void note_x10_mouse();

    std::string held_;
    int numlock_ = -1;
    bool locks_reported_ = false;
    LocalClick click_{};
    bool clicked_ = false;
    bool mouse_on_ = false;
    int pressed_ = -1;  // the button of the older report's last press
};

}  // namespace qv
