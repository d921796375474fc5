// qvscan: the virus scanner of the utilities directory (SYSTEM.CFG's
// scanner setting names it, "QVSCAN.EXE *.*"), over ClamAV.
#include <string>
#include <vector>

#include "utils/scanner.h"
#include "utils/tool_run.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return qv::utils::scan(qv::utils::words_of(args));
}
