// Transfer Protocols: the records of XFERS.DAT in the protocols directory
// named in SYSTEM.CFG.  Saved sorted by key; a record without a name is not
// written.
#include "config/convert.h"
#include "config/data_files.h"
#include "config/quorcon.h"
#include "config/record_list.h"
#include "config/screens.h"

namespace qv {

namespace {

constexpr int64_t kNoConfigPauseMs = 3000;
constexpr int64_t kErrorPauseMs = 2000;

constexpr FormLabel kLabels[] = {
    {1, 3, "Protocol Name.........:"},  {1, 4, "Executable file name..:"},
    {1, 5, "Key of execution......:"},  {1, 6, "Exits with ERRORLEVEL.:"},
    {1, 7, "Efficiency............:"},  {1, 8, "Upload command line...:"},
    {1, 9, "Upload file list......:"},  {1, 10, "Max files in batch....:"},
    {1, 11, "Download command line.:"}, {1, 12, "Download file list....:"},
    {1, 13, "Transfer log..........:"},
    {1, 20, "Command line parameters: $1=port,  $2=baud,  $3=filelist,  $4=single filename."},
    {1, 21, "PgUp/Dn scroll records. [F1] Add record  [F2] Delete record  [F3] Clear record"},
};

// Indexes into both kForm and the texts, so the order must be that of kForm. The static_assert
// below compares only the number of fields and would not notice two that were swapped.
enum Field { pr_name, pr_program, pr_key, pr_errorlevel, pr_efficiency, pr_upload_cmd, pr_upload_list,
             pr_max_files, pr_download_cmd, pr_download_list, pr_log, kFields };

// The labels end at column 23 with their colon. The widest fields, 55 characters, run from here to
// column 79.
constexpr int kCol = 25;
constexpr FormField kForm[] = {
    {kCol, 3, 39, false, "Name of protocol as you want it displayed."},
    {kCol, 4, 12, false, "Executable file name (.com or .exe) for this protocol."},
    {kCol, 5, 1, true, "Key used to select protocol from transfer menu."},
    {kCol, 6, 1, true, "Y if protocol exits with an ERRORLEVEL, N if not."},
    {kCol, 7, 5, false, "Transfer efficiency percentage,  enter value only(no decimal point or % sign)",
     {Takes::number, 0, 100}},
    {kCol, 8, 55, false, "Command line to pass to protocol for Uploads."},
    {kCol, 9, 12, false, "Name of temporary file list passed to protocol for Uploads."},
    {kCol, 10, 5, false, "Maximum number of files allowed in transfer. Enter 1 for non-batch protocols.",
     {Takes::number, 1, 32767}},
    {kCol, 11, 55, false, "Command line to pass to protocol for Downloads."},
    {kCol, 12, 12, false, "Name of temporary file list passed to protocol for Downloads."},
    {kCol, 13, 12, false, "Name of file used to log transfers."},
};
static_assert(std::size(kForm) == kFields);

// Blanks 55 columns, the width of the widest field, so that nothing stays beside a shorter value.
// The closing false turns F4 off; an inserted record would lose its place anyway, as saving sorts
// by key. With no board set, the title bar shows "Record# 01".
constexpr ListScreen kScreen{
    frame_protocols, kLabels, kForm, kCol, 55,
    "There is a limit of 25 protocols, cannot add another",
    "Are you sure you want to delete this protocol? (Y/N)",
    "Are you sure you want to clear this record? (Y/N) ",
    false,
};

// The index parameter is there for the signature of ListHooks and is not used. Fields and record
// members must pair up here as they do in store.
FormTexts texts_of(const ProtocolRecord& r, int) {
    FormTexts t(kFields);
    t[pr_name] = slot_text(r.name);
    t[pr_program] = slot_text(r.program);
    // A record without a key shows an empty field, and store turns an empty field back into NUL.
    if (r.key != '\0') t[pr_key] = std::string(1, r.key);
    // Only a stored 1 shows as yes. Any other value shows as no and becomes 0 in the table when
    // the form is left.
    t[pr_errorlevel] = yes_no(r.exits_errorlevel == 1);
    t[pr_efficiency] = dec_text(r.efficiency);
    t[pr_upload_cmd] = slot_text(r.upload_cmd);
    t[pr_upload_list] = slot_text(r.upload_list);
    t[pr_max_files] = dec_text(r.max_files);
    t[pr_download_cmd] = slot_text(r.download_cmd);
    t[pr_download_list] = slot_text(r.download_list);
    t[pr_log] = slot_text(r.log_name);
    return t;
}

void store(const FormTexts& t, ProtocolRecord& r, int) {
    set_slot(r.name, t[pr_name]);
    set_slot(r.program, t[pr_program]);
    r.key = t[pr_key].empty() ? '\0' : t[pr_key][0];
    r.exits_errorlevel = says_yes(t[pr_errorlevel]) ? 1 : 0;
    // The field's range of 0 to 100, like the 1 to 32767 of max_files, fits the 16-bit member.
    r.efficiency = field_value<int16_t>(text_number(t[pr_efficiency]));
    set_slot(r.upload_cmd, t[pr_upload_cmd]);
    set_slot(r.upload_list, t[pr_upload_list]);
    r.max_files = field_value<int16_t>(text_number(t[pr_max_files]));
    set_slot(r.download_cmd, t[pr_download_cmd]);
    set_slot(r.download_list, t[pr_download_list]);
    set_slot(r.log_name, t[pr_log]);
}

}  // namespace

// Works on its own copy, so the caller's table keeps its order. Keys Z, X and a nameless Y come
// out as X, Z.
std::vector<ProtocolRecord> protocols_to_save(std::vector<ProtocolRecord> recs) {
    exchange_sort(recs, [](const ProtocolRecord& a, const ProtocolRecord& b) {
        // Compared as unsigned so that keys above 127 sort after the letters; where char is signed
        // they would come before them.
        return static_cast<unsigned char>(a.key) < static_cast<unsigned char>(b.key);
    });
    // Also drops records added with F1 or cleared with F3 that were never given a name.
    std::erase_if(recs, [](const ProtocolRecord& r) { return r.name[0] == '\0'; });
    return recs;
}

void protocols_screen(Quorcon& q) {
    FormConsole& f = q.f;
    // Read again at each visit, so a protocols path just changed in System Paths is the one used.
    SystemConfig cfg{};
    if (!read_system_config(q, cfg)) {
        set_attr(f, kWhite, kBlack);
        clear_screen(f);
        put_text(f, 1, 1, "SYSTEM.CFG file not found. System paths need to be configured.");
        pause_ms(f, kNoConfigPauseMs);
        return;
    }
    const std::string dir(slot_text(cfg.protocols_dir));
    if (dir.empty()) {
        set_attr(f, kWhite, kBlack);
        clear_screen(f);
        put_text(f, 1, 1, "Transfer protocols path not set in System Paths.");
        put_text(f, 1, 2, "Any key to continue...");
        wait_any_key(f);
        return;
    }
    const std::string path = in_dir(q, dir, kXfersDatName);
    RecordTable<ProtocolRecord> table;
    // Needed before editing: capacity starts at 0, and the table would then count as full and
    // refuse F1.
    table.capacity = kMaxProtocols;
    std::vector<ProtocolRecord> loaded;
    (void)load_records(path, loaded);
    // When nothing was loaded the table starts with one empty record, so a missing XFERS.DAT can
    // be filled in from here.
    table.take(std::move(loaded));
    // The two empty hooks mean that every field is shown and that F2 asks the delete question of
    // kScreen.
    edit_records<ProtocolRecord>(f, kScreen, table, {texts_of, store, {}, {}});
    // Set by an edited field and by adding, deleting or clearing a record; scrolling alone leaves
    // the file untouched.
    if (!table.modified) return;
    if (save_records(path, protocols_to_save(table.recs))) return;
    show_message(f, "Error saving XFERS.DAT file, check that path is correct.");
    pause_ms(f, kErrorPauseMs);
}

}  // namespace qv
