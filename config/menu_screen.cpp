// Menu Definitions: the three records of the board's MENUS.DAT (main,
// message and files menu), one at a time.  Each command row holds the key
// that runs the command and its minimum security level; an empty row makes
// the command unusable.  The file is written whole when the screen is left.
#include <array>
#include <iterator>
#include <span>

#include "config/board.h"
#include "config/convert.h"
#include "config/screens.h"
#include "config/data_files.h"
#include "config/form.h"
#include "formats/menu.h"
#include "formats/text.h"

namespace qv {

namespace {

constexpr int kBoardCol = 17;
constexpr int kBoardWidth = 20;
constexpr int kMenuNameCol = 55;
constexpr int kCommandCol = 30;
// Just wide enough for the longest row, a key, a blank and five digits: "G 65535" is 7 characters.
constexpr int kCommandWidth = 7;
// Written from column 1, the 27 characters and the colon end at column 28, so one blank is left
// before kCommandCol.
constexpr int kLabelWidth = 27;  // label and dots; then the colon
constexpr int kFirstCommandRow = 3;
// The labels of the three settings are 18 characters with their colon, which leaves column 19
// blank.
constexpr int kSettingCol = 20;

// Help line of a command whose `does` is nullptr; its row can still be edited and stored like the
// others.
constexpr const char* kUnusedText = "Not Used";
// This and the next two texts are what store_menu uses when the SysOp leaves the prompt, the
// positions or the colors empty.
constexpr const char* kEmptyPrompt = "!15Command?";
constexpr const char* kEmptyPositions = "1 1 1";
constexpr const char* kEmptyColors = "15 11";  // input, output

// A command's place in its table is its index in the record's keys and key_security. Moving a row
// would therefore give its stored key to another command.
struct Command {
    const char* label;
    const char* does;  // completes the help line; nullptr: the command is not used
};

constexpr Command kMainCommands[] = {
    {"Main Menu help", "for help screen."},
    {"Bulletins", "to access the Bulletins Menu."},
    {"Comment to SysOp", "to leave a Comment to SysOp."},
    {"Script Menu", "to access the Scripts Menu."},
    {"User List", "to display System User List."},
    {"Files Menu", "to access the Files Menu."},
    {"Goodbye", "to Log Off System."},
    {"Join a Conference", "to access Subboards Menu."},
    {"Message Menu", "to access the Message Menu."},
    {"Remote applications", nullptr},
    {"Door Menu", "to access the Doors Menu."},
    {"Page the SysOp", "to Page the SysOp for chat."},
    {"Expert modes", "to change prompt levels."},
    {"User configuration menu", "to access User Config Menu."},
    {"Return to Main Board", "to return from a Subboard."},
};
constexpr Command kMessageCommands[] = {
    {"Message Menu help", "for help screen."},
    {"Change active message area", "to select new Message Area"},
    {"Comment to SysOp", "to leave a Comment to SysOp."},
    {"Delete messages", "to delete msgs from or to user."},
    {"Enter a message", "to enter a message."},
    {"Goodbye", "to Log Off System"},
    {"New Scan", "to New Scan messages."},
    {"Page the SysOp", "to Page the SysOp for chat."},
    {"Return to Main Menu", "to return to the Main Menu."},
    {"Read messages", "to read messages."},
    {"Expert modes", "to change prompt levels."},
    {"User configuration menu", "to access User Config Menu."},
    {"Scan Messages", "to Scan messages and threads."},
    {"New Scan configuration", "to access NewScan Config Menu."},
    {"Files Menu", "to access the Files Menu"},
};
constexpr Command kFilesCommands[] = {
    {"File Menu help", "for help screen"},
    {"Comment to SysOp", "to leave a Comment to SysOp."},
    {"Download files", "to download files."},
    {"Goodbye", "to Log Off System."},
    {"List Files", "to list files."},
    {"Message Menu", "to access the Message Menu."},
    {"New files search", "to search for New files."},
    {"Page the SysOp", "to Page the SysOp for chat."},
    {"Return to Main Menu", "to return to the Main Menu."},
    {"Read a Text file", "to Read a text file online."},
    {"Filename search", "to search for files by name."},
    {"Text search", "to search file lists for string."},
    {"Upload a file", "to upload files."},
    {"View compressed file", "to view contents of files."},
    {"Expert Modes", "to change prompt levels."},
    {"User Configuration menu", "to access User Config Menu."},
};
// The form loops run over the table sizes and index the record's arrays with them, so a table must
// have as many rows as the format has keys for that menu.
static_assert(std::size(kMainCommands) == kMainMenuKeys);
static_assert(std::size(kMessageCommands) == kMessageMenuKeys);
static_assert(std::size(kFilesCommands) == kFilesMenuKeys);

struct MenuDef {
    const char* name;  // in the title bar
    std::span<const Command> commands;
    const char* positions_help;
};
// In the order of the records in the file: menus_screen uses one index for both this table and the
// loaded records.
constexpr MenuDef kMenus[kMenuCount] = {
    {"Main Menu    ", kMainCommands,
     "Enter positions in format 'ss cc ii' where ss = ANS, cc = ANC, ii = ASC"},
    {"Message Menu ", kMessageCommands, "Enter in format ss cc ii, where ss = ANS, cc = ANC, ii = ASC"},
    {"Files Menu   ", kFilesCommands, "Enter in format ss cc ii, where ss = ANS, cc = ANC, ii = ASC"},
};

constexpr const char* kPromptHelp =
    "!xx = color, \" = time left, # = msg area, $ = file area, * = keys  & = <CR>";
constexpr const char* kColorsHelp = "Input & output colors for this menu. (DOS colors, 1-15)";

using Menus = std::array<MenuRecord, kMenuCount>;

// The form of one menu: its command rows, then prompt, positions and colors.
struct MenuForm {
    // Same index in all three vectors: labels[i] and helps[i] belong to fields[i].
    std::vector<std::string> labels;
    // Owns the help texts that fields[i].help points into, so it must live as long as the fields
    // and must not grow once they are made. Moving a MenuForm keeps the pointers good; a copy
    // would still point into the original.
    std::vector<std::string> helps;
    std::vector<FormField> fields;
};

// Builds all labels and helps first and the fields last, because each field keeps a c_str() of a
// help and a later push_back could move the strings.
MenuForm menu_form(const MenuDef& m) {
    MenuForm form;
    const int n = static_cast<int>(m.commands.size());
    for (const Command& c : m.commands) {
        std::string label = c.label;
        // Pads with dots to the fixed width: "Bulletins" (9 characters) gets 18 dots. A label
        // longer than 27 would be cut.
        label.resize(kLabelWidth, '.');
        form.labels.push_back(label + ":");
        form.helps.push_back(c.does ? std::string("Key of execution and min. security level ") + c.does
                                    : std::string(kUnusedText));
    }
    form.labels.insert(form.labels.end(), {"Prompt...........:", "Prompt positions.:", "Menu i/o colors..:"});
    form.helps.insert(form.helps.end(), {kPromptHelp, m.positions_help, kColorsHelp});
    // Command i sits on row 3 + i and the settings follow directly. The 15 commands of the main
    // menu fill rows 3-17 with the settings on 18-20; the 16 of the files menu push the settings
    // down to 19-21, the last rows the screen blanks.
    for (int i = 0; i < n; ++i)
        form.fields.push_back({kCommandCol, kFirstCommandRow + i, kCommandWidth, true, form.helps[i].c_str(),
                               {Takes::key_level, 0, 65535}});
    // Widths and checks are in the order of the labels above: prompt, positions, colors.
    const int widths[] = {60, 8, 8};
    const FieldCheck checks[] = {{}, {Takes::numbers, 0, 255, 3}, {Takes::numbers, 0, 15, 2}};
    for (int i = 0; i < 3; ++i)
        form.fields.push_back(
            {kSettingCol, kFirstCommandRow + n + i, widths[i], false, form.helps[n + i].c_str(), checks[i]});
    return form;
}

// Gives the texts in the order of menu_form's fields: one per command, then prompt, positions and
// colors at commands, commands + 1 and commands + 2. store_menu reads them back by the same
// indexes, so the three functions must change together.
FormTexts menu_texts(const MenuRecord& r, int commands) {
    FormTexts t;
    for (int i = 0; i < commands; ++i) {
        if (r.keys[i] == '\0') {
            t.emplace_back();  // "%c" of a NUL ends the text there
            continue;
        }
        // Key G with security 10 becomes "G 10".
        t.push_back(std::string(1, r.keys[i]) + " " + dec_text(r.key_security[i]));
    }
    t.emplace_back(slot_text(r.prompt));
    t.push_back(dec_text(r.prompt_column[0]) + " " + dec_text(r.prompt_column[1]) + " " +
                dec_text(r.prompt_column[2]));
    t.push_back(dec_text(r.menu_input_color) + " " + dec_text(r.menu_output_color));
    return t;
}

// Up to `n` numbers separated by blanks, as "%d %d %d" reads them: the first
// that does not read ends the list.
std::vector<long> numbers(std::string_view text, size_t n) {
    // Can return fewer than `n` numbers, even none, so callers must look at the size. "5 x 7"
    // gives just 5, because the x stops the loop.
    std::vector<long> out;
    size_t i = 0;
    while (out.size() < n) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        size_t j = i;
        // A sign is taken only with a digit right after it; a lone "-" ends the list.
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
        if (j >= text.size() || text[j] < '0' || text[j] > '9') break;
        // The piece handed over runs to the end of the text, not just to the end of this number,
        // so text_number has to stop at the first character after the digits.
        out.push_back(text_number(text.substr(i)));
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
        i = j;
    }
    return out;
}

// Two commands of the menu on one key: only the first could ever run.  The
// refusal naming them, "" when every key is the menu's only one.
std::string duplicate_key(const MenuDef& m, const FormTexts& t) {
    // Compares each used row with the rows below it and reports the first pair found. Case is
    // ignored, so "g 10" and "G 20" clash; empty rows are skipped, since any number of commands
    // may be unused.
    const int n = static_cast<int>(m.commands.size());
    for (int i = 0; i < n; ++i) {
        if (t[i].empty()) continue;
        for (int j = i + 1; j < n; ++j)
            if (!t[j].empty() && upper(t[j][0]) == upper(t[i][0]))
                return std::string("Key ") + t[i][0] + " runs both " + m.commands[i].label + " and " +
                       m.commands[j].label + ": give each its own key.";
    }
    return "";
}

}  // namespace

