// Maintenance Events: the records of MAINT.DAT in the current directory.
// Saved sorted by time as text; a record without a time is not written.
#include <iterator>

#include "config/convert.h"
#include "config/data_files.h"
#include "config/quorcon.h"
#include "config/record_list.h"
#include "config/screens.h"
#include "formats/text.h"

namespace qv {

namespace {

constexpr int64_t kErrorPauseMs = 2000;
constexpr const char* kNoTime = "00:00";  // what an empty time is shown as
constexpr int kDays = 7;

constexpr FormLabel kLabels[] = {
    {1, 3, "Event status.:"},   {1, 4, "Event time...:"},   {1, 5, "Sunday.......:"},
    {1, 6, "Monday.......:"},   {1, 7, "Tuesday......:"},   {1, 8, "Wednesday....:"},
    {1, 9, "Thursday.....:"},   {1, 10, "Friday.......:"},  {1, 11, "Saturday.....:"},
    {1, 12, "Errorlevel...:"},  {1, 13, "Execute......:"},  {1, 14, "Reboot after.:"},
    {1, 21, "PgUp/Dn scroll records. [F1] Add record  [F2] Delete record  [F3] Clear record"},
};

// These values index both kForm and the texts of a form, so their order is the order of the rows
// in kForm. The seven days take 2 to 8, which puts fe_errorlevel at 9 and makes kFields 12.
enum Field { fe_status, fe_time, fe_first_day, fe_errorlevel = fe_first_day + kDays, fe_command, fe_reboot,
             kFields };

constexpr int kCol = 16;
constexpr FormField kForm[] = {
    {kCol, 3, 4, true, "Enter ON to enable this event, OFF to disable.", {Takes::on_off}},
    {kCol, 4, 5, true, "Time of day to run event.  Enter time in military format XX:XX (0-23:59)",
     {Takes::time}},
    {kCol, 5, 1, true, "Y if you want this event run on Sunday, N if not."},
    {kCol, 6, 1, true, "Y if you want this event run on Monday, N if not."},
    {kCol, 7, 1, true, "Y if you want this event run on Tuesday, N if not."},
    {kCol, 8, 1, true, "Y if you want this event run on Wednesday, N if not."},
    {kCol, 9, 1, true, "Y if you want this event run on Thursday, N if not."},
    {kCol, 10, 1, true, "Y if you want this event run on Friday, N if not."},
    {kCol, 11, 1, true, "Y if you want this event run on Saturday, N if not."},
    {kCol, 12, 4, false, "If used, Quorvane will exit with DOS ERRORLEVEL set to this value (6-255)",
     {Takes::number, 0, 255}},
    {kCol, 13, 59, false, "Use if you want to run a program directly from Quorvane. Include full path."},
    {kCol, 14, 1, true, "Y if you want Quorvane to reboot the computer after this event, N if not"},
};
// Catches a row added or left out, but not two rows swapped: the order has to be kept by hand.
static_assert(std::size(kForm) == kFields);

constexpr ListScreen kScreen{
    frame_events, kLabels, kForm, kCol, 60,
    "There is a limit of 100 events, cannot add another",
    "Are you sure you want to delete this record? (Y/N)",
    "Are you sure you want to clear this record? (Y/N)",
    false,
};

FormTexts texts_of(const MaintEvent& r, int) {
    FormTexts t(kFields);
    t[fe_status] = (r.event_flags & ev_enabled) ? "ON" : "OFF";
    // store() compares with the same kNoTime to tell a time that was merely shown from one the
    // record holds.
    t[fe_time] = r.event_time[0] ? std::string(slot_text(r.event_time)) : kNoTime;
    for (int d = 0; d < kDays; ++d) t[fe_first_day + d] = yes_no(r.event_flags & maint_day_bit(d));
    t[fe_errorlevel] = dec_text(r.errorlevel);
    t[fe_command] = slot_text(r.command);
    t[fe_reboot] = yes_no(r.reboot_after == 1);
    return t;
}

void store(const FormTexts& t, MaintEvent& r, int) {
    // The flags are built anew from the form, starting at ev_enabled or 0, and no bit of the old
    // value is carried over.
    uint8_t flags = upper(t[fe_status]) == "ON" ? ev_enabled : 0;
    for (int d = 0; d < kDays; ++d)
        if (says_yes(t[fe_first_day + d])) flags |= maint_day_bit(d);
    r.event_flags = flags;
    r.errorlevel = field_value<int16_t>(text_number(t[fe_errorlevel]));
    set_slot(r.command, t[fe_command]);
    r.reboot_after = says_yes(t[fe_reboot]) ? 1 : 0;
    // The time shown for an empty record stays out of it while the record
    // holds nothing else, so that an empty record is not saved as an event.
    const bool blank = r.event_time[0] == '\0' && t[fe_time] == kNoTime && r.errorlevel == 0 &&
                       r.command[0] == '\0' && r.reboot_after == 0 && flags == 0;
    // The test for a blank record reads the fields stored above, so it has to follow them, and it
    // needs the old event_time, so it has to precede this line. An untouched new record shows
    // 00:00 and keeps its empty time; answer Y for Sunday and flags is no longer 0, so 00:00 is
    // stored and the event is kept.
    set_slot(r.event_time, blank ? std::string() : t[fe_time]);
}

}  // namespace

// Works on a copy, so the table on the screen keeps its own order and its records without a time.
std::vector<MaintEvent> events_to_save(std::vector<MaintEvent> recs) {
    exchange_sort(recs, [](const MaintEvent& a, const MaintEvent& b) {
        return slot_text(a.event_time) < slot_text(b.event_time);
    });
    // An empty time alone decides, whatever else the record holds.
    std::erase_if(recs, [](const MaintEvent& r) { return r.event_time[0] == '\0'; });
    return recs;
}

// Loads the table, lets edit_records work on it through texts_of and store, and writes it back.
// The result of the load is not needed: load_records empties its target first, so a missing file
// simply gives no records.
void events_screen(Quorcon& q) {
    FormConsole& f = q.f;
    const std::string path = here(q, kMaintDatName);
    RecordTable<MaintEvent> table;
    table.capacity = kMaxMaintEvents;
    std::vector<MaintEvent> loaded;
    (void)load_records(path, loaded);
    table.take(std::move(loaded));
    edit_records<MaintEvent>(f, kScreen, table, {texts_of, store, {}, {}});
    // Without a change the file is left as it is, neither sorted again nor stripped of records
    // without a time.
    if (!table.modified) return;
    if (save_records(path, events_to_save(table.recs))) return;
    show_message(f, "Error saving MAINT.DAT file.");
    // Holds the message on the screen for two seconds before the function returns.
    pause_ms(f, kErrorPauseMs);
}

}  // namespace qv
