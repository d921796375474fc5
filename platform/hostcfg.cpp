// HOST.CFG reading: `key = value` lines, `;` to the end of the line is a
// comment, keys ignore case, blanks around keys and values are dropped, and a
// line that is not of that form is skipped.  QV_<KEY> in the environment wins.
#include "platform/hostcfg.h"

#include <cstdlib>

#include "formats/text.h"
#include "platform/dirsearch.h"
#include "platform/file.h"

namespace qv::plat {

namespace {

constexpr size_t kMaxHostCfgBytes = 1 << 20;  // a settings file, not a data file

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

bool is_key_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The key in the form every lookup uses, or empty when it cannot be a key.
std::string normal_key(std::string_view key) {
    key = trim(key);
    if (key.empty()) return {};
    for (char c : key)
        if (!is_key_char(c)) return {};
    return lower(key);
}

}  // namespace

bool HostConfig::load_dir(const std::string& host_dir) {
    // DOS names ignore case: HOST.CFG, host.cfg and Host.Cfg are one file.
    std::string name, text;
    if (!find_name_ignoring_case(host_dir, "HOST.CFG", name) ||
        !read_whole_file(host_dir + "/" + name, text, kMaxHostCfgBytes))
        return false;
    parse(text);
    return true;
}

void HostConfig::parse(std::string_view text) {
    while (!text.empty()) {
        size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        line = line.substr(0, line.find(';'));
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string key = normal_key(line.substr(0, eq));
        if (key.empty()) continue;
        values_[key] = std::string(trim(line.substr(eq + 1)));
    }
}

std::string HostConfig::get(std::string_view key, std::string_view dflt) const {
    std::string k = normal_key(key);
    if (k.empty()) return std::string(dflt);
    std::string env = "QV_";
    for (char c : k) env += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (const char* v = std::getenv(env.c_str())) return v;
    auto it = values_.find(k);
    return it == values_.end() ? std::string(dflt) : it->second;
}

void HostConfig::set(std::string_view key, std::string_view value) {
    std::string k = normal_key(key);
    if (!k.empty()) values_[k] = std::string(value);
}

}  // namespace qv::plat
