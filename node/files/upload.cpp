// The Upload command: the names and descriptions the caller announces, the
// driver's run into area 1, and the testing, listing and crediting of what
// arrived (also of files the driver received under names nobody announced).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "formats/text.h"
#include "node/comm/display.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/users/limits.h"
#include "node/comm/log.h"
#include "node/files/file_session.h"
#include "node/files/archives.h"
#include "node/files/dszlog.h"
#include "node/files/file_areas.h"
#include "node/files/listing.h"
#include "node/files/listing_file.h"
#include "node/files/transfer.h"
#include "platform/dirsearch.h"
#include "platform/file.h"

namespace qv {

namespace {

// Takes an upload from the questions to the credit. upload_files checks that uploading is
// possible, has a protocol chosen and branches to upload_single or upload_batch, which collect
// UploadEntry records, confirm and run the driver into area 1. process_uploads then finds out what
// came: for a one-file protocol it looks for the announced file, for a batch it reads the driver's
// log and sets unannounced names aside in an orphan list. Accepted files pass test_upload and then
// credit_upload, which updates the caller's record and the listing.
constexpr int kErrOpen = 4;
constexpr int kErrNoSpace = 10;
constexpr int kUploaded = 10;
constexpr int kFreeText = 21;
constexpr int kColorError = 12;
constexpr int kColorTitle = 13;
constexpr int kColorAsk = 11;
constexpr int kColorAnswer = 14;
constexpr int kColorGood = 10;
constexpr int kColorBright = 15;
constexpr int kColorNormal = 7;
// Longer than the 12 characters of a full 8.3 name, so that an overlong name can be typed and
// refused by check_name.
constexpr int kNameMax = 14;
constexpr int kDescriptionMax = 45;
constexpr size_t kOrphanDescriptionMin = 8;
// The first length refused: 8 + 1 + 3 = 12 characters is the longest 8.3 name.
constexpr size_t kTooLong = 13;
constexpr int64_t kLocalPauseMs = 1000;
constexpr int64_t kNoProtocolPauseMs = 2000;
constexpr int64_t kExistsPauseMs = 1000;
constexpr const char* kPrivateHint = "Start description with '/' (no quotes) for private upload.";
constexpr const char* kOrphanList = "orphan.lst";

// One file the caller announces.
struct UploadEntry {
    std::string file_name;    // the 8.3 name typed
    std::string description;  // a leading "/" makes the upload private
};

bool screen_there(const FileSession& n, const std::string& dir, const char* stem) {
    // The extension is left open, so one variant of the screen under whatever extension is enough.
    return !plat::find_files(n.paths, dir + stem + ".*").empty();
}

// Area numbers start at 1 for the caller but at 0 in area_path.
std::string area1(const FileSession& n) { return area_path(n, 0); }
std::string protocol_name(const FileSession& n) { return std::string(slot_text(current_protocol(n).name)); }
int64_t free_bytes(const FileSession& n) { return plat::disk_free_bytes(n.paths.resolve(area1(n))); }

// Whether `name` lies in area 1.
bool arrived(const FileSession& n, const std::string& name) { return !find_in_dir(n, area1(n), name).empty(); }

// "again" asks for another name, "end" gives up the command; upload_batch treats both as not
// accepted.
enum class NameCheck { ok, again, end };

// A name typed for an upload: a plain DOS name that exists nowhere yet.
NameCheck check_name(FileSession& n, const std::string& name, bool batch) {
    // The tests run from the form of the name to the search of the areas, so the search sees only
    // plain names.
    if (name.size() >= kTooLong) {
        out_color_str(n, kColorError, batch ? "Invalid file name!\r\n" : "\r\nInvalid file name!");
        return NameCheck::again;
    }
    if (batch && plat::has_wildcards(name)) {
        out_color_str(n, kColorError, "Wildcards not allowed\r\n");
        return NameCheck::again;
    }
    // The name is later joined to the path of area 1, so a drive, a directory or ".." in it could
    // lead out of that area.
    if (name.find_first_of(":\\/") != std::string::npos || name.find("..") != std::string::npos) {
        out_color_str(n, kColorError, "\rPaths or drive specifiers not allowed in file names.\r\n");
        return NameCheck::again;
    }
    if (!plain_dos_name(name)) {
        out_color_str(n, kColorError, batch ? "Invalid file name!\r\n" : "\r\nInvalid file name!");
        return NameCheck::again;
    }
    // Area 1 receives the upload: a file there (its private listing, or one
    // in an area the caller may not see) would be written over.
    if (find_file(n, name, 1) || arrived(n, name)) {
        out_color_str(n, kColorError, "  That file exists already!\n\r");
        syslog(n, kFreeText, "Upload denied. File " + upper(name) + " exists already.");
        // In a batch the caller may go on with another name; a single upload ends here.
        return batch ? NameCheck::again : NameCheck::end;
    }
    return NameCheck::ok;
}

std::string ask_description(FileSession& n) {
    if (n.call.user.flags & (uf_ansi_color | uf_ansi_mono)) {
        // The cursor moves 46 columns right, prints "]" and moves 46 back. As the bracket itself
        // takes a column, the cursor ends one past the "[" side, with 45 columns left for the
        // text.
        out_color_str(n, kColorAsk, "Description [\033[46C]\033[46D");
    } else {
        // Without cursor control a ruler is drawn above the prompt. 27 blanks and "[" make 28
        // characters, the length of "Description (45 chars max): ", so the first dash stands over
        // the first typed character.
        out_color_str(n, kColorAsk, "\r" + std::string(27, ' ') + "[" + std::string(kDescriptionMax, '-') + "]" +
                                        "\r\nDescription (45 chars max): ");
    }
    set_color(n, kColorNormal);
    // One more than the field, for the terminating zero.
    char buf[kDescriptionMax + 1] = {};
    get_line_color(n, kColorAnswer, buf, kDescriptionMax);
    return description_text(buf);
}

// The uploaded file in area 1 is listed and credited.
int credit_upload(FileSession& n, const std::string& name, std::string description) {
    const std::string dir = area1(n);
    (void)touch_file(n, dir + name);
    std::string dos_found;
    const std::string host = find_in_dir(n, dir, name, &dos_found);
    // Nothing is credited or logged unless the file can be found in area 1.
    if (host.empty()) return 0;
    // The lookup returns the directory with the name; cutting off the directory leaves the name as
    // stored, which goes into the log and the listing.
    const std::string stored = dos_found.substr(dir.size());
    const int64_t size = plat::file_size(host);
    UserRecord& u = n.call.user;
    // The additions saturate, so a full counter stays at its maximum and does not wrap to a small
    // number that would spoil the ratios.
    u.uploads = add_sat16(u.uploads, 1);
    // Kilobytes are 1000 bytes, rounded down: a file of 1999 bytes adds 1, one of 999 adds 0.
    u.up_k = add_sat16(u.up_k, static_cast<long>(size / 1000));
    const bool is_private = !description.empty() && description.front() == '/';
    char text[96];
    std::snprintf(text, sizeof text, "%s%s, %.lu bytes", is_private ? "(private) " : "", upper(stored).c_str(),
                  static_cast<unsigned long>(size));
    syslog(n, kUploaded, text);
    n.cfg.total_uploads = add_sat32(n.cfg.total_uploads, 1);
    n.cfg.total_up_bytes = add_sat32(n.cfg.total_up_bytes, size);
    // The "/" is only a mark and is removed before listing: "/my notes" is listed as private with
    // the text "my notes". An empty description is public.
    if (is_private) description.erase(0, 1);
    add_listing_entry(n, stored, description, is_private);
    return 1;
}

// Tests one arrived file and lists it; 1 when it was listed.
int accept_upload(FileSession& n, std::string name, const std::string& description) {
    const int r = test_upload(n, name);
    // 0 means the file failed its test: it counts as a bad upload and is neither listed nor
    // credited.
    if (r == 0) {
        n.call.user.bad_uploads = add_sat16(n.call.user.bad_uploads, 1);
        return 0;
    }
    // After a result of 2 the file goes by another name, left in n.files. It is read at once,
    // before a test of the next file can replace it.
    if (r == 2) name = n.files.converted_name;
    return credit_upload(n, name, description);
}

void report_logged(FileSession& n, const TransferLogEntry& e) {
    out_color_str(n, kColorBright, "\r\n" + std::string(slot_text(e.file_name)) + "  " + std::to_string(e.bytes) +
                                       " bytes  " + std::to_string(unsigned{e.cps}) + " cps");
}

std::string orphan_description(FileSession& n, const std::string& name) {
    out_color_str(n, kColorAsk, "\r\nEnter a description for " + name + ": ");
    for (;;) {
        char buf[kDescriptionMax + 1] = {};
        get_line_color(n, kColorBright, buf, kDescriptionMax);
        // Checked after each input, so a hang-up ends the loop with a stock text and the file that
        // arrived can still be listed.
        if (!test_cd(n)) return "No description given.";
        const std::string text = description_text(buf);
        // The length is that of the cleaned text and includes a leading "/": "/abcdefg" has 8
        // characters and is accepted.
        if (text.size() >= kOrphanDescriptionMin) return text;
        out_color_str(n, kColorError, "Enter a longer description: ");
    }
}

// Files the driver received under names the caller did not announce.
int process_orphans(FileSession& n, const std::string& host_list) {
    std::string data;
    if (!plat::read_whole_file(host_list, data)) return 0;
    int listed = 0;
    // The list holds raw TransferLogEntry records back to back as process_batch_log wrote them;
    // the division drops an incomplete record at the end.
    const size_t count = data.size() / sizeof(TransferLogEntry);
    for (size_t i = 0; i < count; ++i) {
        TransferLogEntry e;
        // Copied out because the bytes of a string cannot be relied on to be aligned for the
        // record.
        std::memcpy(&e, data.data() + i * sizeof e, sizeof e);
        const std::string name = logged_base_name(e);
        // The log may name a file that is not in area 1; it is skipped without counting as a bad
        // upload.
        if (!arrived(n, name)) continue;
        report_logged(n, e);
        const int r = test_upload(n, name);
        if (r == 0) {
            n.call.user.bad_uploads = add_sat16(n.call.user.bad_uploads, 1);
            continue;
        }
        const std::string listed_name = r == 2 ? n.files.converted_name : name;
        if (i == 0) {
            out_color_str(n, kColorBright, kPrivateHint);
            out_str(n, "\r\n");
        }
        listed += credit_upload(n, listed_name, orphan_description(n, upper(name)));
    }
    return listed;
}

// What the driver's log says arrived, matched against the announced names.
int process_batch_log(FileSession& n, const std::vector<UploadEntry>& entries, bool& ok) {
    // `ok` tells "the log could not be processed" apart from "nothing was listed", as both return
    // 0.
    ok = false;
    const std::string log(slot_text(current_protocol(n).log_name));
    const std::string host_log = protocol_file(n, log);
    std::string text;
    if (!plat::read_whole_file(host_log, text)) {
        errlog(n, kErrOpen, std::string(slot_text(n.cfg.protocols_dir)) + log);
        return 0;
    }
    plat::File orphans;
    // Truncating creates an empty list each time, so records of an earlier upload are not
    // processed again.
    if (plat::open_file(orphans, protocol_file(n, kOrphanList), plat::Access::read_write, plat::Share::deny_write,
                        plat::Create::truncate) != plat::IoErr::ok) {
        errlog(n, kErrOpen, kOrphanList);
        return 0;
    }
    ok = true;
    int listed = 0;
    for (const TransferLogEntry& e : parse_transfer_log(text)) {
        const std::string name = logged_base_name(e);
        const UploadEntry* match = nullptr;
        // Names are compared without regard to case. If the same name was announced twice, the
        // later entry supplies the description.
        for (const UploadEntry& u : entries)
            if (upper(u.file_name) == upper(name)) match = &u;
        // Set aside for process_orphans, which asks for a description once the announced files are
        // done.
        if (!match) {
            (void)orphans.write(&e, sizeof e);
            continue;
        }
        if (!arrived(n, name)) continue;
        report_logged(n, e);
        listed += accept_upload(n, match->file_name, match->description);
    }
    // Closed here so that the records are written out before process_orphans opens the same file
    // by its path.
    orphans.close();
    (void)plat::remove_file(host_log);
    return listed;
}

void thank_caller(FileSession& n) {
    if (screen_there(n, n.main_screens, "UPTHANX")) {
        showa(n, scr_main_screens, "UPTHANX");
    } else {
        out_color_str(n, kColorBright, "\r\nThanks for the upload!");
    }
}

void process_uploads(FileSession& n, const std::vector<UploadEntry>& entries) {
    // Chosen by the same test as in upload_files, so a single upload arrives here with exactly one
    // entry. `entries` must not be empty.
    const bool single = current_protocol(n).max_files <= 1;
    int listed = 0;
    const std::string host_orphans = protocol_file(n, kOrphanList);
    if (single) {
        const UploadEntry& e = entries.front();
        if (!arrived(n, e.file_name)) {
            // A file that never arrived counts against the caller, and the return skips the time
            // credit.
            n.call.user.bad_uploads = add_sat16(n.call.user.bad_uploads, 1);
            return;
        }
        listed = accept_upload(n, e.file_name, e.description);
        if (listed == 0) return;
    } else {
        bool ok = false;
        listed = process_batch_log(n, entries, ok);
        // Without a readable log there is no telling what came, so neither time nor thanks are
        // given.
        if (!ok) return;
        listed += process_orphans(n, host_orphans);
    }
    // Credits the seconds measured by run_protocol. A batch gets here even if no file was listed;
    // a single upload only with a listed file.
    adjust_time(n, 2, static_cast<long>(n.files.transfer_secs));
    dumpRbuf(n);
    (void)plat::remove_file(host_orphans);
    if (listed > 0) thank_caller(n);
}

void upload_single(FileSession& n) {
    cls(n);
    out_color_str(n, kColorTitle, protocol_name(n) + " upload.  " + std::to_string(free_bytes(n)) +
                                      " bytes free on upload drive.");
    std::string name;
    for (;;) {
        // Checked before each question, so a hang-up ends the loop and does not keep it asking.
        if (!test_cd(n)) return;
        out_color_str(n, kColorAsk, "\n\n\rName of file to upload: ");
        name = read_answer(n, kColorAnswer, kNameMax);
        if (name.empty()) return;
        const NameCheck c = check_name(n, name, false);
        if (c == NameCheck::ok) break;
        if (c == NameCheck::end) {
            wait_ms(n, kExistsPauseMs);
            cls(n);
            return;
        }
    }
    out_color_str(n, kColorGood, "  ok");
    out_str(n, "\r\n");
    out_color_str(n, kColorError, kPrivateHint);
    out_str(n, "\r\n");
    // The name is put in upper case here, and the same form goes to the driver and to the later
    // search.
    std::vector<UploadEntry> entries{{upper(name), ask_description(n)}};
    if (!confirm_transfer(n, false)) return;
    // A failed run ends a single upload at once, with no bad upload counted and no time credited.
    if (run_protocol(n, slot_text(current_protocol(n).upload_cmd), entries.front().file_name, area1(n)) != 0) return;
    process_uploads(n, entries);
}

void upload_batch(FileSession& n) {
    const int max = current_protocol(n).max_files;
    cls(n);
    out_color_str(n, kColorTitle, protocol_name(n) + " upload (" + std::to_string(max) +
                                      " max), no wildcards, (Enter) on blank line when done.\r\n");
    out_color_str(n, kColorBright, std::to_string(free_bytes(n)) + " bytes free on upload drive.\r\n");
    std::vector<UploadEntry> entries;
    int number = 1;
    // Ends at the protocol's limit, on a hang-up, or at a blank name.
    while (static_cast<int>(entries.size()) < max && test_cd(n)) {
        out_color_str(n, kColorAsk, "\r\nFile " + std::to_string(number) + ": ");
        const std::string name = read_answer(n, kColorAnswer, kNameMax);
        if (name.empty()) break;
        if (check_name(n, name, true) != NameCheck::ok) continue;
        // Advanced only for an accepted name, so a refused one is asked for again under the same
        // number.
        ++number;
        out_color_str(n, kColorGood, "  ok\n\r");
        if (entries.empty()) {
            out_color_str(n, kColorError, kPrivateHint);
            out_str(n, "\r\n");
        }
        entries.push_back({upper(name), ask_description(n)});
        // A description that filled its field ended without the caller's Enter.
        if (static_cast<int>(entries.back().description.size()) == kDescriptionMax) out_str(n, "\r\n");
    }
    // If the caller hangs up during the questions, the announced names are dropped and the driver
    // is not run.
    if (entries.empty() || !test_cd(n)) return;
    if (!confirm_transfer(n, false)) return;
    // Unlike the single upload, the exit status is not looked at: a batch may end early with some
    // files complete, and the log tells which.
    run_protocol(n, slot_text(current_protocol(n).upload_cmd), entries.front().file_name, area1(n));
    process_uploads(n, entries);
}

}  // namespace

void upload_files(FileSession& n) {
    if (n.call.local_call) {
        out_color_str(n, kColorError, "\r\nCan not upload files in Local Mode.");
        wait_ms(n, kLocalPauseMs);
        return;
    }
    if (n.protocols.not_configured) {
        out_color_str(n, kColorError, "\r\nProtocols not configured, cannot transfer files.");
        wait_ms(n, kNoProtocolPauseMs);
        return;
    }
    // Must precede the space check, which reads the path of the first area.
    if (area_count(n) == 0) return;
    const int64_t need = int64_t{n.cfg.min_upload_space_k} * 1000;
    const int64_t free = free_bytes(n);
    // A negative count is refused as well, even if the configured minimum is 0. With a minimum of
    // 500 the drive needs 500000 bytes free.
    if (free < 0 || free < need) {
        errlog(n, kErrNoSpace, " ");
        return;
    }
    const std::string screens(slot_text(n.board().screens_path));
    if (screen_there(n, screens, "BEFOREUP")) showa(n, scr_screens, "BEFOREUP");
    if (!choose_protocol(n)) return;
    // confirm_transfer only ever sets this flag, so a choice left from an earlier transfer has to
    // be cleared first.
    n.files.goodbye = false;
    // Taken after choose_protocol, which settles the record in use. Its old list and log are
    // removed next, so that entries of an earlier run are not taken for this one.
    const ProtocolRecord& p = current_protocol(n);
    (void)plat::remove_file(protocol_file(n, slot_text(p.download_list)));
    (void)plat::remove_file(protocol_file(n, slot_text(p.log_name)));
    if (p.max_files <= 1) {
        upload_single(n);
    } else {
        upload_batch(n);
    }
    // Acted on only after the uploads are processed, so the credit is given before the logoff. It
    // also holds if the transfer failed, and the AFTERUP screen is then skipped.
    if (n.files.goodbye) {
        n.files.goodbye = false;
        auto_logoff(n);
        return;
    }
    if (screen_there(n, screens, "AFTERUP")) showa(n, scr_screens, "AFTERUP");
}

}  // namespace qv
