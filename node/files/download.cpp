// The Download command: one file, one transfer per marked file, a batch
// typed by the caller (wildcards allowed) or a batch of the marked files,
// and the crediting of what the driver's log says went through.
#include <array>
#include <cstdio>
#include <string>

#include "formats/text.h"
#include "node/comm/display.h"
#include "node/comm/mouse.h"
#include "node/comm/terminal.h"
#include "node/users/limits.h"
#include "node/comm/log.h"
#include "node/files/file_session.h"
#include "node/files/dszlog.h"
#include "node/files/file_areas.h"
#include "node/files/listing.h"
#include "node/files/listing_file.h"
#include "node/files/transfer.h"
#include "platform/dirsearch.h"
#include "platform/file.h"

namespace qv {

namespace {

// Takes a caller from the Download command to a finished transfer and books the result.
// download_files checks that a transfer is possible, has a protocol chosen and follows one of four
// paths, by whether the protocol takes one file or many and whether files are marked. Single
// transfers hand the driver a path; batches collect admitted files in a DownloadList, which is
// closed before send_batch starts the driver. One DownloadBudget goes through the whole command.
// Credit is given only afterwards, when process_download_log reads the driver's log.
constexpr int kErrOpen = 4;
constexpr int kDownloaded = 11;
constexpr int kColorError = 12;
constexpr int kColorTitle = 13;
constexpr int kColorAsk = 11;
constexpr int kColorAnswer = 14;
constexpr int kColorGood = 10;
constexpr int kColorBright = 15;
constexpr int kEnter = 13;
constexpr int kNameMax = 14;
constexpr int64_t kLocalPauseMs = 1000;
constexpr int64_t kNoProtocolPauseMs = 2000;
constexpr int kDownloadHours = 2;
constexpr const char* kWildList = "w.tmp";

// Any extension counts as a hit. The stem is appended directly, so the screens path must bring its
// own trailing separator.
bool screen_there(const FileSession& n, const char* stem) {
    return !plat::find_files(n.paths, std::string(slot_text(n.board().screens_path)) + stem + ".*").empty();
}

std::string protocol_name(const FileSession& n) { return std::string(slot_text(current_protocol(n).name)); }

std::string ask_name(FileSession& n, const std::string& prompt) {
    out_color_str(n, kColorAsk, prompt);
    return read_answer(n, kColorAnswer, kNameMax);
}

// The download list the driver reads, one full path a line.
class DownloadList {
public:
    // Truncates what an earlier batch left, so the driver sees only this batch's paths. On false
    // the callers give up before asking for any file.
    bool create(FileSession& n) {
        const std::string name(slot_text(current_protocol(n).download_list));
        if (plat::open_file(f_, protocol_file(n, name), plat::Access::read_write, plat::Share::deny_write,
                            plat::Create::truncate) != plat::IoErr::ok) {
            errlog(n, kErrOpen, name);
            return false;
        }
        return true;
    }
    void add(const std::string& host_path) {
        const std::string line = host_path + "\r\n";
        (void)f_.write(line.data(), line.size());
    }
    void close() { f_.close(); }

private:
    plat::File f_;
};

// Credits what the driver's log names and deletes the log.
void process_download_log(FileSession& n) {
    const std::string log(slot_text(current_protocol(n).log_name));
    const std::string host = protocol_file(n, log);
    std::string text;
    // Without a log nothing is credited, even if the driver did send something.
    if (!plat::read_whole_file(host, text)) {
        errlog(n, kErrOpen, std::string(slot_text(n.cfg.protocols_dir)) + log);
        return;
    }
    UserRecord& u = n.call.user;
    for (const TransferLogEntry& e : parse_transfer_log(text)) {
        const int32_t bytes = e.bytes;
        // Thousands of bytes, rounded down: 1999 bytes count as 1, and 999 bytes as 0, though the
        // file still adds one to the download counts.
        const long kb = bytes / 1000;
        u.down_k_today = add_sat16(u.down_k_today, kb);
        u.downloads = add_sat16(u.downloads, 1);
        u.down_k = add_sat16(u.down_k, kb);
        // Subtracted in 64 bits and held at INT32_MIN so that it cannot wrap. The rest may go
        // below zero: 100 left and a file of 250000 bytes give -150.
        n.call.time.k_left = static_cast<int32_t>(std::max<int64_t>(INT32_MIN, int64_t{n.call.time.k_left} - kb));
        n.cfg.total_downloads = add_sat32(n.cfg.total_downloads, 1);
        n.cfg.total_down_k = add_sat32(n.cfg.total_down_k, kb);
        const std::string name = upper(logged_base_name(e));
        syslog(n, kDownloaded, name + " " + std::to_string(bytes) + " bytes");
        const std::string& w = n.files.work_name;
        // A sent file whose name begins with work_name is deleted from the temp directory. The
        // prefix test leaves the extension open; an empty work_name would match every name, hence
        // the first check. The logged name is upper-cased, so work_name has to be in capitals to
        // match.
        if (!w.empty() && name.compare(0, w.size(), w) == 0) {
            const std::string work = find_in_dir(n, temp_dir(n), name);
            if (!work.empty()) (void)plat::remove_file(work);
        }
        out_color_str(n, kColorBright,
                      "\r\n" + name + "  " + std::to_string(bytes) + " bytes  " + std::to_string(unsigned{e.cps}) + " cps");
    }
    (void)plat::remove_file(host);
    // The log is gone by now; left in place, it could be read again after the next marked file and
    // credited twice.
    check_time(n);
}

// One file by name: found, admitted, confirmed, sent.
void download_one(FileSession& n, DownloadBudget& b, std::string name) {
    // An empty name means that the caller is asked; download_each_marked passes the name of a
    // marked entry instead.
    if (name.empty()) {
        cls(n);
        out_color_str(n, kColorTitle, protocol_name(n) + " download requested. (Enter)=abort.");
        out_str(n, "\r\n");
        allowance_line(n, b);
        name = ask_name(n, "\n\rFile to download: ");
        if (name.empty()) return;
    }
    if (!find_file(n, name, 1)) {
        out_color_str(n, kColorError, "File not found!");
        return;
    }
    // find_file has left the size and path of its hit in n.files, and both the admission and the
    // driver's command line use them from there.
    if (!admit_download(n, b, n.files.found_size, 0)) return;
    if (!confirm_transfer(n, true)) return;
    run_protocol(n, slot_text(current_protocol(n).download_cmd), n.paths.resolve(n.files.found_path), {});
    process_download_log(n);
}

// Takes the first marked entry off the list; its file name.
std::string take_first_marked(FileSession& n) {
    // The list must not be empty. The name is copied out before remove_marked drops the entry it
    // comes from.
    const std::string name = entry_name(slot_text(n.files.marked.front().line));
    remove_marked(n, 0);
    return name;
}

void download_each_marked(FileSession& n, DownloadBudget& b) {
    // Each entry leaves the list before its transfer, so the loop moves on even when a file is
    // missing or refused, and a marked file gets one try.
    while (!n.files.marked.empty() && test_cd(n)) {
        cls(n);
        const std::string name = take_first_marked(n);
        out_color_str(n, kColorAsk, "File " + std::to_string(b.file_number) + ": ");
        out_color_str(n, kColorAnswer, name + "\n\r");
        ++b.file_number;
        download_one(n, b, name);
        if (n.files.marked.empty()) return;
        cls(n);
        out_color_str(n, kColorBright,
                      "\r\n" + std::to_string(n.files.marked.size()) + " marked file(s) ready for downloading.");
        out_color_str(n, kColorGood, "\r\nDo you want to continue");
        // Any answer but Y stops here and leaves the remaining files marked.
        if (ask_yes(n, kColorGood) != 'Y') return;
    }
}

// Sends a collected batch.
void send_batch(FileSession& n, DownloadBudget& b) {
    if (b.files == 0) return;
    // Each file was already admitted in batch_add; this call passes size 0, and its result does
    // not hold the batch back.
    admit_download(n, b, 0, 1);
    if (!confirm_transfer(n, true)) return;
    // No path is passed, because the driver takes the names from the download list.
    run_protocol(n, slot_text(current_protocol(n).download_cmd), {}, std::string(slot_text(n.cfg.protocols_dir)));
    process_download_log(n);
}

// Adds a found file to the batch; false when it was refused.
bool batch_add(FileSession& n, DownloadBudget& b, DownloadList& list, const std::string& dos_path, int64_t size) {
    // Admission comes first, so a refused file is neither listed nor counted. file_number numbers
    // the prompts, while files tells send_batch whether there is anything to send.
    if (!admit_download(n, b, size, 0)) return false;
    list.add(n.paths.resolve(dos_path));
    ++b.file_number;
    ++b.files;
    return true;
}

// The matches of a wildcard, each admitted in turn; false when one was refused.
bool batch_wildcard(FileSession& n, DownloadBudget& b, DownloadList& list, const std::string& pattern) {
    out_color_str(n, kColorAnswer, "Wildcard search, please wait. ");
    const int count = list_matching_files(n, pattern);
    if (count == 0) {
        out_color_str(n, kColorError, " No matches!");
    } else {
        out_color_str(n, kColorGood, " " + std::to_string(count) + " matches.");
    }
    out_str(n, "\r\n");
    std::string text;
    // No match is not a refusal: true lets the caller go on typing names.
    if (count == 0 || !plat::read_whole_file(n.paths.resolve(temp_dir(n) + kWildList), text)) return true;
    for (const std::string& line : split_text_lines(text, 256)) {
        char path[256] = {}, name[64] = {};
        long size = 0;
        // Each line holds path, name and size, parted by blanks; a line without all three is
        // skipped. The widths 255 and 63 leave room for the closing zero in the buffers.
        if (std::sscanf(line.c_str(), "%255s %63s %ld", path, name, &size) != 3) continue;
        allowance_line(n, b);
        out_color_str(n, kColorAsk, "\n\rFile " + std::to_string(b.file_number) + ": ");
        out_color_str(n, kColorAnswer, std::string(name) + "\r\n");
        // Matches admitted before the refusal stay in the batch.
        if (!batch_add(n, b, list, path, size)) return false;
    }
    return true;
}

void download_batch_typed(FileSession& n, DownloadBudget& b) {
    DownloadList list;
    if (!list.create(n)) return;
    cls(n);
    out_color_str(n, kColorTitle, protocol_name(n) + " download, wildcards ok, (Enter) on a blank line when done.\r\n");
    while (test_cd(n)) {
        allowance_line(n, b);
        const std::string name = ask_name(n, "\n\rFile " + std::to_string(b.file_number) + ": ");
        if (name.empty()) break;
        // A pattern adds its matches itself and skips the single lookup below. If one of them is
        // refused, the typing ends and what was collected so far is sent.
        if (plat::has_wildcards(name)) {
            if (!batch_wildcard(n, b, list, name)) break;
            continue;
        }
        if (!find_file(n, name, 1)) {
            out_color_str(n, kColorError, "File not found!");
            out_str(n, "\r\n");
            continue;
        }
        out_color_str(n, kColorGood, "  ok");
        if (!batch_add(n, b, list, n.files.found_path, n.files.found_size)) break;
    }
    // Reached by a blank name, a refusal or a failed test_cd alike; send_batch returns at once if
    // no file was added.
    list.close();
    send_batch(n, b);
}

// The question before a batch of the marked files: 'A', 'D' (or 0 when lost).
int marked_batch_choice(FileSession& n) {
    // The columns, counted from 1, of the three buttons in the mouse prompt below: "[ Abort ]"
    // fills 3 to 11, for example. Their order matches the letters "ARD", so prompt, columns and
    // letters must change together.
    static constexpr std::array<ClickColumns, 3> kClicks = {{{3, 11}, {16, 31}, {36, 47}}};
    for (;;) {
        if (!test_cd(n)) return 0;
        reset_color(n);
        cls(n);
        out_color_str(n, n.call.prompt_color,
                      std::to_string(n.files.marked.size()) + " file(s) marked for downloading.");
        out_color_str(n, n.call.prompt_color,
                      n.call.mouse_mode ? "\r\n\n  [ Abort ]    [ Review files ]    [ Download ] "
                                        : "\r\n\n(A)bort, (R)eview Files, (Enter)=download? ");
        int k = get_key(n);
        if (k == kKeyLost) return 0;
        if (k == kKeyMouse) {
            k = read_mouse_report(n) ? choice_click(n, kClicks, "ARD") : 0;
            // Zero from the mouse has to be caught here, since further down a zero key counts as
            // Enter and would start the download.
            if (k == 0) {
                out_color_str(n, kColorError, "\r\nInvalid mouse input!");
                continue;
            }
        }
        k = upper(k);
        if (k == kEnter || k == 0 || k == 'D') return 'D';
        if (k == 'A') return 'A';
        // The loop then draws the question again with the new count. If the review emptied the
        // list, choosing download sends nothing, as no file gets into the batch.
        if (k == 'R') review_marked(n);
    }
}

void download_batch_marked(FileSession& n, DownloadBudget& b) {
    DownloadList list;
    if (!list.create(n)) return;
    // Up to this point no entry has been taken, so an abort keeps all the marks.
    if (marked_batch_choice(n) != 'D') return;
    cls(n);
    while (!n.files.marked.empty() && test_cd(n)) {
        const std::string name = take_first_marked(n);
        allowance_line(n, b);
        out_color_str(n, kColorAsk, "\r\nFile " + std::to_string(b.file_number) + ": " + name + "\r\n");
        if (!find_file(n, name, 1)) {
            out_color_str(n, kColorError, "File not found!");
            out_str(n, "\r\n");
            continue;
        }
        out_color_str(n, kColorGood, "  ok\r");
        // The refused file has already left the marked list; those after it stay marked, and those
        // before it are sent.
        if (!batch_add(n, b, list, n.files.found_path, n.files.found_size)) break;
    }
    list.close();
    send_batch(n, b);
}

}  // namespace

void download_files(FileSession& n) {
    if (n.call.local_call) {
        out_color_str(n, kColorError, "\r\nCannot download files in local mode!");
        wait_ms(n, kLocalPauseMs);
        return;
    }
    if (n.protocols.not_configured) {
        out_color_str(n, kColorError, "\r\nProtocols not configured, cannot transfer files.");
        wait_ms(n, kNoProtocolPauseMs);
        return;
    }
    if (!hours_ok(n, kDownloadHours) || !check_ratios(n)) return;
    if (screen_there(n, "BEFOREDN")) showa(n, scr_screens, "BEFOREDN");
    if (!choose_protocol(n)) return;
    // Cleared first, so that a value left from an earlier transfer cannot log the caller off after
    // this one.
    n.files.goodbye = false;
    // An old list and log are removed before the driver runs, so that a log found later does not
    // credit a former transfer.
    const ProtocolRecord& p = current_protocol(n);
    (void)plat::remove_file(protocol_file(n, slot_text(p.download_list)));
    (void)plat::remove_file(protocol_file(n, slot_text(p.log_name)));
    DownloadBudget b = start_budget(n);
    const bool single = p.max_files <= 1;
    // Taken once, before the marked list shrinks, so exactly one of the four branches below runs.
    const bool marked = !n.files.marked.empty();
    if (single && !marked) download_one(n, b, {});
    if (single && marked) download_each_marked(n, b);
    if (!single && !marked) download_batch_typed(n, b);
    if (!single && marked) download_batch_marked(n, b);
    if (n.files.goodbye) {
        n.files.goodbye = false;
        auto_logoff(n);
        // If the line is still up after auto_logoff, the command goes on to the closing screen as
        // usual.
        if (!test_cd(n)) return;
    }
    if (screen_there(n, "AFTERDN")) showa(n, scr_screens, "AFTERDN");
}

}  // namespace qv
