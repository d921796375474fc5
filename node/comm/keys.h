// Keys of the local keyboard in their BIOS form, and the decoder that turns
// what a terminal sends (xterm and VT sequences, UTF-8 text) into them.  An
// ordinary key is its CP437 byte; an extended key is its scan code << 8.
// The local terminal's decoder feeds the SysOp's keys; the caller's line has
// a decoder of its own with the line's profile (node/comm/caller_keys.h),
// whose keys are only ever the caller's typing, never local keys.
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

    // Whose terminal it reads.  The local one sends UTF-8 text, and ESC with
    // a letter is Alt with it.  The caller's line carries CP437 bytes (the
    // modem program translates a UTF-8 caller's text), ends lines with CR,
    // LF, CR LF, CR NUL or LF CR (each counts as one CR), knows no Alt keys
    // (ESC and a character are dropped together), also has the cursor keys of
    // the DOS terminals (ESC [ K End, ESC [ M Page Up), and a sequence broken
    // off is dropped whole rather than typed.
    enum class Source : uint8_t { local, line };
    explicit KeyDecoder(Source source = Source::local) : source_(source) {}

    // Decodes `n` bytes from the terminal; complete keys are appended to `out`.
    void feed(const uint8_t* data, size_t n, std::deque<int>& out);
    // Bytes are held that may begin a longer sequence (a lone ESC, half of a
    // sequence or of a UTF-8 character).
    bool pending() const { return !held_.empty(); }
    // No more bytes came in time: what is held is taken as typed (a lone ESC
    // is the Esc key, ESC + "O" is Alt-O).
    void timeout(std::deque<int>& out);
    // Drops the held bytes (what the line received was thrown away); the end
    // of the last line is still known, so that its LF or NUL still counts
    // with it.
    void drop_held() { held_.clear(); }
    // NumLock as the terminal reported it: 1 on, 0 off, -1 never reported.
    int numlock() const { return numlock_; }
    // The last button released since the last look, when the terminal reports
    // the mouse (xterm SGR reports); as with the PC mouse driver only the last
    // click is kept.
    bool take_click(LocalClick& c);
    // The terminal was asked to report the mouse (or no longer is): ESC [ M
    // leads a report.
    void expect_mouse(bool on = true) { mouse_on_ = on; }

private:
    // Decodes one key from the front of held_; returns the bytes used, 0 when
    // more bytes are needed.
    size_t decode(bool final, std::deque<int>& out);
    size_t decode_escape(bool final, std::deque<int>& out);
    size_t decode_csi(bool final, std::deque<int>& out);
    size_t decode_ss3(bool final, std::deque<int>& out);
    size_t decode_utf8(bool final, std::deque<int>& out);
    size_t decode_line_byte(uint8_t b, std::deque<int>& out);
    bool line() const { return source_ == Source::line; }
    void note_locks(int mods);
    void note_mouse(size_t from, size_t to, bool released);
    void note_x10_mouse();

    Source source_;
    std::string held_;
    uint8_t line_end_ = 0;  // the line: the CR or LF that just ended a line
    int numlock_ = -1;
    bool locks_reported_ = false;
    LocalClick click_{};
    bool clicked_ = false;
    bool mouse_on_ = false;
    int pressed_ = -1;  // the button of the older report's last press
};

}  // namespace qv
