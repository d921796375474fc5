// The doors of a test board: DOORCTRL.DAT records written where the node
// finds them, and door programs (shell scripts) in their directories.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "formats/door.h"
#include "node/comm/comm.h"
#include "tests/support/support.h"

namespace qv::test {

inline DoorRecord door(const char* name, const char* path, const char* program, const char* params = "",
                       uint16_t security = 10, int16_t in_bbs_dir = 0, int16_t watch = 0) {
    DoorRecord d{};
    set_slot(d.name, name);
    set_slot(d.door_path, path);
    set_slot(d.program, program);
    set_slot(d.params, params);
    d.min_security = security;
    d.dropfile_in_bbs_dir = in_bbs_dir;
    d.watch_carrier = watch;
    return d;
}

template <class S>
inline void install_doors(TestCall<S>& t, const std::vector<DoorRecord>& doors,
                          const std::string& rel = "BBS/DOORCTRL.DAT") {
    t.dir.write(rel, std::string(reinterpret_cast<const char*>(doors.data()), doors.size() * sizeof(DoorRecord)));
}

// A door program: a shell script at `rel`, made executable.
template <class S>
inline void door_program(TestCall<S>& t, const std::string& rel, const std::string& body) {
    t.dir.write(rel, "#!/bin/sh\n" + body);
    std::filesystem::permissions(t.dir.path(rel), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
}

}  // namespace qv::test
