// Script error report: number or text, line count, and the place in the source.
#include "script/errors.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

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
    std::string head = "\r\n";
    head += s.dialect.error_texts ? std::string(error_text(num)) : std::to_string(num);
    h.out_color_str(12, head);

    // Lines are counted by their CRs, from the second character up to the
    // read position.
    const char* buf = s.prog.empty() ? "" : s.prog.data();
    // The clamp keeps the loops below inside 0 to prog_len, whatever value the read position has.
    // With no program loaded, buf is "" and nothing is counted or shown.
    int at = s.prog.empty() ? 0 : std::min(std::max(s.pos, 0), s.prog_len);
    int lines = 0;
    // Counting starts at 0, so the number is that of the CRs passed: in "a\r\nb\r\nc", a read
    // position on c gives 2.
    for (int i = 1; i <= at; ++i)
        if (buf[i] == '\r') ++lines;
    char line[32];
    std::snprintf(line, sizeof line, " in line %d\n", lines);
    h.out_color_str(12, line);

    int from = at;
    // Goes back to the last newline or at most 20 characters. The loop after it prints up to and
    // including the read position, so at most 21 characters come out.
    for (int i = 0; i < kContextBack && from > 0 && buf[from] != '\n'; ++i) --from;
    for (int i = 0; i < kContextMax && from <= at && buf[from] != '\0'; ++i, ++from)
        h.out_char(static_cast<unsigned char>(buf[from]));
    throw ScriptAbort{};
}

}  // namespace qv::script
