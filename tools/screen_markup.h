// The sample system's screens are written once, in UTF-8 text with a few
// codes in braces, and installed in the three variants callers are shown:
// .ANS (ANSI with color), .ANC (ANSI without color) and .ASC (plain ASCII),
// all in code page 437.
//
//   {14}       color 14 (DOS colors 0-15) on black; {14/1} on blue
//   {cls}      clear the screen (ANSI variants only)
//   {^F:A}     display code Ctrl-F A (the caller's data); {^K:B} Ctrl-K B
//   {pause}    Ctrl-A: wait for a key and end the display
//   {node} {bbs} {sysop} ...   a value of the system being installed
//   {{         a "{"
//
// Box-drawing characters, shades and blocks become their CP437 bytes, and
// in the ASCII variant the nearest plain characters (+ - | = #).
#pragma once
#include <map>
#include <string>
#include <string_view>

namespace qv::sample {

enum class Variant { ans, anc, asc };

inline constexpr std::string_view kVariantExt[] = {".ANS", ".ANC", ".ASC"};

using Vars = std::map<std::string, std::string, std::less<>>;

// Renders `markup` as the bytes of one variant.  False, with `error` saying
// where, for an unknown code, a color out of range, or a character that the
// variant cannot show.
bool render_markup(std::string_view markup, Variant v, const Vars& vars, std::string& out,
                   std::string& error);

// The SGR sequence of a DOS color as the ANSI variant writes it.
std::string ansi_color(int fg, int bg);

}  // namespace qv::sample