// The texts of a menu's form back into its record.
void store_menu(const FormTexts& t, MenuRecord& r, int commands) {
    // The reverse of menu_texts. "G 10" stores the key G, and the rest after it, " 10", is read as
    // the security level.
    for (int i = 0; i < commands; ++i) {
        const std::string& row = t[i];
        if (row.empty()) {
            r.keys[i] = kUnusedKey;
            r.key_security[i] = kUnusedSecurity;
            continue;
        }
        r.keys[i] = row[0];
        r.key_security[i] = field_value<uint16_t>(text_number(std::string_view(row).substr(1)));
    }
    const std::string& prompt = t[commands];
    set_slot(r.prompt, prompt.empty() ? kEmptyPrompt : prompt);
    const std::string& pos = t[commands + 1];
    const std::vector<long> columns = numbers(pos.empty() ? kEmptyPositions : pos, 3);
    // Only the numbers given are stored: "5 6" over a record holding 1 1 1 leaves 5 6 1.
    for (size_t i = 0; i < columns.size(); ++i) r.prompt_column[i] = field_value<uint8_t>(columns[i]);
    const std::string& colors = t[commands + 2];
    const std::vector<long> io = numbers(colors.empty() ? kEmptyColors : colors, 2);
    if (io.size() > 0) r.menu_input_color = field_value<int16_t>(io[0]);
    if (io.size() > 1) r.menu_output_color = field_value<int16_t>(io[1]);
}

