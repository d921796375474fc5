// The string built-ins (one handler that tells the nine apart by name) and printf.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "script/builtin_args.h"
#include "script/eval.h"

namespace qv::script {

namespace {

struct StringBuiltin {
    StrOp op;
    int args;
};

// By StrOp.
constexpr StringBuiltin kStringBuiltins[] = {
    {StrOp::copy, 2},  {StrOp::cat, 2},   {StrOp::cmpi, 2},  {StrOp::cmp, 2},   {StrOp::len, 1},
    {StrOp::upper, 1}, {StrOp::lower, 1}, {StrOp::ncopy, 3}, {StrOp::ncmpi, 3},
};
static_assert(std::size(kStringBuiltins) == 9);

int fold(int c, bool ignore_case) {
    return ignore_case && c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

// Negative, zero or positive as a and b compare (at most `n` characters).
int32_t compare(std::string_view a, std::string_view b, bool ignore_case, size_t n = SIZE_MAX) {
    for (size_t i = 0; i < n; ++i) {
        int ca = fold(i < a.size() ? static_cast<uint8_t>(a[i]) : 0, ignore_case);
        int cb = fold(i < b.size() ? static_cast<uint8_t>(b[i]) : 0, ignore_case);
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
    return 0;
}

// The token names a variable: a string literal never does, whatever its text.
bool names_var(ScriptState& s) { return s.tok->type != tt_string && is_var_token(s, *s.tok); }

// A name that is_var accepts gives a place (error 4 otherwise).
TextRef place_arg(ScriptState& s) {
    TextRef t;
    if (!names_var(s) || !place_of_token(s, *s.tok, t)) script_error(s, err_not_var);
    return t;
}

// strcat: the text with `add` after it, cut to what the place holds.  The
// length of the text is what the last strcat made of the same place when
// nothing may have written the data area since (`gen` is data_gen before
// the place was handed out); `add` holds no NUL.
void append_text(ScriptState& s, const TextRef& t, std::string_view add, uint64_t gen) {
    if (t.cap <= 0) return;
    auto& last = s.strcat_len;
    size_t keep = last.p == t.p && last.cap == t.cap && last.gen == gen
                      ? static_cast<size_t>(last.len)
                      : strnlen(t.p, static_cast<size_t>(t.cap - 1));  // what text_of gives, up to cap - 1
    size_t n = std::min(add.size(), static_cast<size_t>(t.cap - 1) - keep);
    std::memmove(t.p + keep, add.data(), n);
    t.p[keep + n] = '\0';
    last = {t.p, t.cap, static_cast<int32_t>(keep + n), s.data_gen};
}

void change_case(const TextRef& t, bool upper) {
    size_t n = std::min(text_of(t).size(), static_cast<size_t>(std::max(t.cap, 0)));
    for (size_t i = 0; i < n; ++i) {
        char& c = t.p[i];
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
}

// strncpy: at most n characters, NUL-padded to n, no NUL when the source is longer.
void copy_upto(const TextRef& t, std::string_view src, int32_t n) {
    size_t count = static_cast<size_t>(std::clamp<int32_t>(n, 0, std::max(t.cap, 0)));
    size_t take = std::min(src.size(), count);
    std::memmove(t.p, src.data(), take);
    std::memset(t.p + take, 0, count - take);
}

}  // namespace

// strXXX: '(' name [',' name-or-text [',' number]] ')' ';'
int32_t string_builtin(ScriptState& s, StrOp op) {
    const StringBuiltin& b = kStringBuiltins[static_cast<int>(op)];
    open_paren(s);
    get_token(s);
    const uint64_t gen = s.data_gen;
    TextRef first = place_arg(s);
    // The second text is read where it stands: a copy of it would be the same
    // text, as every copy below moves its bytes as through a buffer.
    std::string_view second;
    if (b.args >= 2) {
        comma(s);
        get_token(s);
        if (names_var(s)) second = text_of(place_arg(s));
        else second = std::string_view(s.tok->text, s.tok->len);  // a literal or a number is its own text
    }
    int32_t n = 0;
    if (b.args == 3) {
        comma(s);
        get_token(s);
        n = parse_number(s.tok->text);
    }
    close_paren(s);
    need_semicolon(s);

    switch (b.op) {
    case StrOp::copy: store_text(first, second); return 0;
    case StrOp::cat: append_text(s, first, second, gen); return 0;
    case StrOp::cmpi: return compare(text_of(first), second, true);
    case StrOp::cmp: return compare(text_of(first), second, false);
    case StrOp::len: return static_cast<int32_t>(text_of(first).size());
    case StrOp::upper: change_case(first, true); return 0;
    case StrOp::lower: change_case(first, false); return 0;
    case StrOp::ncopy: copy_upto(first, second, n); return 0;
    case StrOp::ncmpi: return n > 0 ? compare(text_of(first), second, true, static_cast<size_t>(n)) : 0;
    }
    return 0;
}

// printf: '(' format {',' argument} ')'   conversions %c, %d and %s only
int32_t bi_printf(ScriptState& s) {
    ScriptHost& h = s.host;
    open_paren(s);
    get_token(s);
    if (s.tok->type != tt_string) script_error(s, err_string_expected);
    std::string fmt = convert_escapes(s.tok->text);
    if (fmt.find('%') == std::string::npos) {
        h.out_str(std::string_view(fmt.c_str()));
        close_paren(s);
        return 0;
    }
    // A NUL left by a bad escape ends the output; the arguments are still read.
    bool silent = false;
    for (size_t i = 0; i < fmt.size(); ++i) {
        char c = fmt[i];
        if (c == '\0') silent = true;
        if (c != '%') {
            if (!silent) h.out_char(static_cast<unsigned char>(c));
            continue;
        }
        char conv = i + 1 < fmt.size() ? fmt[++i] : '\0';
        if (conv != 'c' && conv != 'd' && conv != 's') script_error(s, err_syntax);
        comma(s);
        get_token(s);
        if (!names_var(s)) script_error(s, err_not_var);
        if (conv == 'd') {
            putback(s);
            int32_t v = 0;
            eval_exp(s, v);
            if (!silent) h.out_str(std::to_string(v));
            continue;
        }
        char name[kTokenSize];
        std::memcpy(name, s.tok->text, sizeof name);
        TextRef t;
        if (member_or_element(s, name, t)) {
            if (silent) continue;
            if (conv == 'c') h.out_char(static_cast<uint8_t>(t.p[0]));
            else h.out_str(text_of(t));
        } else {
            // A plain scalar: %c writes its low byte; its value is no text for %s.
            int32_t v = find_var(s, name);
            if (conv == 'c' && !silent) h.out_char(v & 0xFF);
        }
    }
    close_paren(s);
    return 0;
}

}  // namespace qv::script
