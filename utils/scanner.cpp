// ClamAV behind the node's scanner setting.
#include "utils/scanner.h"

#include "utils/tool_run.h"

namespace qv::utils {

namespace {
bool wildcard(const std::string& w) { return w.find_first_of("*?") != std::string::npos; }
}  // namespace

std::vector<std::string> scanner_argv(const std::vector<std::string>& words) {
    bool daemon = false;
    std::vector<std::string> targets;
    for (const std::string& w : words) {
        if (w == "--daemon") daemon = true;
        else if (!w.empty() && w.front() == '-') continue;  // a DOS scanner's switch (/NOMEM, -A) means nothing here
        else targets.push_back(wildcard(w) ? "." : w);
    }
    if (targets.empty()) targets.push_back(".");
    std::vector<std::string> argv;
    if (daemon) {
        // clamd runs as its own user: the files are handed to it open.
        argv = {"clamdscan", "--no-summary", "--infected", "--fdpass", "--multiscan"};
    } else {
        argv = {"clamscan", "--no-summary", "--infected", "--recursive"};
    }
    argv.push_back("--");
    argv.insert(argv.end(), targets.begin(), targets.end());
    return argv;
}

int scan_code(int scanner_status) {
    if (scanner_status == 0) return kScanClean;
    if (scanner_status == 1) return kScanInfected;
    return kScanFailed;
}

int scan(const std::vector<std::string>& words) {
    const std::vector<std::string> argv = scanner_argv(words);
    if (on_path({argv.front()}).empty()) return kScanFailed;
    return scan_code(run_tool(argv, false).status);
}

}  // namespace qv::utils
