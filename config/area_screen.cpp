// Message Bases: the areas of the board's MSGCTRL.DAT in its messages path.
// Deleting an area deletes its index file and renumbers the index files of
// the areas after it, with MSGCTRL.DAT, in one step under the board's message
// maintenance lock; the texts in MSGTEXT.DAT stay.
#include <iterator>

#include "config/area_delete.h"
#include "config/board.h"
#include "config/convert.h"
#include "config/screens.h"
#include "config/data_files.h"
#include "config/record_list.h"
#include "formats/message.h"

namespace qv {

namespace {

constexpr size_t kMaxAreas = 500;
constexpr int64_t kLastAreaPauseMs = 2000;
constexpr int kCol = 23;

constexpr FormLabel kLabels[] = {
    {1, 3, "Message Area Title..:"}, {1, 4, "Min SysOp Security..:"}, {1, 5, "Min Security Level..:"},
    {1, 6, "Area Type...........:"}, {1, 7, "Restrictions........:"},
    {1, 21, " PgUp/Dn scroll records.   [F1] Add a message area  [F2] Delete Message Area"},
};

// These values index both the rows of kForm and the strings of FormTexts, so the order here, in
// kForm and in the list texts_of returns must change together.
enum Field { ma_title, ma_sysop, ma_security, ma_type, ma_restriction, kFields };

constexpr FormField kForm[] = {
    {kCol, 3, 35, false, "Name of this message area as you want it displayed"},
    {kCol, 4, 5, false, "Minimum security level to see private messages and delete messages by others",
     kSecurity},
    {kCol, 5, 5, false, "Minimum security level to access this area", kSecurity},
    {kCol, 6, 1, true, "S = Standard messages, N = Net messages, E = Echo messages"},
    {kCol, 7, 1, true, "R = Read ONLY, P = Private ONLY, N = Public ONLY, or blank if no restrict."},
};
// Catches a field added to only one of the two lists, but not two fields swapped.
static_assert(std::size(kForm) == kFields);

// Net is tested before echo, so a record with both bits shows N; one with neither shows S.
std::string type_text(uint8_t flags) {
    if (flags & area_net) return "N";
    if (flags & area_echo) return "E";
    return "S";
}

// One letter stands for the restriction, so with several bits set private wins over public, and
// public over read-only.
std::string restriction_text(uint8_t flags) {
    if (flags & area_private_only) return "P";
    if (flags & area_public_only) return "N";
    if (flags & area_read_only) return "R";
    return "";
}

uint8_t type_bit(std::string_view t) {
    if (t == "E") return area_echo;
    if (t == "N") return area_net;
    if (t == "S") return area_standard;
    return 0;
}

// N means public only here, but net in type_bit; the two letters come from different fields. Blank
// or any other letter gives area_unrestricted.
uint8_t restriction_bit(std::string_view t) {
    if (t == "N") return area_public_only;
    if (t == "P") return area_private_only;
    if (t == "R") return area_read_only;
    return area_unrestricted;
}

FormTexts texts_of(const MessageArea& r, int) {
    return {std::string(slot_text(r.title)), dec_text(r.sysop_security), dec_text(r.min_security),
            type_text(r.area_flags), restriction_text(r.area_flags)};
}

// The flags are rebuilt from the two letters alone, so nothing of the old area_flags value is
// carried over.
void store(const FormTexts& t, MessageArea& r, int) {
    set_slot(r.title, t[ma_title]);
    r.sysop_security = field_value<uint16_t>(text_number(t[ma_sysop]));
    r.min_security = field_value<uint16_t>(text_number(t[ma_security]));
    r.area_flags = static_cast<uint8_t>(type_bit(t[ma_type]) | restriction_bit(t[ma_restriction]));
}

// F2: the area goes with its index file, and the index files after it take
// the numbers of the areas they now belong to; MSGCTRL.DAT is written in the
// same step (config/area_delete.h), not at ESC, so that no area ever shows
// another's messages.
void delete_area(BoardEdit& b, const std::string& dir, RecordTable<MessageArea>& table) {
    FormConsole& f = b.q.f;
    if (table.count() == 1) {
        show_message(f, "This is the last message area. You must have at least 1 defined");
        pause_ms(f, kLastAreaPauseMs);
        return;
    }
    if (!confirm(f, "Are you sure you want to delete this message area? (Y/N)")) return;
    std::vector<MessageArea> after = table.recs;
    after.erase(after.begin() + table.current);
    if (delete_message_area(b, dir, table.current, table.count(), areas_to_save(after))) table.remove();
}

}  // namespace

// The areas as written: every empty title becomes "Area <n>".
std::vector<MessageArea> areas_to_save(std::vector<MessageArea> recs) {
    // Works on its own copy, so the titles in the caller's table stay empty.
    for (size_t i = 0; i < recs.size(); ++i)
        if (recs[i].title[0] == '\0') set_slot(recs[i].title, "Area " + std::to_string(i + 1));
    return recs;
}

void areas_screen(BoardEdit& b) {
    FormConsole& f = b.q.f;
    const std::string dir(slot_text(b.settings().messages_path));
    if (dir.empty()) {
        no_board_path(b, "Message path for Main Board not defined.", "Message path for this subboard not defined.");
        return;
    }
    // A deletion that quorcon did not finish is finished before the areas
    // are shown.
    if (!finish_area_deletion(b, dir)) return;
    const std::string path = in_dir(b.q, dir, kMsgCtrlDatName);
    RecordTable<MessageArea> table;
    table.capacity = kMaxAreas;
    std::vector<MessageArea> loaded;
    (void)load_records(path, loaded);
    table.take(std::move(loaded));
    const std::string board = b.title(16);
    const ListScreen screen{frame_areas, kLabels, kForm, kCol, 0,
                            "There is a limit of 500 message areas per board", nullptr, nullptr, false,
                            board.c_str(), "%d"};
    edit_records<MessageArea>(f, screen, table,
                              {texts_of, store, {}, [&](RecordTable<MessageArea>& t) { delete_area(b, dir, t); }});
    if (!table.modified) return;
    if (save_records(path, areas_to_save(table.recs))) return;
    con_print(f, "\r\nError writing file " + dir + kMsgCtrlDatName + "\r\nAny key to continue...");
    wait_any_key(f);
}

}  // namespace qv
