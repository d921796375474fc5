// HOST.CFG: the host settings of a node directory (`key = value`, `;` comments,
// keys case-insensitive); every key can be overridden by QV_<KEY>.
#pragma once
#include <map>
#include <string>
#include <string_view>

namespace qv::plat {

class HostConfig {
public:
    // Reads HOST.CFG in `host_dir` when present; the environment wins in get().
    bool load_dir(const std::string& host_dir);
    // Parses text in HOST.CFG form (the fuzz target drives this).
    void parse(std::string_view text);
    // The value of `key` (case-insensitive): QV_<KEY> from the environment, else
    // the file's, else `dflt`.
    std::string get(std::string_view key, std::string_view dflt = {}) const;
    void set(std::string_view key, std::string_view value);  // tests
private:
    std::map<std::string, std::string> values_;  // lower-case keys
};

}  // namespace qv::plat
