// The board's File Areas (FILECTRL.DAT) and Doors (DOORCTRL.DAT), both kept
// in the board's startup path and saved in table order without the records
// that lack a title or name or a directory.
#include <iterator>

#include "config/board.h"
#include "config/convert.h"
#include "config/data_files.h"
#include "config/record_list.h"
#include "config/screens.h"
#include "formats/door.h"
#include "formats/file_area.h"

namespace qv {

namespace {

constexpr int kCol = 26;
// 54 blanks from column 26 reach column 79 and cover the widest fields of both forms, which are 54
// characters.
constexpr int kBlanks = 54;
constexpr const char* kRecordKeys =
    " PgUp/Dn scroll records.   [F1] Add    [F2] Delete    [F3] Clear   [F4] Insert";
constexpr const char* kClearQuestion = "Are you sure you want to clear this record? (Y/N) ";

// A directory of a record as stored: an empty one stays empty, so that a
// record without one is still left out when the file is saved.
std::string stored_dir(const std::string& text) { return with_backslash(text); }

// Shows the board's data directory missing; "" then.
std::string data_dir_or_say(BoardEdit& b) {
    // Callers take an empty result as the sign to leave before anything is loaded or saved; the
    // message has been given here by then.
    const std::string dir = board_data_dir(b);
    if (dir.empty()) no_board_path(b, "Startup path for Main Board not defined.", "Main path for this subboard not defined.");
    return dir;
}

// Writes the table; on failure says so and waits for a key.
template <class T>
void save_table(BoardEdit& b, const std::string& dir, const char* name, const std::vector<T>& recs) {
    // A failure is told to the user only; nothing is returned, so the callers go on in the same
    // way after either outcome.
    if (save_records(in_dir(b.q, dir, name), recs)) return;
    con_print(b.q.f, "\r\nError writing file " + dir + name + "\r\nAny key to coninue...");
    wait_any_key(b.q.f);
}

// --- file areas ---

enum AreaField { fa_title, fa_path, fa_security, fa_restrictions, kAreaFields };

constexpr FormLabel kAreaLabels[] = {
    {1, 3, "Area Title.............:"}, {1, 4, "Path to file area......:"},
    {1, 5, "Minimum security level.:"}, {1, 6, "Upload restrictions....:"},
    {1, 20, " NOTE: File area 1 is the default upload directory."},
    {1, 21, kRecordKeys},
};

// Rows stand in the order of AreaField. The restrictions have to stay last, because area_fields()
// hides them from the other areas by cutting the count from 4 to 3.
constexpr FormField kAreaForm[] = {
    {kCol, 3, 35, false, "Name of this file area as you want it displayed."},
    {kCol, 4, 54, true, "Path to where files in this area are kept. Include drive letter."},
    {kCol, 5, 5, false, "Minimum security level to access this file area.", kSecurity},
    {kCol, 6, 1, true, "C = compressed only, E = compressed with exceptions, N = no restrictions"},
};
static_assert(std::size(kAreaForm) == kAreaFields);

// Only area 1, the upload area, has upload restrictions.
int area_fields(int index) { return index == 0 ? kAreaFields : fa_restrictions; }

// With several bits set the first match wins, C before E before N. With none of the three set the
// field is shown empty.
std::string restriction_text(uint16_t bits) {
    if (bits & ur_compressed_only) return "C";
    if (bits & ur_compressed_except) return "E";
    if (bits & ur_none) return "N";
    return "";
}

// Whatever is not exactly "C" or "E" is stored as no restrictions, an empty answer included, so a
// field shown empty becomes N once it is stored. Small letters would not match; the field is
// marked as upper case in kAreaForm for that reason.
uint16_t restriction_bit(std::string_view text) {
    if (text == "C") return ur_compressed_only;
    if (text == "E") return ur_compressed_except;
    return ur_none;
}

FormTexts area_texts(const FileArea& r, int index) {
    FormTexts t(kAreaFields);
    t[fa_title] = slot_text(r.title);
    t[fa_path] = slot_text(r.path);
    t[fa_security] = dec_text(r.min_security);
    // For the other areas the text stays empty but still has its place, so the texts keep
    // kAreaFields entries whatever the index.
    if (index == 0) t[fa_restrictions] = restriction_text(r.upload_restrictions);
    return t;
}

void store_area(const FormTexts& t, FileArea& r, int index) {
    set_slot(r.title, t[fa_title]);
    // "C:\FILES" is stored with a closing backslash, while an empty path stays empty and makes
    // file_areas_to_save() drop the record.
    set_slot(r.path, stored_dir(t[fa_path]));
    r.min_security = field_value<uint16_t>(text_number(t[fa_security]));
    // Other areas keep the value they were loaded with. Without the test their empty text would
    // overwrite it with ur_none.
    if (index == 0) r.upload_restrictions = restriction_bit(t[fa_restrictions]);
}

// --- doors ---

enum DoorField { dr_name, dr_unused, dr_dropfile, dr_watch, dr_security, dr_path, dr_program, dr_params,
                 kDoorFields };

constexpr FormLabel kDoorLabels[] = {
    {1, 3, "Door Name..............:"},  {1, 4, "Not Used...............: "},
    {1, 5, "Write DORINFO1.DEF to..:"},  {1, 6, "Watch Carrier..........:"},
    {1, 7, "Minimum security level.:"},  {1, 8, "Door path..............:"},
    {1, 9, "Executable file name...:"},  {1, 10, "Command line params....: "},
    {1, 21, kRecordKeys},
};

// Rows stand in the order of DoorField, which also indexes the texts in door_texts() and
// store_door(); the assertion below checks their number only.
constexpr FormField kDoorForm[] = {
    {kCol, 3, 41, false, "Name of this door as you want it displayed."},
    {kCol, 4, 3, false, "Not used "},
    {kCol, 5, 1, true, "Enter B to write to BBS directory, D to write to door directory"},
    {kCol, 6, 1, true, "Enter Y for carrier monitoring while door is active, N if not."},
    {kCol, 7, 5, false, "Minimum security level required to access this door.", kSecurity},
    {kCol, 8, 54, true, "Path to door directory. Include driver letter."},
    {kCol, 9, 13, false, "Executable or .bat file name. Use .bat unless door requires DORINFO1.DEF."},
    {kCol, 10, 54, false, "Command line parameters to pass to door executable. Not needed for .bat"},
};
static_assert(std::size(kDoorForm) == kDoorFields);

FormTexts door_texts(const DoorRecord& r, int) {
    FormTexts t(kDoorFields);
    t[dr_name] = slot_text(r.name);
    // Shown one higher than stored, and store_door() takes the one off again: a stored 0 appears
    // as 1 and goes back as 0.
    t[dr_unused] = dec_text(r.unused_number + 1);
    // Any value other than 1 is shown as D, and storing that D turns it into 0. The carrier flag
    // below behaves the same way with N.
    t[dr_dropfile] = r.dropfile_in_bbs_dir == 1 ? "B" : "D";
    t[dr_watch] = yes_no(r.watch_carrier == 1);
    t[dr_security] = dec_text(r.min_security);
    t[dr_path] = slot_text(r.door_path);
    t[dr_program] = slot_text(r.program);
    t[dr_params] = slot_text(r.params);
    return t;
}

void store_door(const FormTexts& t, DoorRecord& r, int) {
    set_slot(r.name, t[dr_name]);
    // An empty text reads as 0 and is therefore stored as -1.
    r.unused_number = field_value<int16_t>(text_number(t[dr_unused]) - 1);
    // Other letters leave the answers as they were.
    if (t[dr_dropfile] == "D") r.dropfile_in_bbs_dir = 0;
    if (t[dr_dropfile] == "B") r.dropfile_in_bbs_dir = 1;
    // Compares the whole text with a capital letter, unlike says_yes(), which would take an empty
    // answer for a no.
    if (t[dr_watch] == "Y") r.watch_carrier = 1;
    if (t[dr_watch] == "N") r.watch_carrier = 0;
    // Clamped to 0 to 65535, so a value such as 99999 would become 65535 and not wrap round to a
    // low security level.
    r.min_security = field_value<uint16_t>(text_number(t[dr_security]));
    set_slot(r.door_path, stored_dir(t[dr_path]));
    set_slot(r.program, t[dr_program]);
    set_slot(r.params, t[dr_params]);
}

}  // namespace

// Either field being empty is enough to drop the record. Those after it move up, so when area 1 is
// dropped the next one kept becomes the upload area.
std::vector<FileArea> file_areas_to_save(std::vector<FileArea> recs) {
    std::erase_if(recs, [](const FileArea& r) { return r.title[0] == '\0' || r.path[0] == '\0'; });
    return recs;
}

// A door needs a name and a directory to be kept; one without a program is still written.
std::vector<DoorRecord> doors_to_save(std::vector<DoorRecord> recs) {
    std::erase_if(recs, [](const DoorRecord& r) { return r.name[0] == '\0' || r.door_path[0] == '\0'; });
    return recs;
}

// Finds the directory first, since both the load and the save need it, then edits a table in
// memory. The file is touched again only when the table was modified, and gets the filtered copy.
void file_areas_screen(BoardEdit& b) {
    const std::string dir = data_dir_or_say(b);
    if (dir.empty()) return;
    RecordTable<FileArea> table;
    table.capacity = kMaxFileAreas;
    std::vector<FileArea> loaded;
    (void)load_records(in_dir(b.q, dir, kFileCtrlDatName), loaded);
    table.take(std::move(loaded), 2);  // a board without file areas starts with two empty ones
    // `screen` holds a bare pointer into this string, so the string has to be a named variable
    // that lives until edit_records() returns.
    const std::string board = b.title(16);
    const ListScreen screen{frame_file_areas, kAreaLabels, kAreaForm, kCol, kBlanks,
                            "There is a limit of 200 file areas per board",
                            "Are you sure you want to delete this file area? (Y/N)", kClearQuestion, true,
                            board.c_str()};
    // area_fields gives the number of fields by index: 4 for the first area, 3 for those after it.
    edit_records<FileArea>(b.q.f, screen, table, {area_texts, store_area, area_fields, {}});
    if (table.modified) save_table(b, dir, kFileCtrlDatName, file_areas_to_save(table.recs));
}

// Takes the same course as file_areas_screen(), but passes no function for the field count,
// because doors have no field that depends on their place in the table.
void doors_screen(BoardEdit& b) {
    const std::string dir = data_dir_or_say(b);
    if (dir.empty()) return;
    RecordTable<DoorRecord> table;
    table.capacity = kMaxDoors;
    std::vector<DoorRecord> loaded;
    (void)load_records(in_dir(b.q, dir, kDoorCtrlDatName), loaded);
    table.take(std::move(loaded), 2);
    // Kept in a variable for the pointer in `screen`, as for the file areas.
    const std::string board = b.title(16);
    const ListScreen screen{frame_doors, kDoorLabels, kDoorForm, kCol, kBlanks,
                            "There is a limit of 200 doors per board",
                            "Are you sure you want to delete this door record? (Y/N)", kClearQuestion, true,
                            board.c_str()};
    edit_records<DoorRecord>(b.q.f, screen, table, {door_texts, store_door, {}, {}});
    if (table.modified) save_table(b, dir, kDoorCtrlDatName, doors_to_save(table.recs));
}

}  // namespace qv
