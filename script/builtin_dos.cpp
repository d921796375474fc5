// The built-ins of the DOS services: exist, fileinfo, navdir, doscmd and
// unlink.  Paths go through the host's resolver, searches through the
// platform's DOS directory search, programs through the platform's spawn.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/dirsearch.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "script/builtin_args.h"
#include "script/loader.h"

namespace qv::script {

namespace {

// Carries out the script calls that look for files, change the current directory, run programs and
// delete files. Each handler first reads its whole argument list from the script text, so a syntax
// error stops the script before anything outside it is touched. DOS paths are then turned into
// host paths by the host's resolver, where an empty result means failure. What counts as success
// differs: exist and fileinfo return 1 for a match, while navdir and unlink return 0 when they
// worked.
constexpr size_t kDosArgLen = 79;  // doscmd texts

}  // namespace

// Splits the pattern after its last backslash, slash or colon and searches the resolved directory
// for the rest: C:\DATA\*.TXT looks for *.TXT in C:\DATA\, and C:X.DAT looks for X.DAT in C:. A
// pattern that ends in a separator names no file and finds nothing.
std::vector<plat::DirEntry> dos_search(ScriptState& s, std::string_view dos_pattern) {
    size_t cut = dos_pattern.find_last_of("\\/:");
    std::string_view dir = cut == std::string_view::npos ? std::string_view{} : dos_pattern.substr(0, cut + 1);
    std::string_view name = cut == std::string_view::npos ? dos_pattern : dos_pattern.substr(cut + 1);
    if (name.empty()) return {};
    std::string host_dir = s.host.resolve(dir);
    if (host_dir.empty()) return {};
    return plat::find_files(host_dir, name);
}

// exist: '(' path ')'   1 when a normal file matches
int32_t bi_exist(ScriptState& s) {
    open_paren(s);
    std::string path = text_arg_copy(s);
    close_paren(s);
    bool found = !dos_search(s, path).empty();
    if (s.dialect.exist_reports) {
        // The printed result is 0 for found and -1 for not found, unlike the 1 and 0 the script
        // gets back.
        std::string line = "\r\nchecking for " + path + "  result " + (found ? "0" : "-1");
        s.host.out_str(line);
    }
    return found ? 1 : 0;
}

// fileinfo: '(' path ',' buffer ')'   "size  mm-dd-yy" of the first match
int32_t bi_fileinfo(ScriptState& s) {
    open_paren(s);
    std::string path = text_arg_copy(s);
    comma(s);
    TextRef buf = text_arg(s);
    close_paren(s);
    std::vector<plat::DirEntry> found = dos_search(s, path);
    // With no match the script's buffer keeps its old text.
    if (found.empty()) return 0;
    std::tm tm = plat::local_tm(found.front().mtime);
    char info[64];
    std::snprintf(info, sizeof info, "%.lu  %.2d-%.2d-%d",
                  static_cast<unsigned long>(static_cast<uint32_t>(found.front().size)), tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_year);
    store_text(buf, info);
    return 1;
}

// navdir: '(' path ')'   the path's drive and directory become current
int32_t bi_navdir(ScriptState& s) {
    open_paren(s);
    std::string path = text_arg_copy(s);
    close_paren(s);
    std::string_view rest = path;
    char drive = 0;
    if (rest.size() >= 2 && rest[1] == ':') {
        // Only a to z are raised to upper case, so c: and C: name the same drive; other characters
        // pass unchanged and fail the range test below.
        drive = rest[0] >= 'a' && rest[0] <= 'z' ? static_cast<char>(rest[0] - 'a' + 'A') : rest[0];
        rest.remove_prefix(2);
    }
    size_t cut = rest.find_last_of("\\/");
    std::string dir(cut == std::string_view::npos ? std::string_view{} : rest.substr(0, cut + 1));
    if (dir.size() > 1) dir.pop_back();  // no trailing backslash; the root stays "\"
    plat::Paths& paths = s.host.paths();
    bool ok = !drive || (drive >= 'A' && drive <= 'Z' && paths.drive_mapped(drive));
    std::string host_dir;
    if (ok) {
        host_dir = s.host.resolve((drive ? std::string(1, drive) + ":" : std::string()) + dir);
        ok = !host_dir.empty() && plat::dir_exists(host_dir);
    }
    // Nothing has been changed up to here, so a bad drive or a missing directory leaves the
    // current ones as they were.
    if (!ok) {
        s.host.errlog(kErrlogNavdir, path);
        return 1;
    }
    if (drive) paths.set_default_drive(drive);
    paths.set_current_dir(host_dir);
    return 0;
}

// doscmd: '(' SPAWN ',' path ',' name ',' (param | NULL) ')'  |  '(' SYSTEM ',' command ')'
int32_t bi_doscmd(ScriptState& s) {
    open_paren(s);
    get_token(s);
    // Kept in a variable because reading the next arguments replaces the current token.
    bool spawn = word_is(s.tok->text, "spawn");
    if (!spawn && !word_is(s.tok->text, "system")) script_error(s, err_dos_mode);
    comma(s);
    if (!spawn) {
        // A system command is taken at full length; the 79-character limit applies to the texts of
        // spawn.
        std::string command = text_arg_copy(s);
        close_paren(s);
        return s.host.system_command(command);
    }
    std::string path = text_arg_copy(s, kDosArgLen);
    comma(s);
    std::string name = text_arg_copy(s, kDosArgLen);
    comma(s);
    get_token(s);
    std::string param;
    // Only the bare word NULL means no parameter; a quoted "null" is a string token and is passed
    // on as text.
    if (!(s.tok->type == tt_identifier && word_is(s.tok->text, "null")))
        param = std::string(text_of(string_arg(s)).substr(0, kDosArgLen));
    close_paren(s);
    std::string host_path = s.host.resolve(path);
    if (host_path.empty()) return -1;
    return s.host.spawn_program(host_path, name, param);
}

// unlink: '(' path ')'
int32_t bi_unlink(ScriptState& s) {
    open_paren(s);
    std::string path = text_arg_copy(s);
    close_paren(s);
    std::string host_path = s.host.resolve(path);
    // A path that cannot be resolved gives the same -1 as a failed removal.
    if (host_path.empty()) return -1;
    return plat::remove_file(host_path) == plat::IoErr::ok ? 0 : -1;
}

}  // namespace qv::script