void menus_screen(BoardEdit& b) {
    FormConsole& f = b.q.f;
    std::string dir;
    // A sub-board's menus lie in its own startup directory, so without that path there is no file
    // to edit. This return comes before command_keys is changed and needs no restoring.
    if (!b.main) {
        dir = slot_text(b.sub().startup_path);
        if (dir.empty()) {
            no_board_path(b, "", "Startup path for this subboard not defined.");
            return;
        }
    }
    const std::string path = b.main ? here(b.q, kMenusDatName) : in_dir(b.q, dir, kMenusDatName);
    Menus menus{};
    // A missing file gives three empty menus; a short one leaves the tail zero.
    std::string raw;
    // The copy takes as many bytes as were read and relies on the limit passed here to stay within
    // the array.
    if (plat::read_whole_file(path, raw, sizeof menus)) std::memcpy(menus.data(), raw.data(), raw.size());

    // With command_keys set, edit_form also returns for PgUp and PgDn. The caller's value is put
    // back once the loop ends, before the file is saved.
    const uint8_t keys_before = f.command_keys;
    f.command_keys = 1;
    int m = menu_main;
    for (;;) {
        const MenuDef& def = kMenus[m];
        const int n = static_cast<int>(def.commands.size());
        MenuRecord& rec = menus[static_cast<size_t>(m)];
        // Set from the table for each menu shown, whatever the file held; a menu that is not shown
        // is written back as it was read.
        rec.key_count = static_cast<int16_t>(n);
        const MenuForm form = menu_form(def);
        // Made anew from the record at each turn, so a menu paged back to shows what store_menu
        // kept of it.
        FormTexts texts = menu_texts(rec, n);
        draw_screen(f, frame_menus);
        put_bar_text(f, kBoardCol, 1, b.title(kBoardWidth));
        for (int row = 3; row <= 21; ++row) put_text(f, 1, row, std::string(Screen::kCols, ' '));
        put_text(f, 54, 21, "PgUp PgDn to select menu.");
        put_bar_text(f, kMenuNameCol, 1, def.name);
        for (size_t i = 0; i < form.fields.size(); ++i) put_text(f, 1, form.fields[i].row, form.labels[i]);
        draw_values(f, form.fields, texts);
        int key;
        std::string refused;  // a key two commands share: the menu is not left so
        // Only ESC, PgUp and PgDn can leave the form; other command keys start it again at the
        // first field with the texts kept. While two commands share a key even ESC does not leave,
        // and the refusal takes the place of the first help line.
        for (;;) {
            key = edit_form(f, form.fields, texts, -1, refused);
            if (key != field_done && key != fk_pgup && key != fk_pgdn) continue;
            refused = duplicate_key(def, texts);
            if (refused.empty()) break;
        }
        // Stored before the test for ESC, so the last menu's edits are kept too.
        store_menu(texts, rec, n);
        if (key == field_done) break;
        // PgUp adds kMenuCount - 1 instead of subtracting 1, so the value never goes negative:
        // from menu 0 it gives (0 + 2) % 3 = 2, the last menu.
        m = key == fk_pgdn ? (m + 1) % kMenuCount : (m + kMenuCount - 1) % kMenuCount;
    }
    f.command_keys = keys_before;
    // The flag is not consulted here, as the file is saved whether or not a field changed; it is
    // cleared so that no later screen finds it set.
    f.field_changed = 0;

    if (save_records(path, std::vector<MenuRecord>(menus.begin(), menus.end()))) return;
    set_attr(f, kWhite, kBlack);
    clear_screen(f);
    // For the Main board `dir` is empty and the message shows the bare file name.
    put_text(f, 1, 1, "Error writing file " + dir + kMenusDatName + ".");
    put_text(f, 1, 2, "Any key to continue...");
    wait_any_key(f);
}

}  // namespace qv
