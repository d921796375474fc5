// Script error report: number or text, line count, and the place in the source.
#include "script/errors.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "script/reader.h"

namespace qv::script {

namespace {

// The index is the error number, so the order must match ScriptErrorNum: error 4, err_not_var,
// gives "not a variable". The assert below catches a missing or extra text, but not two swapped
// ones.
constexpr const char* kErrorTexts[] = {
    "syntax error",
    "unbalanced parentheses",
    "no expression present",
    "equals sign expected",
    "not a variable",
    "parameter error",
    "semicolon expected",
    "unbalanced braces",
    "function undefined",
    "type specifier expected",
    "too many nested function calls",
    "return without call",
    "parentheses expected",
    "while expected",
    "closing quote expected",
    "not a string",
    "too many local variables",
    "attempt to have more than 10 files open",
    "* operator required",
    "invalid file pointer",
    "pointer already associated with open file",
    "opening brace expected",
    "closing brace expected",
    "string expected",
    "invalid access mode specifier, valid<r,w,a [+] <[b,t]> > ",
    "invalid seek origin, valid< SEEK_SET, SEEK_CUR, SEEK_END >",
    "unable to size variable",
    "invalid DOS access mode valid< SPAWN, SYSTEM >",
    "invalid path specifier or NULL string",
};
static_assert(std::size(kErrorTexts) == kNumScriptErrors);

constexpr int kContextBack = 20;  // characters shown before the read position
constexpr int kContextMax = 30;   // characters shown in all

}  // namespace

// A number outside the table gives an empty text instead of a read past its end.
const char* error_text(int num) {
    return num >= 0 && num < kNumScriptErrors ? kErrorTexts[num] : "";
}

void script_error(ScriptState& s, int num) {
    ScriptHost& h = s.host;
    const char* buf = s.prog.empty() ? "" : s.prog.data();
    const int at = s.prog.empty() ? 0 : std::min(std::max(s.pos, 0), s.prog_len);
    const int line = line_of(buf, at);
    const std::string head = s.dialect.error_texts ? std::string(error_text(num)) : std::to_string(num);
    h.out_color_str(12, "\r\n" + head);
    h.out_color_str(12, " in line " + std::to_string(line) + "\r\n");

    // The place: the text of the line up to and with the read position, at
    // most 20 characters back and 30 in all, on a line of its own.
    int from = at;
    for (int i = 0; i < kContextBack && from > 0 && !is_line_end(buf[from - 1]); ++i) --from;
    std::string place;
    for (int i = from; i <= at && buf[i] != '\0' && place.size() < kContextMax; ++i)
        if (!is_line_end(buf[i])) place += buf[i];
    h.out_str(place + "\r\n");

    h.script_failed({s.script_name, line, num, error_text(num)});
    throw ScriptAbort{};
}

}  // namespace qv::script
