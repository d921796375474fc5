// Downloads and uploads through the external protocol drivers of XFERS.DAT:
// the download rules (local calls, hours, ratios, the time and kilobyte
// allowances), the driver's command line and run, and the transfer log.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

struct FileSession;
struct ProtocolRecord;

// The files menu's Download and Upload commands.
void download_files(FileSession& n);
void upload_files(FileSession& n);

// What one download command may still take.
struct DownloadBudget {
    int64_t total_bytes = 0;
    int64_t total_secs = 0;
    int64_t time_allowed = 0;   // seconds the caller had left when the command started
    int64_t time_left = 0;
    int64_t bytes_allowed = 0;  // kilobytes left today x 1000
    int64_t bytes_left = 0;
    int file_number = 1;
    int files = 0;
};

// The allowances at the start of a command (after the time limit is refreshed).
DownloadBudget start_budget(FileSession& n);
// Mode 0 admits one file of `size` bytes (1) or refuses it (0) with the
// reason; mode 1 reports the totals of a batch.
int admit_download(FileSession& n, DownloadBudget& b, int64_t size, int mode);
// "(%uk, %d mins left)".
void allowance_line(FileSession& n, const DownloadBudget& b);
// 1 when the caller meets the ratios (or is exempt); otherwise the rules he
// fails are shown and 0 returned.
int check_ratios(FileSession& n);
// "(A)bort, (G)oodbye after Transfer, ...": 1 go, 0 cancelled.
int confirm_transfer(FileSession& n, bool download);

// The command line of the protocol in use with its $ codes expanded:
// $1 the port digit and a blank, $2 the connect rate, $3 "@" and the download
// list (the rest dropped), $4 the file (the rest dropped).
std::string expand_command(const FileSession& n, std::string_view cmd, std::string_view file);
// Runs the protocol in use with a command line template, in `work_dir` (a
// DOS directory); the driver's exit status.  The elapsed seconds are kept in
// n.files.transfer_secs for the upload time credit.
int run_protocol(FileSession& n, std::string_view cmd, std::string_view file, const std::string& work_dir);

// The protocol in use.
const ProtocolRecord& current_protocol(const FileSession& n);
// The host path of a file of the protocols directory.
std::string protocol_file(const FileSession& n, std::string_view name);

}  // namespace qv
