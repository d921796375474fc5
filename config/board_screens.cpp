// The board's own settings: Misc. Board Parameters, Board Paths and Colors.
// They edit the board block in memory (SYSTEM.CFG's for the Main board, the
// sub-board's SUBSYS.CFG otherwise); the board menu writes it.
#include <iterator>
#include <span>

#include "config/board.h"
#include "config/convert.h"
#include "config/form.h"
#include "config/record_list.h"

namespace qv {

namespace {

constexpr int kBoardCol = 17;

// Draws the frame with the board in the title bar.
void draw_board_screen(BoardEdit& b, int frame) {
    draw_screen(b.q.f, frame);
    // For a sub-board the title comes from b.cfg, so its SUBSYS.CFG has to be loaded by now;
    // board_menu sees to that before it opens a screen. Without a title the number shows, current
    // 2 as "3".
    put_bar_text(b.q.f, kBoardCol, 1, b.title(16));
}

// Edits the fields until ESC; the screens here use no command keys.
void edit_until_esc(FormConsole& f, std::span<const FormField> fields, FormTexts& texts) {
    // The board menu holds command_keys at 1 while it reads the sub-board list keys, so its value
    // has to come back after the form.
    const uint8_t keys_before = f.command_keys;
    f.command_keys = 0;
    (void)edit_form(f, fields, texts);
    f.command_keys = keys_before;
}

// --- Misc. Board Parameters ---

enum MiscField { mf_title, mf_security, mf_password, mf_sysop, mf_page_hours, mf_download_hours,
                 // These values index the FormTexts and must follow the order of kMiscLabels and
                 // kMiscForm. kMiscFields comes out as 10, the length of a full set of texts.
                 mf_door_hours, mf_bell, mf_pages, mf_lines, kMiscFields };
// The Main board has no title, level or password of its own.
constexpr int kFirstMainField = mf_sysop;

constexpr FormLabel kMiscLabels[] = {
    {1, 3, "Subboard Title.........:"},  {1, 4, "Minimum security level.:"},
    {1, 5, "Subboard Password......:"},  {1, 6, "SysOp's Name...........:"},
    {1, 7, "Paging Hours...........:"},  {1, 8, "Download Hours.........:"},
    {1, 9, "Door Hours.............:"},  {1, 10, "SysOp Page bell length.:"},
    {1, 11, "Maximum SysOp pages....:"}, {1, 12, "Maximum message lines..:"},
};

// The labels are 24 characters wide from column 1, so column 26 leaves one blank before the value.
constexpr int kMiscCol = 26;
// The hours fields are 11 wide, exactly the length of "00:00-23:59". The line limit takes 0 to 999
// although its field is 5 wide.
constexpr FormField kMiscForm[] = {
    {kMiscCol, 3, 50, false, "Name of this subboard as you want it displayed."},
    {kMiscCol, 4, 5, false, "Minimum security level required to access this subboard.", kSecurity},
    {kMiscCol, 5, 15, false, "Subboard access password. Leave blank if you don't want password protection."},
    {kMiscCol, 6, 35, false, "Name of this boards' SysOp"},
    {kMiscCol, 7, 11, false, "Hours that SysOp may be paged. Enter time in format XX:XX-XX:XX (0-23:59)",
     kHours},
    {kMiscCol, 8, 11, false, "Hours that downloads are allowed. Enter time in format XX:XX-XX:XX (0-23:59)",
     kHours},
    {kMiscCol, 9, 11, false, "Hours that doors can be accessed. Enter time in format XX:XX-XX:XX (0-23:59)",
     kHours},
    {kMiscCol, 10, 5, false, "Time in seconds to ring bell when SysOp is paged.", kCount16},
    {kMiscCol, 11, 5, false, "Maximum times a user may page SysOp per call.", kCount16},
    {kMiscCol, 12, 5, false, "Maximum number of lines allowed in messages.", {Takes::number, 0, 999}},
};
// Catches an entry added or dropped, but not two entries swapped; the order has to be kept by
// hand.
static_assert(std::size(kMiscForm) == kMiscFields);

constexpr const char* kDefaultSysop = "SysOp";
constexpr const char* kAllDay = "00:00-23:59";

// The slot is taken as an array reference, so that slots of different lengths fit one template and
// slot_text still gets the array, not a bare pointer.
template <size_t N>
std::string or_default(const char (&slot)[N], const char* dflt) {
    const std::string_view t = slot_text(slot);
    return t.empty() ? dflt : std::string(t);
}

// Returns all ten texts for either kind of board; for the Main board the first three stay empty. A
// sub-board's values come from two places: the title from SUBSYS.CFG (b.cfg), the level and
// password from its SUBS.DAT record (b.sub()).
FormTexts misc_texts(BoardEdit& b) {
    const BoardSettings& s = b.settings();
    FormTexts t(kMiscFields);
    if (!b.main) {
        t[mf_title] = slot_text(b.cfg.title);
        t[mf_security] = dec_text(b.sub().min_security);
        t[mf_password] = slot_text(b.sub().password);
    }
    t[mf_sysop] = or_default(s.sysop_name, kDefaultSysop);
    t[mf_page_hours] = or_default(s.page_hours, kAllDay);
    t[mf_download_hours] = or_default(s.download_hours, kAllDay);
    t[mf_door_hours] = or_default(s.door_hours, kAllDay);
    t[mf_bell] = dec_text(s.page_bell_secs);
    t[mf_pages] = dec_text(s.max_pages);
    t[mf_lines] = dec_text(s.max_msg_lines);
    return t;
}

// Every value as shown, defaults included.
void store_misc(BoardEdit& b, const FormTexts& t) {
    // Same split as in misc_texts. The Main board's three empty texts are not stored, as it has no
    // SUBSYS.CFG or SUBS.DAT record behind it.
    if (!b.main) {
        set_slot(b.cfg.title, t[mf_title]);
        b.sub().min_security = field_value<uint16_t>(text_number(t[mf_security]));
        set_slot(b.sub().password, t[mf_password]);
    }
    BoardSettings& s = b.settings();
    set_slot(s.sysop_name, t[mf_sysop]);
    set_slot(s.page_hours, t[mf_page_hours]);
    set_slot(s.download_hours, t[mf_download_hours]);
    set_slot(s.door_hours, t[mf_door_hours]);
    s.page_bell_secs = field_value<int16_t>(text_number(t[mf_bell]));
    s.max_pages = field_value<int16_t>(text_number(t[mf_pages]));
    s.max_msg_lines = field_value<int16_t>(text_number(t[mf_lines]));
}

// --- Board Paths ---

constexpr FormLabel kPathLabels[] = {
    {1, 2, "Startup path:"},    {1, 5, "Menus path:"},    {1, 8, "Screens path:"},
    {1, 11, "Helps path:"},     {1, 14, "Bulletins path:"}, {1, 17, "Messages path:"},
    {1, 20, "Scripts path:"},
};

constexpr int kPathWidth = 63;
// Each field sits one row below its label and three below the field before: entry i is on row 3 +
// 3i, so the messages path, entry 5, is on row 18.
constexpr FormField kPathForm[] = {
    {1, 3, kPathWidth, true, "Full path to where this board's data files will be kept."},
    {1, 6, kPathWidth, true, "Full path to where this board's menu screens will be kept."},
    {1, 9, kPathWidth, true, "Full path to where this board's text files (welcomes etc) will be kept."},
    {1, 12, kPathWidth, true, "Full path to where this board's help files will be kept."},
    {1, 15, kPathWidth, true, "Full path to where this board's bulletins will be kept."},
    {1, 18, kPathWidth, true, "Full path to where this board's message files will be kept."},
    {1, 21, kPathWidth, true, "Full path to where this board's script files will be kept."},
};

using PathSlot = char (BoardSettings::*)[80];
// One table serves both reading and storing in paths_screen, so the two cannot disagree. PathSlot
// admits only 80-byte slots, which leave room for a 63-character path and its closing backslash.
constexpr PathSlot kPathSlots[] = {
    &BoardSettings::startup_path, &BoardSettings::menus_path,    &BoardSettings::screens_path,
    &BoardSettings::helps_path,   &BoardSettings::bulletins_path, &BoardSettings::messages_path,
    &BoardSettings::scripts_path,
};
// Only the counts are compared. With two entries in a different order here and in kPathForm, a
// path would be shown and stored under the wrong label.
static_assert(std::size(kPathSlots) == std::size(kPathForm));

// --- Colors ---

constexpr FormLabel kColorLabels[] = {
    {1, 3, "Input color......:"},  {1, 4, "Output color.....:"},  {1, 5, "Message color 1..:"},
    {1, 6, "Message color 2..:"},  {1, 7, "Message color 3..:"},  {1, 8, "Message color 4..:"},
    {1, 9, "Message color 5..:"},  {1, 10, "Message color 6..:"}, {1, 11, "Message color 7..:"},
    {1, 12, "Message color 8..:"}, {1, 13, "File color 1.....:"}, {1, 14, "File color 2.....:"},
    {1, 15, "File color 3.....:"}, {1, 16, "File color 4.....:"}, {1, 17, "File color 5.....:"},
};

constexpr int kColorCol = 20;
// Entry i edits colors[i] of the board settings: 0 and 1 are input and output, 2 to 9 the message
// colors, 10 to 14 the file colors. Moving an entry changes which stored color it edits.
constexpr FormField kColorForm[] = {
    {kColorCol, 3, 2, false, "Color of user input", kColor},
    {kColorCol, 4, 2, false, "Color of prompts sent to user (not menu prompts!)", kColor},
    {kColorCol, 5, 2, false, "Color of first line in message header, contains message and area numbers.",
     kColor},
    {kColorCol, 6, 2, false, "Color of second line in message header, contains date and time.", kColor},
    {kColorCol, 7, 2, false, "Color of third line in message header, contains who message is to.", kColor},
    {kColorCol, 8, 2, false, "Color of fourth line in message header, contains who message is from.", kColor},
    {kColorCol, 9, 2, false, "Color of fifth line in message header, contains subject of message.", kColor},
    {kColorCol, 10, 2, false, "Color used when marking messages as deleted, private etc.", kColor},
    {kColorCol, 11, 2, false, "Color of message text", kColor},
    {kColorCol, 12, 2, false, "Color of message read prompt", kColor},
    {kColorCol, 13, 2, false, "Color of file name in file listing", kColor},
    {kColorCol, 14, 2, false, "Color of file size and date in file listing", kColor},
    {kColorCol, 15, 2, false, "Color of file description in file listing", kColor},
    {kColorCol, 16, 2, false, "Color for highlighting marked files in listing.", kColor},
    {kColorCol, 17, 2, false, "Color of file listing prompt", kColor},
};
static_assert(std::size(kColorForm) == kBoardColors);

constexpr int kColors = 16;

// Row 21: the sixteen colors, each number in its own color.
void draw_palette(FormConsole& f) {
    put_text(f, 1, 21, "    Available colors: ");
    for (int c = 0; c < kColors; ++c) {
        set_attr(f, c, kBlack);
        // Each number starts where the cursor stands after the one before, so one- and two-digit
        // numbers need no column table. The row takes 22 characters of heading, 10 x 3 and 6 x 4,
        // 76 in all.
        put_text(f, f.screen.cur_col, 21, dec_text(c) + "  ");
    }
    // The loop ends with color 15 set; this puts the usual colors back for what is drawn next.
    set_attr(f, kWhite, kBlack);
}

}  // namespace

void misc_screen(BoardEdit& b) {
    FormConsole& f = b.q.f;
    // 3 for the Main board, which leaves 7 of the 10 fields. The entries keep their own rows, so
    // its form starts at row 6.
    const int first = b.main ? kFirstMainField : 0;
    const auto labels = std::span(kMiscLabels).subspan(first);
    const auto fields = std::span(kMiscForm).subspan(first);
    FormTexts all = misc_texts(b);
    FormTexts texts(all.begin() + first, all.end());
    draw_board_screen(b, frame_misc);
    draw_labels(f, labels);
    draw_values(f, fields, texts);
    edit_until_esc(f, fields, texts);
    // The edited texts go back to the offset they were cut from: for the Main board texts[0] is
    // all[3], the SysOp's name. store_misc can then use the same MiscField indexes for both kinds
    // of board.
    std::copy(texts.begin(), texts.end(), all.begin() + first);
    store_misc(b, all);
}

void paths_screen(BoardEdit& b) {
    FormConsole& f = b.q.f;
    BoardSettings& s = b.settings();
    FormTexts texts;
    for (PathSlot p : kPathSlots) texts.emplace_back(slot_text(s.*p));
    draw_board_screen(b, frame_board_paths);
    draw_labels(f, kPathLabels);
    draw_values(f, kPathForm, texts);
    // Cleared first, so that a change made on an earlier screen does not count as one made here.
    f.field_changed = 0;
    edit_until_esc(f, kPathForm, texts);
    // Unlike the other two screens here, this one stores nothing when no field was changed, and
    // the slots stay as they were read.
    if (!f.field_changed) return;
    f.field_changed = 0;
    // File names are put straight behind these paths: without the backslash, C:\MSG and
    // MSGCTRL.DAT would join as C:\MSGMSGCTRL.DAT.
    for (size_t i = 0; i < std::size(kPathSlots); ++i) set_slot(s.*kPathSlots[i], with_backslash(texts[i]));
    // The startup path is held twice, and load_board_config and save_board_config find SUBSYS.CFG
    // by the copy in the SUBS.DAT record. If that copy stayed empty, saving would drop the
    // sub-board's settings; if it stayed old, they would go to the old directory.
    if (!b.main) std::memcpy(b.sub().startup_path, s.startup_path, sizeof s.startup_path);
}

void colors_screen(BoardEdit& b) {
    FormConsole& f = b.q.f;
    BoardSettings& s = b.settings();
    FormTexts texts;
    for (int i = 0; i < kBoardColors; ++i) texts.push_back(dec_text(s.colors[i]));
    draw_board_screen(b, frame_colors);
    if (f.color_screen) draw_palette(f);
    draw_labels(f, kColorLabels);
    draw_values(f, kColorForm, texts);
    edit_until_esc(f, kColorForm, texts);
    // Stored on every exit, changed or not, by the same index that filled the texts.
    for (int i = 0; i < kBoardColors; ++i) s.colors[i] = field_value<int16_t>(text_number(texts[i]));
}

}  // namespace qv
