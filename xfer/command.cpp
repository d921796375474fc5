// The driver's command line: a few words, then the operand.
#include "xfer/command.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace qv::xfer {

namespace {

// Turns a command line into a Command, and a Command into the child's arguments and the block
// length to log. parse_command moves one position from left to right over the port and speed
// words, the program and its options, and takes what remains as the operand. The two tables decide
// which programs exist and which options each accepts; the rules that depend on direction and
// protocol come last, once the operand is known. list_paths works on the text of a list, which its
// caller has already read.
struct ProgramInfo {
    const char* name;
    Protocol protocol;
    bool sending;
};

constexpr std::array<ProgramInfo, 6> kPrograms = {{
    {"sz", Protocol::zmodem, true},
    {"rz", Protocol::zmodem, false},
    {"sb", Protocol::ymodem, true},
    {"rb", Protocol::ymodem, false},
    {"sx", Protocol::xmodem, true},
    {"rx", Protocol::xmodem, false},
}};

// The options a SysOp may give, and the programs they belong to: 1K blocks
// for XMODEM sends, CRC for XMODEM receives, 8K frames for ZMODEM sends.
struct OptionInfo {
    const char* option;
    const char* programs;  // blank-separated
};
constexpr std::array<OptionInfo, 3> kOptions = {{
    {"-k", "sx sb"},
    {"-c", "rx"},
    {"-8", "sz"},
}};

constexpr int kXmodemBlock = 128;
constexpr int kLongBlock = 1024;
constexpr int kZmodem8k = 8192;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The next word from `pos`; empty at the end.
std::string_view next_word(std::string_view line, size_t& pos) {
    while (pos < line.size() && blank(line[pos])) ++pos;
    const size_t start = pos;
    while (pos < line.size() && !blank(line[pos])) ++pos;
    return line.substr(start, pos - start);
}

// Trims both ends and leaves inner blanks alone: "  MY FILE.ZIP " gives "MY FILE.ZIP".
std::string_view rest_of(std::string_view line, size_t pos) {
    while (pos < line.size() && blank(line[pos])) ++pos;
    size_t end = line.size();
    while (end > pos && blank(line[end - 1])) --end;
    return line.substr(pos, end - pos);
}

bool number(std::string_view w, long& out) {
    // Nine digits hold at most 999999999, which fits a 32-bit int, so neither strtol nor the later
    // cast of the port can overflow. A sign or an empty word fails as well.
    if (w.empty() || w.size() > 9 || !std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    out = std::strtol(std::string(w).c_str(), nullptr, 10);
    return true;
}

// Compares whole words of the option's program list: "-k" with "sb" passes on the second word of
// "sx sb", while "-k" with "sz" runs out of words and fails.
bool option_allowed(std::string_view option, std::string_view program) {
    for (const OptionInfo& o : kOptions) {
        if (option != o.option) continue;
        std::string_view list = o.programs;
        size_t pos = 0;
        for (std::string_view p = next_word(list, pos); !p.empty(); p = next_word(list, pos))
            if (p == program) return true;
    }
    return false;
}

bool fail(std::string& why, std::string text) {
    why = std::move(text);
    return false;
}

}  // namespace

bool parse_command(std::string_view line, Command& out, std::string& why) {
    // Clears what an earlier parse left. After a failure `out` may be partly filled, so it counts
    // only when the result is true.
    out = Command{};
    size_t pos = 0;
    // `w` stays one word ahead: when the loop ends it already holds the program name. A repeated
    // "port" or "speed" overwrites the earlier value.
    std::string_view w = next_word(line, pos);
    // The $1 and $2 words, in either order.
    while (w == "port" || w == "speed") {
        long v = 0;
        if (!number(next_word(line, pos), v)) return fail(why, std::string(w) + " needs a number");
        if (w == "port") out.port = static_cast<int>(v);
        else out.speed = v;
        w = next_word(line, pos);
    }
    const auto it = std::find_if(kPrograms.begin(), kPrograms.end(), [&](const ProgramInfo& p) { return w == p.name; });
    if (it == kPrograms.end())
        return fail(why, w.empty() ? "no program named (sz, rz, sb, rb, sx or rx)"
                                   : "unknown program " + std::string(w) + " (sz, rz, sb, rb, sx or rx)");
    out.program = it->name;
    out.protocol = it->protocol;
    out.sending = it->sending;
    for (;;) {
        // Reads ahead on a copy of the position. `pos` moves only past an accepted option, so the
        // first word of the operand is still there for rest_of.
        size_t at = pos;
        const std::string_view o = next_word(line, at);
        if (o.empty() || o.front() != '-') break;
        if (!option_allowed(o, out.program)) return fail(why, "option " + std::string(o) + " is not for " + out.program);
        out.options.emplace_back(o);
        pos = at;
    }
    const std::string_view operand = rest_of(line, pos);
    if (!operand.empty() && operand.front() == '@') {
        out.list_file = std::string(operand.substr(1));
        if (out.list_file.empty()) return fail(why, "@ names no list");
    } else {
        out.file = std::string(operand);
    }
    // A batch receive may come with an operand, which is dropped below; an XMODEM receive cannot
    // do without one, and no receive accepts a list.
    const bool batch_receive = !out.sending && out.protocol != Protocol::xmodem;
    if (out.sending && out.file.empty() && out.list_file.empty()) return fail(why, out.program + " needs a file or @list");
    if (!out.sending && out.protocol == Protocol::xmodem && out.file.empty())
        return fail(why, "rx needs the name of the file to receive");
    if (!out.sending && !out.list_file.empty()) return fail(why, out.program + " takes no list");
    if (batch_receive) out.file.clear();  // the names come from the caller's side
    return true;
}

// For "sz -8" this is 8192, for plain "sx" 128. "-k" changes nothing for "sb", whose length is
// 1024 either way.
int block_length(const Command& c) {
    const auto has = [&](const char* o) { return std::find(c.options.begin(), c.options.end(), o) != c.options.end(); };
    switch (c.protocol) {
    case Protocol::zmodem: return has("-8") ? kZmodem8k : kLongBlock;
    case Protocol::ymodem: return kLongBlock;
    case Protocol::xmodem: return has("-k") ? kLongBlock : kXmodemBlock;
    }
    return kLongBlock;
}

// "rx -c GAME.ZIP" becomes rx -v -R -c -- GAME.ZIP. A batch receive passes no files, so its
// arguments end at "--".
std::vector<std::string> lrzsz_argv(const Command& c, const std::vector<std::string>& files) {
    std::vector<std::string> argv = {c.program, "-v"};
    // Receiving: no absolute paths, no "..", no directories made.
    if (!c.sending) argv.push_back("-R");
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    // "--" keeps a file whose name starts with "-" a file.
    argv.push_back("--");
    argv.insert(argv.end(), files.begin(), files.end());
    return argv;
}

std::vector<std::string> list_paths(std::string_view text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        // A last line without a line feed still counts. "A.ZIP\r\n\r\nMY B.ZIP" gives two paths,
        // the second with its blank kept.
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view l = text.substr(pos, end - pos);
        while (!l.empty() && (l.back() == '\r' || l.back() == ' ')) l.remove_suffix(1);
        while (!l.empty() && l.front() == ' ') l.remove_prefix(1);
        if (!l.empty()) out.emplace_back(l);
        pos = end + 1;
    }
    return out;
}

}  // namespace qv::xfer
