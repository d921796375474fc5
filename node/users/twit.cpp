// TWITUSER.LST: names and name parts the SysOp refuses, one a line.
#include <vector>

#include "formats/text.h"
#include "node/comm/terminal.h"
#include "node/comm/log.h"
#include "node/users/session.h"
#include "node/users/userfile.h"
#include "platform/file.h"

namespace qv {

namespace {

constexpr size_t kTwitLine = 35;               // a line holds a name of up to 35 characters
constexpr size_t kTwitFileLimit = 1 << 20;     // more than any SysOp's list
constexpr size_t kNameWords = 3;

// The first three blank-separated words of a name.
std::vector<std::string_view> first_words(std::string_view name) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (words.size() < kNameWords) {
        while (i < name.size() && name[i] == ' ') ++i;
        if (i == name.size()) break;
        const size_t start = i;
        while (i < name.size() && name[i] != ' ') ++i;
        words.push_back(name.substr(start, i - start));
    }
    return words;
}

}  // namespace

bool twit_refuses(std::string_view list_text, std::string_view name) {
    const std::string whole = lower(name);
    const std::vector<std::string_view> words = first_words(whole);
    size_t pos = 0;
    while (pos < list_text.size()) {
        size_t end = list_text.find('\n', pos);
        if (end == std::string_view::npos) end = list_text.size();
        std::string_view line = list_text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Longer lines count with their first 35 characters.
        line = line.substr(0, kTwitLine);
        if (line.empty()) continue;  // an empty line refuses nothing
        const std::string entry = lower(line);
        if (entry == whole) return true;
        for (std::string_view w : words)
            if (entry == w) return true;
    }
    return false;
}

int check_name(Session& n, std::string_view name) {
    std::string list;
    if (!plat::read_whole_file(n.paths.resolve("TWITUSER.LST"), list, kTwitFileLimit)) return 1;
    if (!twit_refuses(list, name)) return 1;
    const std::string text = "Unacceptable name: " + upper(name);
    syslog(n, 21, text);
    out_str(n, "\r\n" + text + "\r\n");
    return 0;
}

}  // namespace qv
