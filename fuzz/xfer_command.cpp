// The protocol driver's command line and lrzsz's messages with random
// content: a line either parses into a known program with allowed options
// or is refused with a reason; the report's files have names without line
// ends and times that run forward.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "xfer/command.h"
#include "xfer/dos_name.h"
#include "xfer/report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    qv::xfer::Command c;
    std::string why;
    if (qv::xfer::parse_command(text, c, why)) {
        if (c.program.size() != 2) std::abort();
        const std::vector<std::string> argv = qv::xfer::lrzsz_argv(c, {c.file});
        if (argv.empty() || argv.front() != c.program) std::abort();
    } else if (why.empty()) {
        std::abort();
    }
    qv::xfer::Report r;
    const size_t half = size / 2;
    r.feed(text.substr(0, half), 1);
    r.feed(text.substr(half), 2);
    r.finish(3);
    for (const qv::xfer::ReportedFile& f : r.files()) {
        if (f.name.find_first_of("\r\n") != std::string::npos) std::abort();
        if (f.ended_ms < f.started_ms) std::abort();
        const std::string dos = qv::xfer::dos_name_for(f.name);
        if (!dos.empty() && !qv::xfer::dos_8_3(dos)) std::abort();
    }
    return 0;
}
