// Archives: looking inside compressed files, reading and extracting single
// members into the caller's own archive, and testing every upload.  The
// archivers and the virus scanner are outside programs in the utilities
// directory, judged by their exit codes and their list output.
#pragma once
#include <string>
#include <string_view>

namespace qv {

struct FileSession;

// The tools of one archive format (format 0: not an archive).
struct ToolSet {
    int format = 0;            // 1 ZIP, 2 LZH, 3 PAK
    const char* ext = "";      // ".ZIP"
    const char* list_tool = "";     const char* list_switch = "";
    const char* extract_tool = "";  const char* extract_switch = "";
    const char* unpack_tool = "";   const char* unpack_switch = "";
    const char* add_tool = "";      const char* add_switch = "";
    const char* test_tool = "";     const char* test_switch = "";
};

// The tool set of a file by its extension ("FOO.ZIP" or ".ZIP"); format 0
// when it is not an archive (nothing is shown).
ToolSet tool_set_for(std::string_view name);

// "View compressed file": with a name (a mouse selection) or asking for one.
void view_archive(FileSession& n, std::string_view name);
// Tests an upload lying in area 1: 0 rejected (deleted or moved to the
// trashcan), 1 accepted, 2 accepted after conversion (the new name is in
// n.files.converted_name).
int test_upload(FileSession& n, const std::string& name);

// What a virus scan found: the scanner's verdict, or none because it could
// not be run (no program set, not startable, ended by a signal).
enum class ScanResult { clean, infected, not_run };
// Converts an upload to the default format: 0 failed, 1 converted, 2
// converted and scanned; `scan` gets the result when a scan ran.
int convert_archive(FileSession& n, const std::string& name, ScanResult* scan = nullptr);
// Scans what lies in the work directory for an upload.
ScanResult scan_for_viruses(FileSession& n, const std::string& name);
// Deletes the caller's archive of extracted files.
void drop_work_archive(FileSession& n);
// Puts the caller's archive into the marked list.
void add_extracted_entry(FileSession& n);
// Runs a tool of the utilities directory with its whole argument string as
// one argument, in `work_dir` (a DOS directory; empty: the current one);
// with `capture` its output goes to templist.tmp in the work directory.
// 1 when it exited with 0.
int run_tool(FileSession& n, std::string_view program, const std::string& arguments, bool capture,
             const std::string& work_dir = {});
// The same, giving the tool's status (plat::kSpawnFailed when it could not
// be started).
int tool_status(FileSession& n, std::string_view program, const std::string& arguments, bool capture,
                const std::string& work_dir = {});

}  // namespace qv
