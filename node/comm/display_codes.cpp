// The control codes of display files, as tables from letter to the text shown.
#include "node/comm/display_codes.h"

#include <array>
#include <cstdio>
#include <string>

#include "node/comm/terminal.h"
#include "node/comm/comm.h"
#include "platform/clock.h"

namespace qv {

namespace {

// Expands the two-byte codes in display files into live data or a changed setting. The display
// loops call display_control at a code byte; it reads the letter behind it and hands it to the
// user or the system lookup. Text codes sit in tables of getters that read the Terminal at the
// moment the code is met, and show_text_code prints and pads the result. The system lookup falls
// back to a table of switches, whose changes to the Terminal affect how the rest of the screen is
// paged and stopped.
constexpr int kNumWidth = 5;  // numbers are padded like out_num

// A code that shows a text, padded with spaces to `width` (0: as it is).
struct TextCode {
    char letter;
    // A plain function pointer, so the lambdas in the tables must capture nothing; the const
    // Terminal keeps a getter from changing state while it builds its text.
    std::string (*text)(const Terminal&);
    int width;
};

// A code that changes a switch and shows nothing.
struct SwitchCode {
    char letter;
    void (*apply)(Terminal&);
};

// Takes an unsigned value, so a negative one would show as a huge number; secs_this_call clamps at
// 0 for that reason.
std::string dec(unsigned long v) { return std::to_string(v); }

// Makes an owned copy, as the getters return std::string and a string_view does not convert to it
// implicitly.
std::string slot(std::string_view s) { return std::string(s); }

const UserRecord& user(const Terminal& n) { return n.call.user; }

std::string flag_label(const Terminal& n, uint16_t bit) { return on_off(user(n).flags & bit); }

// MM-DD-YY of a clock value, local time.
std::string date_text(time32 t) {
    std::tm tm = plat::local_tm(t);
    char text[16];
    // tm_mon counts from 0 and tm_year from 1900, so 5 March 2024 (2, 5, 124) becomes "03-05-24".
    std::snprintf(text, sizeof text, "%.2d-%.2d-%.2d", (tm.tm_mon + 1) % 100, tm.tm_mday % 100,
                  tm.tm_year % 100);
    return text;
}

// The caller's user number: the record number in USERINFO.DAT + 1 (0 before logon).
unsigned user_number(const Terminal& n) {
    // A negative offset means no record; offset 0 is the first record and gives number 1.
    if (n.call.user_offset < 0) return 0;
    return static_cast<unsigned>(n.call.user_offset / static_cast<int32_t>(sizeof(UserRecord))) + 1;
}

// Seconds since the call's timing started (0 before it started).
long secs_this_call(const Terminal& n) {
    // Without this test a start of 0 would make the whole clock value count as call time.
    if (n.call.time.logon_time == 0) return 0;
    long secs = static_cast<long>(plat::clock().now()) - n.call.time.logon_time;
    // A clock set back during the call gives 0, not a negative time.
    return secs < 0 ? 0 : secs;
}

// Adds the running call to the stored seconds, whereas Ctrl-F U shows the stored figure alone.
long secs_today(const Terminal& n) { return secs_this_call(n) + user(n).time_today_secs; }

// Ctrl-F: the caller's data.
const TextCode kUserCodes[] = {
    {'A', [](const Terminal& n) { return slot(slot_text(user(n).name)); }, 36},
    {'B', [](const Terminal& n) { return slot(slot_text(user(n).city_state)); }, 36},
    {'C', [](const Terminal& n) { return std::string(slot_text(user(n).password).size(), '*'); }, 16},
    {'D', [](const Terminal& n) { return slot(slot_text(user(n).protocol_name)); }, 40},
    {'E', [](const Terminal& n) { return slot(slot_text(user(n).phone)); }, 13},
    {'F', [](const Terminal& n) { return date_text(user(n).last_call_time); }, 0},
    {'G', [](const Terminal& n) { return dec(user_number(n)); }, kNumWidth},
    {'I', [](const Terminal& n) { return flag_label(n, uf_bit11); }, 0},
    {'J', [](const Terminal& n) { return std::string(editor_label(user(n))); }, 0},
    {'K', [](const Terminal& n) { return flag_label(n, uf_hotkeys); }, 0},
    {'M', [](const Terminal& n) { return dec(user(n).posts); }, kNumWidth},
    {'N', [](const Terminal& n) { return dec(user(n).down_k_today); }, kNumWidth},
    {'O', [](const Terminal& n) { return dec(user(n).security_level); }, kNumWidth},
    {'P', [](const Terminal& n) { return dec(user(n).calls); }, kNumWidth},
    {'Q', [](const Terminal& n) { return dec(user(n).uploads); }, kNumWidth},
    {'R', [](const Terminal& n) { return dec(user(n).up_k); }, kNumWidth},
    {'S', [](const Terminal& n) { return dec(user(n).downloads); }, kNumWidth},
    {'T', [](const Terminal& n) { return dec(user(n).down_k); }, kNumWidth},
    {'U', [](const Terminal& n) { return dec(user(n).time_today_secs); }, kNumWidth},
    {'V', [](const Terminal& n) { return dec(static_cast<uint16_t>(user(n).screen_lines)); }, kNumWidth},
    {'W', [](const Terminal& n) { return slot(first_name(user(n))); }, 0},
    {'X', [](const Terminal& n) { return std::string(graphics_label(user(n))); }, 0},
    {'Y', [](const Terminal& n) { return flag_label(n, uf_more); }, 0},
    {'Z', [](const Terminal& n) { return flag_label(n, uf_mouse); }, 0},
};
// Adding or removing a row must change this count too. It does not notice a letter used twice; the
// first row would win.
static_assert(std::size(kUserCodes) == 24);

// Ctrl-K: the system's data.
const TextCode kSystemCodes[] = {
    {'A', [](const Terminal& n) {
         if (n.call.on_main_board) return std::string();
         // The trailing space separates the title from whatever follows the code in the file; on
         // the main board nothing is shown, not even the space.
         return n.term.cur_board_title + " " + slot(slot_text(n.cfg.subboard_term)) + " ";
     }, 0},
    {'B', [](const Terminal& n) { return slot(slot_text(n.cfg.last_caller)); }, 36},
    {'C', [](const Terminal& n) { return slot(slot_text(n.board().page_hours)); }, 0},
    {'E', [](const Terminal& n) { return n.term.cur_file_area_name; }, 0},
    {'F', [](const Terminal& n) { return n.term.cur_msg_area_name; }, 0},
    {'G', [](const Terminal& n) { return dec(n.cfg.total_calls); }, 0},
    {'H', [](const Terminal& n) { return dec(n.cfg.total_users); }, 0},
    {'K', [](const Terminal& n) { return dec(secs_this_call(n) / 60); }, 0},
    {'L', [](const Terminal& n) { return dec(secs_this_call(n)); }, 0},
    {'M', [](const Terminal& n) { return dec(secs_today(n) / 60); }, 0},
    {'N', [](const Terminal& n) { return dec(secs_today(n)); }, 0},
    {'O', [](const Terminal& n) { return slot(slot_text(n.call.time.time_left_str)); }, kNumWidth},
    {'Q', [](const Terminal& n) {
         const uint16_t secs = n.call.time.level_secs;
         // Zero shows as nothing instead of "0"; other values drop the odd seconds, so 3599 shows
         // 59.
         return secs == 0 ? std::string() : dec(secs / 60u);
     }, 0},
    {'R', [](const Terminal& n) { return std::to_string(n.call.baud); }, 0},
    {'T', [](const Terminal& n) { return dec(n.call.time.level_k); }, 0},
};
static_assert(std::size(kSystemCodes) == 15);

// W and X decide whether display_key obeys S; A still ends the display. Y and Z alter the flag
// that page_break tests at each full page, so they count from the next page end.
const SwitchCode kSystemSwitches[] = {
    {'W', [](Terminal& n) { n.term.stop_locked = 0; }},
    {'X', [](Terminal& n) { n.term.stop_locked = 1; }},
    {'Y', [](Terminal& n) { n.call.user.flags |= uf_more; }},
    {'Z', [](Terminal& n) { n.call.user.flags &= static_cast<uint16_t>(~uf_more); }},
};

template <size_t N>
bool show_text_code(Terminal& n, const TextCode (&table)[N], char letter) {
    for (const TextCode& code : table) {
        // Letters match exactly, so a lower-case letter finds no row.
        if (code.letter != letter) continue;
        std::string text = code.text(n);
        out_str(n, text);
        pad(n, static_cast<int>(text.size()), code.width);
        // True means the letter was found, even when its text was empty.
        return true;
    }
    return false;
}

}  // namespace

void show_user_code(Terminal& n, char letter) { show_text_code(n, kUserCodes, letter); }

void show_system_code(Terminal& n, char letter) {
    // The text table goes first, so a letter added to both tables would never reach its switch.
    if (show_text_code(n, kSystemCodes, letter)) return;
    for (const SwitchCode& code : kSystemSwitches) {
        if (code.letter == letter) code.apply(n);
    }
}

// Callers add the result less one to their index, because their loop steps once more: a code at 10
// returns 2, the index becomes 11, and the loop goes on at 12.
size_t display_control(Terminal& n, std::string_view text, size_t i) {
    if (i + 1 >= text.size()) return 1;  // the file ends before the letter
    const char letter = text[i + 1];
    // Any byte other than 6 is taken as a system code, so the caller must have checked for 6 or 11
    // first.
    if (static_cast<unsigned char>(text[i]) == kCodeUser)
        show_user_code(n, letter);
    else
        show_system_code(n, letter);
    // An unknown letter is consumed as well, so it does not appear on the screen.
    return 2;
}

}  // namespace qv
