// The three screens of SYSTEM.CFG: System Parameters, System Paths and
// Communications Configuration.  Each reads the record when it opens, edits
// its fields as texts and, when a field was changed, stores them back and
// writes the record.
#include <iterator>

#include "config/convert.h"
#include "config/form.h"
#include "config/quorcon.h"

namespace qv {

namespace {

// The failure message stays on the screen for two seconds before run_system_screen returns.
constexpr int64_t kErrorPauseMs = 2000;

// What makes one SYSTEM.CFG screen: its frame, its label and field tables and a pair of
// converters. The texts that fill returns are matched to fields by position, so text i belongs to
// fields[i], and store must read the same positions that fill wrote. A new screen needs only these
// parts, since run_system_screen does the reading, editing and saving.
struct SystemScreen {
    int frame;
    std::span<const FormLabel> labels;
    std::span<const FormField> fields;
    FormTexts (*fill)(const SystemConfig&);
    void (*store)(const FormTexts&, SystemConfig&);
};

// Runs one screen from reading the record to saving it. The record is turned into texts once, the
// SysOp edits only the texts, and they go back into the record in one step after the form is left.
// Nothing is written when no field was changed.
void run_system_screen(Quorcon& q, const SystemScreen& s) {
    FormConsole& f = q.f;
    // Keeps the record as it was read. write_system_config compares the edited copy with it byte
    // by byte and lays only the differing bytes over the file, so base must not be touched while
    // the form is open.
    SystemConfig base{};
    (void)read_system_config(q, base);  // a missing file is a zero record
    SystemConfig cfg = base;
    FormTexts texts = s.fill(cfg);
    draw_screen(f, s.frame);
    draw_labels(f, s.labels);
    draw_values(f, s.fields, texts);
    // The flag lives in the console and not in this screen, so a value left from earlier editing
    // would cause a save without any change here.
    f.field_changed = 0;
    // The loop body is empty because edit_form works on texts directly; it is called again with
    // the same texts until it returns field_done.
    while (edit_form(f, s.fields, texts) != field_done) {
    }
    if (!f.field_changed) return;
    // The change is taken over here, so the flag is cleared whether or not the write below
    // succeeds.
    f.field_changed = 0;
    // Stores the whole form, not just the changed field. A value that store normalizes therefore
    // counts as changed too: an init_baud of 0 becomes 2400 even if the SysOp edited only another
    // field.
    s.store(texts, cfg);
    if (write_system_config(q, base, cfg)) return;
    // Reached after any failed save, also when another process kept the file locked for the whole
    // waiting time. The edits are lost then, because cfg and texts end with this function.
    show_message(f, "Error creating SYSTEM.CFG file!");
    pause_ms(f, kErrorPauseMs);
}

// --- System Parameters ---

enum ParamField { pf_name, pf_password, pf_cosysop, pf_blank, pf_tries, pf_inactivity, pf_callback,
                  pf_new_level, pf_ud, pf_kb, pf_post, pf_credit, pf_archive, pf_testing, pf_delete,
                  // The enumerators index both kParamForm and the texts, and follow the rows of
                  // the screen: pf_name is 0 on row 3, pf_area_term is 18 on row 21. kParamFields
                  // comes last and so equals the number of fields, 19.
                  pf_scanner, pf_space, pf_sub_term, pf_area_term, kParamFields };

constexpr FormLabel kParamLabels[] = {
    {1, 3, "BBS Name...................:"},  {1, 4, "System Password............:"},
    {1, 5, "Co-SysOp Security Level....:"},  {1, 6, "Screen Blank...............:"},
    {1, 7, "Max password attempts......:"},  {1, 8, "User inactivity timeout....:"},
    {1, 9, "Callback verifier..........:"},  {1, 10, "New User security level....:"},
    {1, 11, "Upload / Download Ratio....:"}, {1, 12, "UpK / DownK Ratio..........:"},
    {1, 13, "Post / Call Ratio..........:"}, {1, 14, "Upload time credit.........:"},
    {1, 15, "Default compression format.:"}, {1, 16, "Upload Testing level.......:"},
    {1, 17, "Delete bad uploads.........:"}, {1, 18, "Virus Scanner..............:"},
    {1, 19, "Minimum drive space........:"}, {1, 20, "Sub Board definition.......:"},
    {1, 21, "Message Area Definition....:"},
};

// The labels take columns 1 to 28, which leaves one blank column before the values.
constexpr int kParamCol = 30;
constexpr FormField kParamForm[] = {
    {kParamCol, 3, 35, false, "Name of your BBS as you want it displayed."},
    {kParamCol, 4, 35, false, "System password, leave blank if you don't want one. Use for private BBS."},
    {kParamCol, 5, 5, false, "Minimum security level for various functions, moving files etc. (1-64000)",
     {Takes::number, 1, 64000}},
    {kParamCol, 6, 5, false, "Blank video display after xx seconds of inactivity. Enter 0 for no blanking.",
     kCount16},
    {kParamCol, 7, 5, false, "Maximum password attempts. (System pass, User Password, Subboard access)",
     {Takes::number, 1, 99}},
    {kParamCol, 8, 5, false, "Drop carrier after xx seconds of user inactivity.", {Takes::number, 10, 32767}},
    {kParamCol, 9, 1, true, "Y if you want to use call back verification, N if not."},
    {kParamCol, 10, 5, false, "Security level granted to first time callers.", {Takes::number, 1, 65535}},
    {kParamCol, 11, 5, false, "Up/Dn xfer count ratio. Enter value as 2-1, 3-1 etc. Enter First value ONLY!",
     kUnsigned16},
    {kParamCol, 12, 5, false, "UpK/DnK ratio. Enter value as 2-1, 3-1 etc. Enter First value ONLY!", kUnsigned16},
    {kParamCol, 13, 5, false, "Messages posted / times called ratio, 2-1, 3-1, etc. Enter First value ONLY!",
     kUnsigned16},
    {kParamCol, 14, 5, false, "Time credit for user's time spent uploading. 1-1, 2-1 etc. First value ONLY!",
     kUnsigned16},
    {kParamCol, 15, 4, true, "Default compression format. (.ZIP, .PAK, or .LZH only) Leave blank if none."},
    {kParamCol, 16, 1, false, "0 = no testing, 1 = compressed file integrity test, 2 = virus scan.",
     {Takes::number, 0, 2}},
    {kParamCol, 17, 1, true, "Y if you want bad uploads deleted, N if you want them moved to Trashcan."},
    {kParamCol, 18, 48, false, "Name and command line arguments for virus scan if used. See Quorvane Docs."},
    {kParamCol, 19, 5, false, "Minimum free drive space (in Kbytes) required to allow file uploads", kUnsigned16},
    {kParamCol, 20, 30, false, "Name used in reference to subboards, i.e. Conference, Subboard, Forum etc."},
    {kParamCol, 21, 30, false, "Name used in reference to message areas, i.e. Area, Base, Forum etc."},
};
// Catches a field added to only one of the enum and the table. It checks the count, not the order:
// two swapped rows would still compile and put their values into each other's slots.
static_assert(std::size(kParamForm) == kParamFields);

// upload_flags: bits 0-1 the testing level, bit 2 delete bad uploads.
constexpr uint16_t kTestIntegrity = 1u << 0, kTestVirus = 1u << 1, kDeleteBad = 1u << 2;

// Turns the two testing bits into the one digit on the screen. The integrity bit is looked at
// first, so flags with both bits set show as "1", and saving the form then leaves only that bit.
std::string testing_text(uint16_t flags) {
    if (flags & kTestIntegrity) return "1";
    if (flags & kTestVirus) return "2";
    return "0";
}

// The reverse of testing_text. The digit is not the bit pattern by rule, it is mapped case by
// case; a text other than "1" or "2", an empty one included, means no testing.
uint16_t testing_bits(std::string_view text) {
    if (text == "1") return kTestIntegrity;
    if (text == "2") return kTestVirus;
    return 0;
}

FormTexts param_texts(const SystemConfig& c) {
    FormTexts t(kParamFields);
    t[pf_name] = slot_text(c.bbs_name);
    t[pf_password] = slot_text(c.system_password);
    t[pf_cosysop] = dec_text(c.cosysop_level);
    t[pf_blank] = dec_text(c.screen_blank_secs);
    t[pf_tries] = dec_text(c.max_pw_tries);
    t[pf_inactivity] = dec_text(c.inactivity_secs);
    // Only the value 1 counts as on. Any other number shows as off, and saving writes it back as
    // 0.
    t[pf_callback] = yes_no(c.callback_on == 1);
    t[pf_new_level] = dec_text(c.new_user_level);
    // The ratios hold just their first number: 3-1 is stored and shown as 3.
    t[pf_ud] = dec_text(c.ud_ratio);
    t[pf_kb] = dec_text(c.kb_ratio);
    t[pf_post] = dec_text(c.post_call_ratio);
    t[pf_credit] = dec_text(c.upload_credit);
    t[pf_archive] = slot_text(c.default_archive);
    t[pf_testing] = testing_text(c.upload_flags);
    t[pf_delete] = yes_no(c.upload_flags & kDeleteBad);
    // The scanner command line lies in the Main board's settings block inside SYSTEM.CFG, unlike
    // the other values of this form, which are direct members of the record.
    t[pf_scanner] = slot_text(c.main_board.virus_scanner);
    t[pf_space] = dec_text(c.min_upload_space_k);
    t[pf_sub_term] = slot_text(c.subboard_term);
    t[pf_area_term] = slot_text(c.msgarea_term);
    return t;
}

// Must mirror param_texts field by field. set_slot clears the rest of each slot, so bytes left
// behind an old terminator also change and are written with the text.
void store_params(const FormTexts& t, SystemConfig& c) {
    set_slot(c.bbs_name, t[pf_name]);
    set_slot(c.system_password, t[pf_password]);
    // Security levels need the unsigned type: the 64000 allowed here is above 32767, the highest
    // int16_t. The fields stored as int16_t below have to stay within that limit.
    c.cosysop_level = field_value<uint16_t>(text_number(t[pf_cosysop]));
    c.screen_blank_secs = field_value<int16_t>(text_number(t[pf_blank]));
    c.max_pw_tries = field_value<int16_t>(text_number(t[pf_tries]));
    c.inactivity_secs = field_value<int16_t>(text_number(t[pf_inactivity]));
    c.callback_on = says_yes(t[pf_callback]) ? 1 : 0;
    c.new_user_level = field_value<uint16_t>(text_number(t[pf_new_level]));
    c.ud_ratio = field_value<uint16_t>(text_number(t[pf_ud]));
    c.kb_ratio = field_value<uint16_t>(text_number(t[pf_kb]));
    c.post_call_ratio = field_value<uint16_t>(text_number(t[pf_post]));
    c.upload_credit = field_value<uint16_t>(text_number(t[pf_credit]));
    set_slot(c.default_archive, with_dot(t[pf_archive]));
    // Replaces the three bits this form owns and keeps the others. With flags 0x000E, testing "1"
    // and delete N, clearing leaves 0x0008 and the result is 0x0009.
    uint16_t flags = c.upload_flags & ~(kTestIntegrity | kTestVirus | kDeleteBad);
    flags |= testing_bits(t[pf_testing]);
    if (says_yes(t[pf_delete])) flags |= kDeleteBad;
    c.upload_flags = flags;
    set_slot(c.main_board.virus_scanner, t[pf_scanner]);
    c.min_upload_space_k = field_value<uint16_t>(text_number(t[pf_space]));
    set_slot(c.subboard_term, t[pf_sub_term]);
    set_slot(c.msgarea_term, t[pf_area_term]);
}

// --- System Paths ---

constexpr FormLabel kPathLabels[] = {
    {1, 3, "BBS startup directory:"},         {1, 6, "File utilities directory:"},
    {1, 9, "Temporary file work directory:"}, {1, 12, "Transfer protocols directory:"},
    {1, 15, "Trashcan directory:"},
};

// With a closing backslash a full field makes 64 characters, well within the 79 that set_slot
// keeps in an 80-byte slot.
constexpr int kPathWidth = 63;
constexpr FormField kPathFields[] = {
    {1, 4, kPathWidth, true, "Path to QVBBS.EXE and the BBS startup directory. Include drive in all paths."},
    {1, 7, kPathWidth, true, "Path to file utilities (i.e. compression utilities and virus scanner)"},
    {1, 10, kPathWidth, true, "Path to temporary directory for file decompression and virus testing."},
    {1, 13, kPathWidth, true, "Path to external transfer protocols."},
    {1, 16, kPathWidth, true, "Path to directory for storage of bad uploads and failed virus tests."},
};

// The five directories in the order of the screen.
using DirSlot = char (SystemConfig::*)[80];
// Pointers to members let one loop serve all five directories. Entry i belongs to kPathFields[i],
// so the order here decides which directory a row edits.
constexpr DirSlot kDirSlots[] = {
    &SystemConfig::startup_dir, &SystemConfig::utils_dir, &SystemConfig::temp_dir,
    &SystemConfig::protocols_dir, &SystemConfig::trashcan_dir,
};
static_assert(std::size(kDirSlots) == std::size(kPathFields));

// Appends one text per slot, so the result has as many texts as kPathFields has rows.
FormTexts path_texts(const SystemConfig& c) {
    FormTexts t;
    for (DirSlot d : kDirSlots) t.emplace_back(slot_text(c.*d));
    return t;
}

// Each path passes through with_backslash because in_dir joins directory and file name without
// putting a separator between them.
void store_paths(const FormTexts& t, SystemConfig& c) {
    for (size_t i = 0; i < std::size(kDirSlots); ++i) set_slot(c.*kDirSlots[i], with_backslash(t[i]));
}

// --- Communications Configuration ---

enum CommField { cf_port, cf_baud, cf_tries, cf_carrier, cf_answer, cf_reset, cf_offhook, cf_onhook,
                 cf_delay, cf_init, cf_dial, cf_ok, cf_error, cf_300, cf_1200, cf_2400, cf_4800, cf_9600,
                 // Here too the last enumerator is the number of fields, 18. cf_ok to cf_9600 must
                 // stay consecutive and in the order of kResultRows, because the result codes are
                 // reached as cf_ok + i.
                 kCommFields };

constexpr FormLabel kCommLabels[] = {
    {1, 3, "Communications port.......:"},  {1, 4, "Init baud rate............:"},
    {1, 5, "Max init attempts.........:"},  {1, 6, "Carrier wait..............:"},
    {1, 7, "Answer command............:"},  {1, 8, "Reset command.............:"},
    {1, 9, "Off hook command..........:"},  {1, 10, "On hook command...........:"},
    {1, 11, "Modem response delay......:"}, {1, 12, "Modem init command........:"},
    {1, 13, "Modem dialing command.....:"}, {1, 14, "Result code for OK........:"},
    {1, 15, "Result code for Error.....:"}, {1, 16, "Result code for  300 baud :"},
    {1, 17, "Result code for 1200 baud :"}, {1, 18, "Result code for 2400 baud :"},
    {1, 19, "Result code for 4800 baud :"}, {1, 20, "Result code for 9600 baud :"},
    {1, 21, "       Modem command strings  ~ = 1/2 second delay,  | = carriage return"},
};

constexpr int kCommCol = 29;
// A command slot holds 10 bytes: nine typed characters and the "|".
constexpr int kCommandWidth = 9;
// The baud rate is the one numeric field without a range in this table; stored_baud limits it when
// the form is stored.
constexpr FormField kCommForm[] = {
    {kCommCol, 3, 1, false, "Communications port number that your modem is connected to. 1-4 supported.",
     {Takes::number, 1, 8}},
    {kCommCol, 4, 5, false, "Baud rate to initialize modem at, normally highest speed possible."},
    {kCommCol, 5, 5, false, "Maximum attempts to initialize modem.", kCount16},
    {kCommCol, 6, 5, false, "Time in seconds to wait for carrier detect signal after connection.", kCount16},
    {kCommCol, 7, kCommandWidth, true, "Command string to answer when a ring is detected."},
    {kCommCol, 8, kCommandWidth, true, "Command string to reset modem."},
    {kCommCol, 9, kCommandWidth, true, "Command string to take line off hook."},
    {kCommCol, 10, kCommandWidth, true, "Command string to place line on hook."},
    {kCommCol, 11, 5, false, "modem response delay in milliseconds (10=1/100 sec), see docs before changing",
     kCount16},
    {kCommCol, 12, 49, true, "Command string to initialize modem."},
    {kCommCol, 13, kCommandWidth, true, "Command string to dial out on modem."},
    {kCommCol, 14, 5, false, "Numeric code returned by modem after successful modem command.", kCount16},
    {kCommCol, 15, 5, false, "Numeric code returned by modem after error.", kCount16},
    {kCommCol, 16, 5, false, "Numeric code returned by modem for 300 baud connect.", kCount16},
    {kCommCol, 17, 5, false, "Numeric code returned by modem for 1200 baud connect.", kCount16},
    {kCommCol, 18, 5, false, "Numeric code returned by modem for 2400 baud connect.", kCount16},
    {kCommCol, 19, 5, false, "Numeric code returned by modem for 4800 baud connect.", kCount16},
    {kCommCol, 20, 5, false, "Numeric code returned by modem for 9600 baud connect.", kCount16},
};
static_assert(std::size(kCommForm) == kCommFields);

// The result-code slots of the rows from "Result code for OK" on.
constexpr int kResultRows[] = {rc_ok, rc_error, rc_300, rc_1200, rc_2400, rc_4800, rc_9600};

constexpr long kDefaultBaud = 2400;   // what 0 stands for
constexpr long kFallbackBaud = 9600;  // what a speed out of range becomes
// Also fits the int16_t of init_baud, whose limit is 32767.
constexpr long kHighestBaud = 19200;

// Maps the typed speed to the one kept in the record: 0 gives 2400, 38400 gives 9600, and 19200
// stays as it is. Values in between are not checked against a list of usual speeds, so 5000 is
// kept too.
long stored_baud(long typed) {
    if (typed == 0) return kDefaultBaud;
    if (typed < 0 || typed > kHighestBaud) return kFallbackBaud;
    return typed;
}

FormTexts comm_texts(const SystemConfig& c) {
    FormTexts t(kCommFields);
    // The record counts ports from 0 and the screen from 1, so a zero record shows port 1;
    // store_comm subtracts the 1 again.
    t[cf_port] = dec_text(c.comm_port + 1);
    t[cf_baud] = dec_text(c.init_baud);
    t[cf_tries] = dec_text(c.max_init_tries);
    t[cf_carrier] = dec_text(c.carrier_wait_secs);
    t[cf_answer] = slot_text(c.answer_cmd);
    t[cf_reset] = slot_text(c.reset_cmd);
    t[cf_offhook] = slot_text(c.offhook_cmd);
    t[cf_onhook] = slot_text(c.onhook_cmd);
    t[cf_delay] = dec_text(c.response_delay_ms);
    t[cf_init] = slot_text(c.init_cmd);
    t[cf_dial] = slot_text(c.dial_cmd);
    // Row i of the result codes takes its slot from kResultRows: for i = 2 the text is cf_300 and
    // the slot rc_300. The table keeps the screen order independent of the slot order in the
    // record.
    for (size_t i = 0; i < std::size(kResultRows); ++i) t[cf_ok + i] = dec_text(c.result_codes[kResultRows[i]]);
    return t;
}

void store_comm(const FormTexts& t, SystemConfig& c) {
    c.comm_port = field_value<int16_t>(text_number(t[cf_port]) - 1);
    c.init_baud = field_value<int16_t>(stored_baud(text_number(t[cf_baud])));
    c.max_init_tries = field_value<int16_t>(text_number(t[cf_tries]));
    c.carrier_wait_secs = field_value<int16_t>(text_number(t[cf_carrier]));
    // set_slot would keep only nine bytes of a 10-byte slot and cut the "|" after nine typed
    // characters. The slot may thus be full without a terminator, which slot_text allows for by
    // stopping at the slot's size.
    set_full_slot(c.answer_cmd, with_cr(t[cf_answer]));
    set_full_slot(c.reset_cmd, with_cr(t[cf_reset]));
    set_full_slot(c.offhook_cmd, with_cr(t[cf_offhook]));
    set_full_slot(c.onhook_cmd, with_cr(t[cf_onhook]));
    c.response_delay_ms = field_value<int16_t>(text_number(t[cf_delay]));
    set_full_slot(c.init_cmd, with_cr(t[cf_init]));
    // The dial command is stored without with_cr, so no "|" is added here, and set_slot keeps it
    // NUL-terminated.
    set_slot(c.dial_cmd, t[cf_dial]);
    for (size_t i = 0; i < std::size(kResultRows); ++i)
        c.result_codes[kResultRows[i]] = field_value<int16_t>(text_number(t[cf_ok + i]));
}

}  // namespace

// The tables and converters handed over must belong together, since the positions in the texts
// have a meaning only within one screen.
void system_parameters_screen(Quorcon& q) {
    run_system_screen(q, {frame_system, kParamLabels, kParamForm, param_texts, store_params});
}

// Has no enum for its fields; kDirSlots ties the rows to the record instead.
void system_paths_screen(Quorcon& q) {
    run_system_screen(q, {frame_paths, kPathLabels, kPathFields, path_texts, store_paths});
}

void communications_screen(Quorcon& q) {
    run_system_screen(q, {frame_comm, kCommLabels, kCommForm, comm_texts, store_comm});
}

}  // namespace qv
