// Markup of the sample screens into display-file bytes.
#include "tools/screen_markup.h"

#include <array>
#include <cstdio>

#include "formats/cp437.h"

namespace qv::sample {

namespace {

// What the ASCII variant shows for the code page's graphic characters.
struct AsciiForm {
    char32_t glyph;
    char ascii;
};
// Only the ASCII variant searches this table, and a graphic absent from it fails the render, so a
// new glyph in the markup needs an entry here. The array size has to match the number of entries:
// spare slots would be zero-filled pairs.
constexpr std::array<AsciiForm, 52> kAsciiForms = {{
    {U'─', '-'}, {U'━', '-'}, {U'═', '='}, {U'│', '|'}, {U'║', '|'},
    {U'┌', '+'}, {U'┐', '+'}, {U'└', '+'}, {U'┘', '+'}, {U'├', '+'}, {U'┤', '+'},
    {U'┬', '+'}, {U'┴', '+'}, {U'┼', '+'},
    {U'╔', '+'}, {U'╗', '+'}, {U'╚', '+'}, {U'╝', '+'}, {U'╠', '+'}, {U'╣', '+'},
    {U'╦', '+'}, {U'╩', '+'}, {U'╬', '+'}, {U'╟', '+'}, {U'╢', '+'}, {U'╤', '+'},
    {U'╧', '+'}, {U'╪', '+'}, {U'╫', '+'}, {U'╞', '+'}, {U'╡', '+'}, {U'╥', '+'},
    {U'╨', '+'}, {U'╒', '+'}, {U'╕', '+'}, {U'╘', '+'}, {U'╛', '+'}, {U'╓', '+'},
    {U'╖', '+'}, {U'╙', '+'}, {U'╜', '+'},
    {U'░', ' '}, {U'▒', ':'}, {U'▓', '#'}, {U'█', '#'}, {U'▀', '"'}, {U'▄', '_'},
    {U'▌', '|'}, {U'▐', '|'}, {U'■', '*'}, {U'·', '.'}, {U'∙', '.'},
}};

// Both palettes have the same eight colors, but the red and blue bits trade places: DOS 1 (blue)
// is ANSI 34 and DOS 4 (red) is ANSI 31.
constexpr int kAnsiFg[8] = {30, 34, 32, 36, 31, 35, 33, 37};  // DOS color -> ANSI

// Decodes one UTF-8 character at `i`; U+FFFD for a malformed one.
char32_t next_char(std::string_view s, size_t& i) {
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (more < 0) return 0xFFFD;
    // The mask keeps the payload bits of the lead byte: 1Fh, 0Fh or 07h for one, two or three
    // bytes to follow. E2 94 80 gives 2, then 94h, then 2500h, the horizontal line.
    char32_t c = b & (0x3F >> more);
    for (int k = 0; k < more; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return c;
}

struct Renderer {
    Variant v;
    const Vars& vars;
    std::string& out;
    std::string& error;
    int line = 1;

    bool fail(const std::string& what) {
        error = "line " + std::to_string(line) + ": " + what;
        return false;
    }

    bool put_char(char32_t c) {
        // Carriage returns are dropped because each newline writes its own, so markup with CR LF
        // line ends does not get them doubled.
        if (c == U'\r') return true;
        if (c == U'\n') {
            out += "\r\n";
            ++line;
            return true;
        }
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            return true;
        }
        if (v == Variant::asc) {
            for (const AsciiForm& f : kAsciiForms)
                if (f.glyph == c) {
                    out += f.ascii;
                    return true;
                }
            return fail("no ASCII form for U+" + hex(c));
        }
        const int b = cp437::from_unicode(c);
        // Bytes below 20h are the display files' control codes: never text here.
        if (b < 0x80) return fail("not a code page 437 graphic: U+" + hex(c));
        out += static_cast<char>(b);
        return true;
    }

    static std::string hex(char32_t c) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(c));
        return buf;
    }

    bool color_code(std::string_view code) {
        int fg = -1, bg = 0;
        const size_t slash = code.find('/');
        if (!number(code.substr(0, slash), fg) ||
            (slash != std::string_view::npos && !number(code.substr(slash + 1), bg)))
            return fail("unknown code {" + std::string(code) + "}");
        // The range is checked whatever the variant, so a bad color fails the ASCII render too and
        // not just the colored one.
        if (fg > 15 || bg > 7) return fail("color out of range {" + std::string(code) + "}");
        if (v == Variant::ans) out += ansi_color(fg, bg);
        return true;
    }

    static bool number(std::string_view s, int& out) {
        // Two digits at most keep the value below 100; an empty part is refused, so "14/" is an
        // unknown code.
        if (s.empty() || s.size() > 2) return false;
        out = 0;
        for (char c : s) {
            if (c < '0' || c > '9') return false;
            out = out * 10 + (c - '0');
        }
        return true;
    }

    bool code(std::string_view c) {
        // Digits are tried first, and cls and pause before the variables, so a variable with such
        // a name cannot be reached.
        if (!c.empty() && c[0] >= '0' && c[0] <= '9') return color_code(c);
        if (c == "cls") {
            if (v != Variant::asc) out += "\x1b[2J\x1b[H";  // with the home position, as the node clears
            return true;
        }
        if (c == "pause") {
            out += '\x01';
            return true;
        }
        if (c.size() == 4 && c[0] == '^' && c[2] == ':' && (c[1] == 'F' || c[1] == 'K')) {
            out += c[1] == 'F' ? '\x06' : '\x0b';
            out += c[3];
            return true;
        }
        auto it = vars.find(c);
        if (it == vars.end()) return fail("unknown code {" + std::string(c) + "}");
        // The value goes through put_char and not run, so braces in it are plain text: a value of
        // "{cls}" is shown as typed. Its characters must still exist in the variant.
        for (size_t i = 0; i < it->second.size();)
            if (!put_char(next_char(it->second, i))) return false;
        return true;
    }

    bool run(std::string_view m) {
        for (size_t i = 0; i < m.size();) {
            if (m[i] == '{') {
                if (i + 1 < m.size() && m[i + 1] == '{') {
                    out += '{';
                    i += 2;
                    continue;
                }
                const size_t end = m.find('}', i);
                if (end == std::string_view::npos) return fail("a { without its }");
                if (!code(m.substr(i + 1, end - i - 1))) return false;
                i = end + 1;
                continue;
            }
            if (!put_char(next_char(m, i))) return false;
        }
        // The attributes are reset at the end so that the last color does not carry over into what
        // is printed next.
        if (v == Variant::ans) out += "\x1b[0m";
        return true;
    }
};

}  // namespace

std::string ansi_color(int fg, int bg) {
    // The leading 0 clears what an earlier color set; without it the bold of color 14 would stay
    // on for a following color 7. For {14/1}, 14 & 7 is 6, so the parameters are 0;1;33;44.
    std::string s = "\x1b[0;";
    if (fg >= 8) s += "1;";
    s += std::to_string(kAnsiFg[fg & 7]);
    s += ";" + std::to_string(kAnsiFg[bg & 7] + 10) + "m";
    return s;
}

bool render_markup(std::string_view markup, Variant v, const Vars& vars, std::string& out,
                   std::string& error) {
    // After a failure `out` still holds the bytes rendered up to the error, so it is usable only
    // when the result is true.
    out.clear();
    error.clear();
    Renderer r{v, vars, out, error};
    return r.run(markup);
}

}  // namespace qv::sample
