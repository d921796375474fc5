// HOST.CFG reader: any bytes must parse without fault, and every key it keeps
// must read back through the lookup that the node uses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/hostcfg.h"
#include "platform/paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    qv::plat::HostConfig h;
    h.parse(text);
    for (const char* key : {"drive_c", "DRIVE_D", "default_drive", "com1", "shell", "console", ""})
        (void)h.get(key, "dflt");
    // A key taken from the input itself: the first word of the first line.
    size_t end = text.find_first_of("= \t\r\n;");
    (void)h.get(text.substr(0, end));
    // The resolver built from whatever the file says (without touching the
    // disk: only the mapping itself).
    qv::plat::Paths p(h, "/nonexistent-qv-fuzz");
    for (char d = 'A'; d <= 'Z'; ++d)
        if (p.drive_mapped(d)) (void)p.to_dos(p.drive_dir(d) + "/BBS/SYSTEM.CFG");
    if (!p.drive_mapped('E')) (void)p.resolve("E:\\UNMAPPED");
    return 0;
}
