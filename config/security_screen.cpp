// Security Definitions: the levels of SECURITY.DAT with their daily time (in
// minutes on the screen, seconds in the file) and download allowance.  Saved
// sorted by level; a cleared record (level 0) is not written.
#include <algorithm>

#include "config/convert.h"
#include "config/data_files.h"
#include "config/quorcon.h"
#include "config/record_list.h"
#include "formats/security.h"

namespace qv {

namespace {

constexpr int64_t kErrorPauseMs = 2000;
constexpr int kSecsPerMinute = 60;

constexpr FormLabel kLabels[] = {
    {1, 3, "Security level..........:"},
    {1, 4, "Time allowed per day....:"},
    {1, 5, "Download Kbytes per day.:"},
    {1, 21, "PgUp/Dn scroll records. [F1] Add record  [F2] Delete record  [F3] Clear record"},
};

constexpr int kCol = 27;
constexpr FormField kFields[] = {
    {kCol, 3, 5, false, "Security access level. (1-64000)", kSecurity},
    {kCol, 4, 5, false, "Maximum time in minutes allowed for this security level per day.",
     {Takes::number, 0, 65535 / kSecsPerMinute}},
    {kCol, 5, 5, false, "Maximum allowable download kilobytes for this security level per day.", kUnsigned16},
};

constexpr ListScreen kScreen{
    frame_security, kLabels, kFields, kCol, 5,
    "There is a limit of 100 security levels, cannot add another",
    "Are you sure you want to delete this record? (Y/N)",
    "Are you sure you want to clear this record? (Y/N)",
    false,
};

FormTexts texts_of(const SecurityLevel& r, int) {
    return {dec_text(r.level), dec_text(r.day_secs / kSecsPerMinute), dec_text(r.day_k)};
}

void store(const FormTexts& t, SecurityLevel& r, int) {
    r.level = field_value<uint16_t>(text_number(t[0]));
    r.day_secs = field_value<uint16_t>(text_number(t[1]) * kSecsPerMinute);
    r.day_k = field_value<uint16_t>(text_number(t[2]));
}

}  // namespace

// The levels in the order the node reads them, without the cleared ones.
std::vector<SecurityLevel> security_levels_to_save(std::vector<SecurityLevel> recs) {
    std::stable_sort(recs.begin(), recs.end(),
                     [](const SecurityLevel& a, const SecurityLevel& b) { return a.level < b.level; });
    std::erase_if(recs, [](const SecurityLevel& r) { return r.level == 0; });
    return recs;
}

void security_screen(Quorcon& q) {
    FormConsole& f = q.f;
    const std::string path = here(q, kSecurityDatName);
    RecordTable<SecurityLevel> table;
    table.capacity = kMaxSecurityLevels;
    std::vector<SecurityLevel> loaded;
    (void)load_records(path, loaded);  // a missing file starts with one empty record
    table.take(std::move(loaded));
    edit_records<SecurityLevel>(f, kScreen, table, {texts_of, store, {}, {}});
    if (!table.modified) return;
    if (save_records(path, security_levels_to_save(table.recs))) return;
    show_message(f, "Error saving SECURITY.DAT file.");
    pause_ms(f, kErrorPauseMs);
}

}  // namespace qv
