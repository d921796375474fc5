// The archivers and the virus scanner as the node runs them: tool sets by
// extension, upload tests and conversion, the caller's archive of extracted
// files.
#include "node/files/archives.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "formats/text.h"
#include "node/comm/console.h"
#include "node/comm/terminal.h"
#include "node/comm/log.h"
#include "node/files/file_session.h"
#include "node/files/file_areas.h"
#include "node/files/listing_file.h"
#include "platform/dirsearch.h"
#include "platform/file.h"
#include "platform/spawn.h"

namespace qv {

namespace {

// Runs the external archivers and the virus scanner and decides by their exit status what becomes
// of an upload. test_upload leads through it: exempt and plain files branch off early, other
// archives are converted to the default format or tested as they are, and a failure ends in
// reject_upload. Each program is started through tool_status, which cuts it off from the caller's
// input and returns its status. Unpacking, scanning and packing work in one shared directory, so
// its contents must belong to the upload at hand.
constexpr int kErrFree = 3;
constexpr int kColorError = 12;
constexpr int kColorGood = 10;
constexpr int kColorBright = 15;
constexpr int kFreeText = 21;
constexpr int kConverted = 23;
constexpr int kArchiveEvent = 26;
// Length of a full 8.3 name: eight, the dot and three.
constexpr size_t kScannerNameMax = 12;
// The dot and three letters, as in ".GIF".
constexpr size_t kExceptionMax = 4;
constexpr int kTestingLevel = 3;       // upload_flags bits 0-1
constexpr int kLevelIntegrity = 1;
constexpr int kLevelScan = 2;
constexpr uint16_t kDeleteBad = 1u << 2;
constexpr int kMaxMarkedForArchive = 19;
// Width of name, padding, size and date together in a marked entry's line.
constexpr int kArchiveSizeColumn = 31;
constexpr size_t kDosStemMax = 8;
constexpr int kMaxTrashCopies = 999;
constexpr const char* kTempList = "templist.tmp";

// The format number selects the form of the command line in unpack_upload and extract_member. The
// switches carry their own blanks because they are joined directly to the file name, as " e " +
// "FOO.LZH".
constexpr std::array<ToolSet, 3> kToolSets = {{
    {1, ".ZIP", "PKZIP.EXE", " -v ", "PKUNZIP.EXE", "", "PKUNZIP.EXE", "", "PKZIP.EXE", " -a ", "PKUNZIP.EXE",
     " -t "},
    {2, ".LZH", "LHARC.EXE", " l ", "LHARC.EXE", " e ", "LHARC.EXE", " e ", "LHARC.EXE", " a ", "LHARC.EXE",
     " t "},
    {3, ".PAK", "PAK.EXE", " l ", "PAK.EXE", " e ", "PAK.EXE", " e ", "PAK.EXE", " a ", "PAK.EXE", " t "},
}};

// Counts from the last dot and keeps it: "a.b.zip" gives ".ZIP", a name without a dot gives "".
std::string extension_of(std::string_view name) {
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : upper(name.substr(dot));
}

// Cuts at the first dot, unlike extension_of: "a.b.zip" gives "a".
std::string stem_of(std::string_view name) { return std::string(name.substr(0, name.find('.'))); }

std::string without_slash(std::string dir) {
    if (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    return dir;
}

std::string host_of(const FileSession& n, const std::string& dos) { return n.paths.resolve(dos); }
std::string area1(const FileSession& n) { return area_path(n, 0); }
int testing_level(const FileSession& n) { return n.cfg.upload_flags & kTestingLevel; }

// The tool set of a file; an unknown extension is named to the caller.
ToolSet select_tools(FileSession& n, std::string_view name) {
    const ToolSet t = tool_set_for(name);
    if (t.format == 0)
        out_color_str(n, kColorError, "\r\nInvalid compression format: " + extension_of(name) + "\r\n");
    return t;
}

bool excepted(FileSession& n, std::string_view name) {
    // Needs a table that is not empty; test_upload checks that before it calls this.
    const FileArea& a = n.files.table.front();
    if (!(a.upload_restrictions & ur_compressed_except)) return false;
    std::string text;
    // Without a readable UPEXCEPT.DAT nothing is exempt.
    if (!plat::read_whole_file(host_of(n, std::string(slot_text(n.board().startup_path)) + "UPEXCEPT.DAT"), text))
        return false;
    const std::string ext = extension_of(name);
    // An empty line names no extension: files without one are not exempt.
    if (ext.empty()) return false;
    for (std::string line : split_text_lines(text, 64)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.pop_back();
        // Only the first four characters count, so a line may carry a remark: ".GIF pictures"
        // exempts ".GIF".
        if (!line.empty() && upper(line.substr(0, kExceptionMax)) == ext) return true;
    }
    return false;
}

// Unpacks an upload of area 1 into the work directory.
bool unpack_upload(FileSession& n, const std::string& name, const ToolSet& t) {
    const std::string work = temp_dir(n);
    std::string host_work = host_of(n, work);  // with its trailing separator
    if (host_work.empty() || host_work.back() != '/') host_work += '/';
    bool ok = false;
    if (t.format == 1) {
        // ZIP and PAK run in area 1, where the bare name finds the upload, and get the work
        // directory as their target.
        ok = run_tool(n, t.unpack_tool, name + " " + without_slash(host_work), false, area1(n));
    } else if (t.format == 2) {
        const std::string from = host_of(n, area1(n) + name), to = host_of(n, work + name);
        // The LZH command names no target directory, so the upload is moved into the work
        // directory, unpacked there and moved back. If both paths are the same file nothing is
        // moved or run, and the result is a failure.
        if (upper(from) != upper(to) && plat::move_file(from, to) == plat::IoErr::ok) {
            ok = run_tool(n, t.unpack_tool, std::string(t.unpack_switch) + name, false, work);
            // Done whether or not the tool succeeded. An upload that does not get back counts as
            // failed, because the later steps look for it in area 1.
            if (plat::move_file(to, from) != plat::IoErr::ok) ok = false;
        }
    } else if (t.format == 3) {
        ok = run_tool(n, t.unpack_tool, std::string(t.unpack_switch) + name + " " + host_work, false, area1(n));
    }
    if (!ok) {
        out_str(n, "\r\n");
        errlog(n, kErrFree, "decompressing " + name);
    }
    return ok;
}

// The names a bad upload may take in the trashcan, in turn: its own (copy
// 0), then its stem cut to make room for "~1" up to "~999" (FOO~1.ZIP).
std::string trash_name(const std::string& name, int copy) {
    if (copy == 0) return name;
    const size_t dot = name.find('.');
    const std::string tail = "~" + std::to_string(copy);
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    // Stem and tail together stay within eight characters: copy 12 of LONGNAME.ZIP has the tail
    // "~12", keeps five letters and becomes LONGN~12.ZIP. A name without a dot has npos here, and
    // the other bound applies.
    return name.substr(0, std::min(dot, kDosStemMax - tail.size())) + tail + ext;
}

// Moves a bad upload into the trashcan under the first name it does not
// hold (in any letter case); the name it got there, or "" when it could not
// be moved.
std::string move_to_trash(FileSession& n, const std::string& host, const std::string& name) {
    const std::string trash(slot_text(n.cfg.trashcan_dir));
    // With no usable trashcan the empty result sends reject_upload on to its deletion.
    if (trash.empty() || host_of(n, trash).empty()) return {};
    plat::IoErr e = plat::IoErr::exists;
    // Only "exists" leads to the next name; any other error ends the search at once, as another
    // name would not cure it.
    for (int copy = 0; copy <= kMaxTrashCopies && e == plat::IoErr::exists; ++copy) {
        const std::string as = trash_name(upper(name), copy);
        e = plat::move_file(host, host_of(n, trash + as));
        if (e == plat::IoErr::ok) return as;
    }
    errlog(n, kErrFree, "moving " + area1(n) + name + " to " + trash);
    return {};
}

// A bad upload is deleted, or moved to the SysOp's trashcan; one that could
// not be tested (`hold`: the scanner did not run) is kept there for the
// SysOp whatever the setting.  The caller and the log are told what happened.
void reject_upload(FileSession& n, const std::string& name, bool hold) {
    const std::string dos_name = upper(name);
    const std::string host = host_of(n, area1(n) + name);
    // When the move fails, control falls through to the deletion below, even for an upload that
    // was to be held.
    if (hold || !(n.cfg.upload_flags & kDeleteBad)) {
        const std::string as = move_to_trash(n, host, name);
        if (!as.empty()) {
            const std::string trash(slot_text(n.cfg.trashcan_dir));
            out_color_str(n, kColorError,
                          "\r\nFile " + dos_name + " has been moved to Sysop area and Sysop has been notified.");
            // The log adds the new name only when the trashcan already held the upload's own.
            syslog(n, kFreeText, "File " + dos_name + " moved to " + trash + (as == dos_name ? "" : " as " + as));
            return;
        }
    }
    std::string text = "File " + dos_name + " has been deleted.";
    // If the deletion fails too, the file is still there, so the text says "rejected" rather than
    // "deleted".
    if (plat::remove_file(host) != plat::IoErr::ok) {
        errlog(n, kErrFree, "deleting " + area1(n) + name);
        text = "File " + dos_name + " has been rejected; the Sysop has been notified.";
    }
    out_str(n, "\r\n");
    out_color_str(n, kColorError, "\r\n" + text);
    syslog(n, kFreeText, text);
}

// Area 1 set to "no restrictions" takes files of any kind.
bool unrestricted(const FileSession& n) { return n.files.table.front().upload_restrictions & ur_none; }

// A file that is no archive, in an unrestricted area: nothing to unpack or
// test for integrity, but with virus scanning it is copied into the work
// directory, where the scanner looks, and scanned there.
int test_plain_upload(FileSession& n, const std::string& name) {
    // Without virus scanning there is nothing to test, and the file passes.
    if (testing_level(n) != kLevelScan) return 1;
    // Files left from an earlier step would be scanned along with this one and could fail it.
    clear_work_dir(n);
    const bool copied = plat::copy_file(host_of(n, area1(n) + name), host_of(n, temp_dir(n) + upper(name))) ==
                        plat::IoErr::ok;
    if (!copied) errlog(n, kErrFree, "copying " + area1(n) + name + " to " + temp_dir(n));
    // A copy that failed counts as not scanned, so reject_upload is asked to hold the file instead
    // of treating it as infected.
    const ScanResult r = copied ? scan_for_viruses(n, name) : ScanResult::not_run;
    clear_work_dir(n);
    if (r == ScanResult::clean) return 1;
    reject_upload(n, name, r == ScanResult::not_run);
    return 0;
}

}  // namespace

ToolSet tool_set_for(std::string_view name) {
    const std::string ext = extension_of(name);
    for (const ToolSet& t : kToolSets)
        if (ext == t.ext) return t;
    // An empty set, whose format 0 tells callers that the extension is unknown.
    return ToolSet{};
}

// Turns the exit status round: status 0 gives 1, while any other status, a failed start included,
// gives 0.
int run_tool(FileSession& n, std::string_view program, const std::string& arguments, bool capture,
             const std::string& work_dir) {
    return tool_status(n, program, arguments, capture, work_dir) == 0 ? 1 : 0;
}

int tool_status(FileSession& n, std::string_view program, const std::string& arguments, bool capture,
                const std::string& work_dir) {
    // What the caller has been told so far goes out before the node is busy with the tool.
    wait_tx_empty(n);
    const std::string dos_program = std::string(slot_text(n.cfg.utils_dir)) + std::string(program);
    plat::SpawnSpec spec;
    spec.program = host_of(n, dos_program);
    // The arguments travel as one string and are not split here, so each caller builds the command
    // tail exactly as the tool should see it.
    spec.argv = {std::string(program), arguments};
    // Without a work directory the tool runs in the node's current one.
    spec.working_dir = work_dir.empty() ? n.paths.current_dir() : without_slash(host_of(n, work_dir));
    // A tool never reads the caller or the SysOp.
    plat::File none, out;
    if (plat::open_file(none, "/dev/null", plat::Access::read_write, plat::Share::deny_none) == plat::IoErr::ok)
        spec.stdin_fd = none.fd();
    // When the list file cannot be opened, the output is discarded as if no capture had been asked
    // for. Both File objects must live until run returns, as the spec holds only their
    // descriptors.
    if (capture && plat::open_file(out, host_of(n, temp_dir(n) + kTempList), plat::Access::write,
                                   plat::Share::deny_none, plat::Create::truncate) == plat::IoErr::ok) {
        spec.stdout_fd = out.fd();
    } else {
        spec.stdout_fd = none.fd();
    }
    spec.stderr_fd = none.fd();
    // A program path that does not resolve is reported like a program that cannot be started.
    if (spec.program.empty()) return plat::kSpawnFailed;
    return plat::run(spec);
}

ScanResult scan_for_viruses(FileSession& n, const std::string& name) {
    local_cls(n);
    const std::string dos_name = upper(name);
    out_color_str(n, kColorBright, "\r\nPerforming virus scan on " + dos_name + ". Please wait.");
    // The setting loaded with SYSTEM.CFG comes first, then the board's. One branch is a temporary,
    // so the expression yields a copy, which the reference keeps alive to the end of the function.
    const std::string& cmd = n.scanner_cmd.empty() ? std::string(slot_text(n.board().virus_scanner)) : n.scanner_cmd;
    // The program name ends at the first blank, slash or dash. "SCAN.EXE /A" and "SCAN.EXE/A" both
    // give SCAN.EXE with "/A": the blank is dropped, a switch character stays with the arguments.
    const size_t cut = cmd.find_first_of(" /-");
    const std::string program = cmd.substr(0, cut);
    std::string args;
    if (cut != std::string::npos) args = cmd[cut] == ' ' ? cmd.substr(cut + 1) : cmd.substr(cut);
    // Only a verdict of the scanner lets an upload through: a setting that
    // names no program, a program that cannot be started or one ended by a
    // signal leaves the file unscanned, and the log says why.
    std::string why;
    int status = plat::kSpawnFailed;
    if (program.empty() || program.size() > kScannerNameMax) {
        why = "Virus scanner args. \"" + cmd + "\" names no program of the utilities directory.";
    } else {
        // The scanner runs in the work directory, where the caller of this function must have put
        // the files. `name` serves only the messages.
        status = tool_status(n, program, args, false, temp_dir(n));
        const std::string dos_program = std::string(slot_text(n.cfg.utils_dir)) + program;
        if (status == plat::kSpawnFailed) {
            why = "Virus scanner " + dos_program + " could not be run.";
        } else if (status > plat::kSignalStatusBase) {
            // A status above the base carries the signal: base + 9 is signal 9.
            why = "Virus scanner " + dos_program + " ended by signal " +
                  std::to_string(status - plat::kSignalStatusBase) + ".";
        }
    }
    local_cls(n);
    // Status 0 from a scanner that really ran is the only pass.
    const bool clean = why.empty() && status == 0;
    out_color_str(n, clean ? kColorGood : kColorError, clean ? " PASSED." : " FAILED.");
    out_str(n, "\r\n");
    if (!why.empty()) {
        errlog(n, kErrFree, why);
        syslog(n, kArchiveEvent, "File " + dos_name + " not scanned: the virus scanner could not be run");
        // Kept apart from "infected" because reject_upload holds an unscanned file for the SysOp
        // whatever the delete setting says.
        return ScanResult::not_run;
    }
    syslog(n, kArchiveEvent, clean ? dos_name + " passed virus check" : "File " + dos_name + " failed virus check");
    return clean ? ScanResult::clean : ScanResult::infected;
}

// Returns 0 on failure, 1 when converted and 2 when converted and scanned. The caller must have
// set converted_name, and `*scan` is written only if a scan was tried.
int convert_archive(FileSession& n, const std::string& name, ScanResult* scan) {
    // The add tool is given no file names and runs in this directory, so strays must not be there
    // when the upload is unpacked.
    clear_work_dir(n);
    out_color_str(n, kColorBright, "\r\nDecompressing " + upper(name) + ".  Please wait.");
    if (!unpack_upload(n, name, tool_set_for(name))) {
        errlog(n, kErrFree, "decompressing " + name);
        return 0;
    }
    bool scanned = false;
    if (testing_level(n) == kLevelScan) {
        const ScanResult r = scan_for_viruses(n, name);
        // Stored before the early return, so that test_upload can tell an unscanned upload from an
        // infected one.
        if (scan) *scan = r;
        if (r != ScanResult::clean) {
            clear_work_dir(n);
            return 0;
        }
        scanned = true;
    }
    const std::string dflt(slot_text(n.cfg.default_archive));
    FileAreas& fa = n.files;
    out_color_str(n, kColorBright, "\r\nCompressing " + fa.converted_name + ". Please wait.");
    const ToolSet t = tool_set_for(dflt);
    // The add tool would pack the upload into another caller's archive of
    // that name.
    const bool taken = !find_in_dir(n, area1(n), fa.converted_name).empty();
    // The tool is not started when the default format is unknown or the name is taken. Otherwise
    // it writes the new archive straight into area 1, under the upload's stem with the default
    // extension.
    const int ok = t.format != 0 && !taken &&
                   run_tool(n, t.add_tool, std::string(t.add_switch) + host_of(n, area1(n)) + stem_of(name) + dflt,
                            false, temp_dir(n));
    clear_work_dir(n);
    if (!ok) {
        errlog(n, kErrFree, "compressing " + name);
        return 0;
    }
    syslog(n, kConverted, upper(name) + " to " + fa.converted_name);
    return scanned ? 2 : 1;
}

// Returns 0 for a rejected upload, 1 for one kept as it is and 2 for one replaced by its converted
// archive, whose name is then in converted_name.
int test_upload(FileSession& n, const std::string& name) {
    FileAreas& fa = n.files;
    // The steps below read the first area of the table without a check of their own.
    if (fa.table.empty()) return 0;
    local_cls(n);
    const std::string dos_name = upper(name);
    out_color_str(n, kColorBright, "\r\nTesting " + dos_name + ", please wait.");
    // An exempt extension passes before any scan, integrity test or conversion.
    if (excepted(n, name)) return 1;
    if (unrestricted(n) && tool_set_for(name).format == 0) return test_plain_upload(n, name);
    const ToolSet t = select_tools(n, name);
    bool bad = false;
    // Starts as clean so that a failure without a scan, such as a wrong format, follows the normal
    // delete setting and is not held.
    ScanResult scan = ScanResult::clean;
    if (t.format == 0) {
        const std::string text = "Uploaded file " + dos_name + " is not in a valid compression format.";
        out_str(n, "\r\n");
        out_color_str(n, kColorError, text);
        syslog(n, kFreeText, text);
        bad = true;
    }
    const std::string dflt(slot_text(n.cfg.default_archive));
    // An empty default means no conversion. With ".ZIP" as default, FOO.LZH is to become FOO.ZIP,
    // while foo.zip goes on to the tests below.
    if (!bad && !dflt.empty() && upper(dflt) != extension_of(name)) {
        fa.converted_name = upper(stem_of(name) + dflt);
        out_color_str(n, kColorError, "\r\nThis BBS uses " + dflt + " as a default compression format.");
        out_color_str(n, kColorError, "\r\nConverting " + dos_name + " to default format.");
        // Conversion unpacks the upload and, if set, scans it, so a converted file skips the tests
        // below. The old archive is removed only after success.
        if (convert_archive(n, name, &scan)) {
            (void)plat::remove_file(host_of(n, area1(n) + name));
            return 2;
        }
        bad = true;
    }
    if (!bad && testing_level(n) == kLevelScan) {
        // The scanner looks at the unpacked members; an upload that cannot be unpacked is bad
        // without a scan.
        bad = !unpack_upload(n, name, t);
        if (!bad) scan = scan_for_viruses(n, name);
        bad = bad || scan != ScanResult::clean;
        clear_work_dir(n);
    } else if (!bad && testing_level(n) == kLevelIntegrity) {
        const bool ok = run_tool(n, t.test_tool, std::string(t.test_switch) + host_of(n, area1(n) + name), false,
                                 area1(n));
        const std::string text =
            "File " + dos_name + (ok ? " passed" : " failed") + " compression integrity check.";
        out_str(n, "\r\n");
        out_color_str(n, kColorBright, text);
        syslog(n, kFreeText, text);
        bad = !ok;
    }
    if (!bad) return 1;
    // Only a scanner that did not run asks for the file to be held.
    reject_upload(n, name, scan == ScanResult::not_run);
    return 0;
}

void drop_work_archive(FileSession& n) {
    const std::string& w = n.files.work_name;
    // With either part empty the pattern below would no longer name just the caller's archive in
    // the work directory.
    if (w.empty() || temp_dir(n).empty()) return;
    for (const plat::DirEntry& e : plat::find_files(n.paths, temp_dir(n) + w + ".*")) (void)plat::remove_file(e.host_path);
}

void add_extracted_entry(FileSession& n) {
    FileAreas& fa = n.files;
    // Nothing is added while marking is off, when the list has reached its limit or when the
    // caller has no archive name.
    if (!fa.marking || static_cast<int>(fa.marked.size()) >= kMaxMarkedForArchive || fa.work_name.empty()) return;
    // Any extension matches, since the tool set of the archive being viewed decides which format
    // the add tool writes.
    const std::vector<plat::DirEntry> found = plat::find_files(n.paths, temp_dir(n) + fa.work_name + ".*");
    if (found.empty()) return;
    const plat::DirEntry& a = found.front();
    const std::string name = upper(a.name);
    const std::tm tm = plat::local_tm(a.mtime);
    char info[48];
    std::snprintf(info, sizeof info, "%ld  %.2d-%.2d-%d", static_cast<long>(a.size), tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_year);
    std::string line = name;
    // Name, blanks and info come to 31 characters: a name of 7 and an info of 15 leave 9 blanks.
    // When they are too long together, one blank still parts them.
    const int pad = kArchiveSizeColumn - static_cast<int>(name.size()) - static_cast<int>(std::string(info).size());
    line.append(static_cast<size_t>(pad > 1 ? pad : 1), ' ');
    line += info;
    line += "  Extracted files\r\n";
    // The archive appears in the list once: a later extraction rewrites its line with the new size
    // and time instead of adding a second entry.
    for (MarkedEntry& e : fa.marked) {
        if (std::string_view(slot_text(e.line)).find(name) != std::string_view::npos) {
            set_slot(e.line, line);
            e.area = kExtractArea;
            return;
        }
    }
    MarkedEntry e{};
    set_slot(e.line, line);
    e.area = kExtractArea;
    fa.marked.push_back(e);
}

}  // namespace qv
