// DOS path resolution.  "X:\rest" is drive X's host directory + rest (an
// unmapped drive behaves like a missing file), "\rest" uses the default drive,
// "/rest" is a host path, anything else is relative to the current directory;
// "\" becomes "/", and each component that does not exist with exactly that
// spelling is matched ignoring case.
#pragma once
#include <string>
#include <string_view>

#include "platform/hostcfg.h"

namespace qv::plat {

class Paths {
public:
    Paths();  // current directory = the process's, no drives mapped
    Paths(const HostConfig& host, std::string current_dir);

    // Host path of a DOS path; empty when it names an unmapped drive.
    std::string resolve(std::string_view dos_path) const;
    // The current directory (a host directory); the node never calls chdir.
    const std::string& current_dir() const { return cwd_; }
    void set_current_dir(std::string host_dir) { cwd_ = std::move(host_dir); }
    void map_drive(char letter, std::string host_dir);
    bool drive_mapped(char letter) const;
    // Host directory of a drive; empty when unmapped.
    const std::string& drive_dir(char letter) const;
    void set_default_drive(char letter);
    char default_drive() const { return default_drive_; }

    // The DOS form ("C:\BBS\NODES.DAT") of a host path inside a mapped drive
    // (the drive with the longest matching directory); empty when no drive holds it.
    std::string to_dos(const std::string& host_path) const;

private:
    static int drive_index(char letter);
    std::string drives_[26];
    char default_drive_ = 'C';
    std::string cwd_;
};

// The program search path: `name` in the current directory, else in each
// directory of the PATH environment variable in turn (case ignored as
// everywhere); the host path found, or empty.
std::string find_on_search_path(const Paths& paths, std::string_view name);

}  // namespace qv::plat
