// The built-in table, the argument readers, and the built-ins of the
// terminal, the caller's record and the node routines.
#include "script/builtins.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "formats/user.h"
#include "script/builtin_args.h"
#include "script/eval.h"
#include "script/loader.h"

namespace qv::script {

namespace {

// bi_getnum sizes its buffer one byte above this, which leaves room for the final NUL.
constexpr int kGetnumLen = 79;           // getnum reads at most this many characters
constexpr int kSecMin = 1;               // setsec takes levels from here ...
constexpr int kSecLimit = 64000;         // ... to below this
// Keys are returned as the DOS char was: sign-extended.
int32_t sign_extend(int key) { return static_cast<int8_t>(key & 0xFF); }

// --- terminal

// getch: '(' ... ')'   one key, no echo
int32_t bi_getch(ScriptState& s) {
    skip_to_close(s);
    // The key comes back signed: a key byte of 0xE1 is returned as -31 and 0xFF as -1, so a script
    // must compare with negative values above 127.
    return sign_extend(s.host.get_key());
}

// getche: as getch, and the key is echoed
int32_t bi_getche(ScriptState& s) {
    skip_to_close(s);
    int key = s.host.get_key();
    // The echo gets the plain low byte, 0 to 255, while the value returned below is the signed
    // form.
    s.host.out_char(key & 0xFF);
    return sign_extend(key);
}

// putch: '(' exp ')'    the parentheses are the expression's
int32_t bi_putch(ScriptState& s) {
    int32_t value = 0;
    // No open_paren here: eval_exp reads the '(' itself as part of the expression. The script gets
    // the full value back, though only its low byte is written.
    eval_exp(s, value);
    s.host.out_char(value & 0xFF);
    return value;
}

// puts: '(' text ')' ';'
int32_t bi_puts(ScriptState& s) {
    open_paren(s);
    std::string text = convert_escapes(text_of(text_arg(s)));
    close_paren(s);
    // The ';' is checked before any output, so a line without it ends in an error and prints
    // nothing.
    need_semicolon(s);
    s.host.out_str(std::string_view(text.c_str()));  // a NUL ends the output there
    s.host.out_str("\r\n");
    return 0;
}

// getnum: '(' ... ')'   the decimal value of a typed line
int32_t bi_getnum(ScriptState& s) {
    skip_to_close(s);
    // Zeroed in full, so the text is still terminated when the host fills all kGetnumLen
    // characters.
    char line[kGetnumLen + 1] = {};
    s.host.get_line(line, kGetnumLen);
    return parse_number(line);
}

// execscript: '(' path ')' ';'    a nested script; its exit value
int32_t bi_execscript(ScriptState& s) {
    open_paren(s);
    // An own copy, since text_arg only refers to s.literal or the data area, and either may change
    // later.
    std::string path = text_arg_copy(s);
    close_paren(s);
    need_semicolon(s);
    // Scripts nest one level deep: with s.nested set, nothing is run and the exit value already
    // held is returned.
    if (!s.nested) run_nested(s, path);
    return s.exit_value;
}

// delay: '(' number ')'   milliseconds
int32_t bi_delay(ScriptState& s) {
    open_paren(s);
    get_token(s);
    int32_t ms = parse_number(s.tok->text);
    close_paren(s);
    // Zero and negative times return at once without a call to the host.
    if (ms > 0) s.host.delay(ms);
    return 0;
}

// clrscr: '(' ')'   ESC [2J and the home position for an ANSI caller, a form feed otherwise
int32_t bi_clrscr(ScriptState& s) {
    open_paren(s);
    close_paren(s);
    if (s.host.user().flags & (uf_ansi_color | uf_ansi_mono)) s.host.out_str("\x1b[2J\x1b[H");
    else s.host.out_char(12);
    return 0;
}

// setcolor: '(' color ')'
int32_t bi_setcolor(ScriptState& s) {
    open_paren(s);
    int32_t color = literal_or_local(s);
    close_paren(s);
    s.host.set_color(color);
    return 0;
}

// gotoxy: '(' x ',' y ')'   counted from 0
int32_t bi_gotoxy(ScriptState& s) {
    open_paren(s);
    int32_t x = literal_or_local(s);
    comma(s);
    int32_t y = literal_or_local(s);
    close_paren(s);
    char seq[32];  // the rows and columns are counted wide: a script may give any 32-bit value
    // ANSI wants the row first and counts from 1, so gotoxy(4,9) sends ESC [10;5H. The longest
    // result, two 11-character numbers with the four fixed characters and the NUL, takes 27 bytes.
    std::snprintf(seq, sizeof seq, "\x1b[%lld;%lldH", static_cast<long long>(y) + 1, static_cast<long long>(x) + 1);
    s.host.out_str(seq);
    return 0;
}

// sizeof: '(' name ')'
int32_t bi_sizeof(ScriptState& s) {
    open_paren(s);
    get_token(s);
    char name[kTokenSize];
    // close_paren reads the next token and so replaces s.tok; the name has to be saved first.
    std::memcpy(name, s.tok->text, sizeof name);
    close_paren(s);
    return size_of(s, name);
}

// getstr: '(' buffer ',' count ')'   a typed line of at most count characters
int32_t bi_getstr(ScriptState& s) {
    open_paren(s);
    TextRef buf = text_arg(s);
    comma(s);
    int32_t count = number_arg(s);
    close_paren(s);
    // The count is cut to what the buffer holds with its NUL and never falls below 0. With char
    // a[10], getstr(a,80) asks the host for 9 characters.
    int max = std::max(0, std::min<int32_t>(count, buf.cap - 1));
    // The line is read into a zeroed string of max + 1 bytes first, so c_str() ends where the
    // typed text ends and store_text adds the NUL in the script's buffer.
    std::string line(static_cast<size_t>(max) + 1, '\0');
    s.host.get_line(line.data(), max);
    store_text(buf, line.c_str());
    return 0;
}

// --- the caller's record

// getusername: '(' buffer ')'
int32_t bi_getusername(ScriptState& s) {
    open_paren(s);
    TextRef buf = text_arg(s);
    close_paren(s);
    // store_text cuts a name that is too long for the buffer and still terminates it.
    store_text(buf, slot_text(s.host.user().name));
    return 0;
}

// getsec: '(' ')'
int32_t bi_getsec(ScriptState& s) {
    open_paren(s);
    close_paren(s);
    return s.host.user().security_level;
}

// setsec: '(' level ')'   levels 1 to 63999 only
int32_t bi_setsec(ScriptState& s) {
    open_paren(s);
    int32_t level = number_arg(s);
    close_paren(s);
    // A level outside the range is ignored without an error, and the range fits the uint16_t
    // field. A level of -1 doesn't get this far: number_arg raises an error for it.
    if (level >= kSecMin && level < kSecLimit) s.host.user().security_level = static_cast<uint16_t>(level);
    return 0;
}

// getgraph: '(' ')'   1 ANSI color, 2 ANSI without color, 3 plain text
int32_t bi_getgraph(ScriptState& s) {
    open_paren(s);
    close_paren(s);
    uint16_t flags = s.host.user().flags;
    // Tested first, so a caller with both flags set counts as 2.
    if (flags & uf_ansi_mono) return 2;
    if (flags & uf_ansi_color) return 1;
    return 3;
}

// setgraph: '(' ')'
int32_t bi_setgraph(ScriptState& s) {
    open_paren(s);
    close_paren(s);
    s.host.setgraph();
    return 0;
}

// hotkeystatus: '(' ')'
int32_t bi_hotkeystatus(ScriptState& s) {
    open_paren(s);
    close_paren(s);
    return (s.host.user().flags & uf_hotkeys) ? 1 : 0;
}

// sethotkeys: '(' token ')'   on when the token begins with 1
int32_t bi_sethotkeys(ScriptState& s) {
    open_paren(s);
    get_token(s);
    // Only the first character counts, so 1 and 10 both switch on. It is read before close_paren
    // replaces the token.
    bool on = s.tok->text[0] == '1';
    close_paren(s);
    UserRecord& u = s.host.user();  // a packed record: no references to its fields
    uint16_t flags = u.flags;
    // The other flag bits are carried over unchanged.
    u.flags = static_cast<uint16_t>(on ? flags | uf_hotkeys : flags & ~uf_hotkeys);
    return 0;
}

// --- node routines

int32_t no_args(ScriptState& s) {
    // Shared by the built-ins with empty parentheses, which ignore its result. Anything between
    // the parentheses is an error, unlike with skip_to_close.
    open_paren(s);
    close_paren(s);
    return 0;
}

// hangup: '(' ')'   the caller is logged off; the script goes on
int32_t bi_hangup(ScriptState& s) {
    no_args(s);
    s.host.logoff();
    return 0;
}

// modem: '(' text ')'
int32_t bi_modem(ScriptState& s) {
    open_paren(s);
    std::string cmd = text_arg_copy(s);
    close_paren(s);
    return s.host.mdm_cmd(cmd);
}

int32_t bi_inwaiting(ScriptState& s) {
    no_args(s);
    return s.host.input_pending() ? 1 : 0;
}

int32_t bi_emptyrec(ScriptState& s) {
    no_args(s);
    s.host.dumpRbuf();
    return 0;
}

int32_t bi_emptyxmit(ScriptState& s) {
    no_args(s);
    s.host.dumpXbuf();
    return 0;
}

int32_t bi_test_cd(ScriptState& s) {
    no_args(s);
    return s.host.test_cd() ? 1 : 0;
}

// syslog, errlog, showa, show: '(' text ')'
int32_t bi_syslog(ScriptState& s) {
    open_paren(s);
    std::string text = text_arg_copy(s);
    close_paren(s);
    s.host.syslog(kSyslogScript, text);
    return 0;
}

int32_t bi_errlog(ScriptState& s) {
    open_paren(s);
    std::string text = text_arg_copy(s);
    close_paren(s);
    s.host.errlog(kErrlogScript, text);
    return 0;
}

int32_t bi_showa(ScriptState& s) {
    open_paren(s);
    std::string name = text_arg_copy(s);
    close_paren(s);
    s.host.showa(kShowaScreens, name);
    return 0;
}

int32_t bi_show(ScriptState& s) {
    open_paren(s);
    std::string name = text_arg_copy(s);
    close_paren(s);
    s.host.show(name);
    return 0;
}

// One row of the table. A row's position is its index, which builtin_index stores in the token and
// call_builtin uses to find the handler.
struct Builtin {
    const char* name;
    // The handler gets only the script state. One that serves several names, as bi_string does,
    // must learn from that state which name was called.
    Handler fn;
    bool node_only;  // the runner has no such built-in
};

// Searched in this order; the first match wins.
constexpr Builtin kBuiltins[] = {
    {"getch", bi_getch, false},         {"getche", bi_getche, false},
    {"putch", bi_putch, false},         {"puts", bi_puts, false},
    {"getnum", bi_getnum, false},       {"execscript", bi_execscript, false},
    {"strcpy", bi_string<StrOp::copy>, false},       {"strcat", bi_string<StrOp::cat>, false},
    {"strcmpi", bi_string<StrOp::cmpi>, false},      {"strcmp", bi_string<StrOp::cmp>, false},
    {"strlen", bi_string<StrOp::len>, false},       {"strupr", bi_string<StrOp::upper>, false},
    {"strlwr", bi_string<StrOp::lower>, false},       {"strncpy", bi_string<StrOp::ncopy>, false},
    {"strncmpi", bi_string<StrOp::ncmpi>, false},     {"printf", bi_printf, false},
    {"delay", bi_delay, false},         {"fopen", bi_fopen, false},
    {"fclose", bi_fclose, false},       {"fcloseall", bi_fcloseall, false},
    {"fputs", bi_fputs, false},         {"fgets", bi_fgets, false},
    {"fputc", bi_fputc, false},         {"fgetc", bi_fgetc, false},
    {"fread", bi_fread, false},         {"fwrite", bi_fwrite, false},
    {"rewind", bi_rewind, false},       {"fseek", bi_fseek, false},
    {"ftell", bi_ftell, false},         {"feof", bi_feof, false},
    {"fflush", bi_fflush, false},       {"ferror", bi_ferror, false},
    {"clrscr", bi_clrscr, false},       {"sizeof", bi_sizeof, false},
    {"setcolor", bi_setcolor, false},   {"gotoxy", bi_gotoxy, false},
    {"hangup", bi_hangup, false},       {"modem", bi_modem, false},
    {"inwaiting", bi_inwaiting, false}, {"emptyrec", bi_emptyrec, false},
    {"emptyxmit", bi_emptyxmit, false}, {"exist", bi_exist, false},
    {"setsec", bi_setsec, false},       {"getsec", bi_getsec, false},
    {"getusername", bi_getusername, false}, {"syslog", bi_syslog, false},
    {"errlog", bi_errlog, false},       {"showa", bi_showa, false},
    {"show", bi_show, false},           {"doscmd", bi_doscmd, false},
    {"test_cd", bi_test_cd, false},     {"getstr", bi_getstr, false},
    {"unlink", bi_unlink, false},       {"getgraph", bi_getgraph, false},
    {"setgraph", bi_setgraph, false},   {"navdir", bi_navdir, false},
    {"fileinfo", bi_fileinfo, false},   {"hotkeystatus", bi_hotkeystatus, true},
    {"sethotkeys", bi_sethotkeys, true},
};
// Guards the count given in builtins.h: adding or removing a row means changing both.
static_assert(std::size(kBuiltins) == 59);

// Exact, case-sensitive search. Rows hidden from this dialect are skipped but keep their
// positions, so an index means the same built-in in every dialect.
int lookup_builtin(const ScriptState& s, const char* name) {
    for (int i = 0; i < static_cast<int>(std::size(kBuiltins)); ++i) {
        if (kBuiltins[i].node_only && !s.dialect.hotkey_builtins) continue;
        if (std::strcmp(kBuiltins[i].name, name) == 0) return i;
    }
    return -1;
}

}  // namespace

// The result is kept in the token, so a statement that runs again in a loop doesn't repeat the
// search. A token's builtin is -2 before the first lookup and -1 once the name is known not to be
// a built-in. The stored result depends on s.dialect, so it holds only while the dialect stays the
// same.
int builtin_index(ScriptState& s) {
    CachedToken& t = *s.tok;
    if (t.builtin == -2) t.builtin = static_cast<int16_t>(lookup_builtin(s, t.text));
    return t.builtin;
}

// The index isn't checked: it must come from builtin_index and must not be -1.
int32_t call_builtin(ScriptState& s, int index) { return kBuiltins[index].fn(s); }

const char* builtin_name(int index) { return kBuiltins[index].name; }
int builtin_count() { return static_cast<int>(std::size(kBuiltins)); }

// --- argument readers

void not_the_token(ScriptState& s, int err) { script_error(s, err); }

// Works on raw characters, not tokens, and stops after the first ')' without counting nested ones.
// At the end of the script it stays on the NUL, so the position never runs past the text.
void skip_to_close(ScriptState& s) {
    while (s.prog[static_cast<size_t>(s.pos)] != '\0' && s.prog[static_cast<size_t>(s.pos)] != ')') ++s.pos;
    if (s.prog[static_cast<size_t>(s.pos)] == ')') ++s.pos;
}

// The result points into s.literal or the data area. A second quoted argument overwrites the
// first, so a handler with two texts must copy the first one.
TextRef text_arg(ScriptState& s) {
    get_token(s);
    return string_arg(s);
}

std::string text_arg_copy(ScriptState& s, size_t max) {
    std::string_view t = text_of(text_arg(s));
    return std::string(t.substr(0, max));
}

// The first character decides: a digit means a number, anything else a variable name. Unlike
// number_arg, it takes no sizeof and lets a variable's value of -1 through.
int32_t literal_or_local(ScriptState& s) {
    get_token(s);
    if (s.tok->text[0] >= '0' && s.tok->text[0] <= '9') return parse_number(s.tok->text);
    return find_var(s, s.tok->text);
}

namespace {

TextRef place_text(ScriptState& s, const Element& el) {
    ++s.data_gen;  // a place that the built-in may fill
    return {reinterpret_cast<char*>(&s.data[static_cast<size_t>(el.off)]), el.end - el.off, kDataSize - el.off};
}

}  // namespace

bool member_or_element(ScriptState& s, const char* name, TextRef& out) {
    Element el;
    if (!find_place(s, name, el)) return false;
    out = place_text(s, el);
    return true;
}


// Each backslash pair becomes one character: the four characters a, backslash, n, b give three.
std::string convert_escapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // A backslash at the very end has no partner and gives a NUL.
        char next = i + 1 < text.size() ? text[++i] : '\0';
        switch (next) {
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        // Every other pair, a doubled backslash too, gives a NUL, where bi_puts stops its output.
        default: out += '\0'; break;
        }
    }
    return out;
}

// Compares whole words and folds only the letters A to Z, whatever the locale.
bool word_is(const char* text, const char* word) {
    for (; *text && *word; ++text, ++word) {
        char a = *text >= 'A' && *text <= 'Z' ? static_cast<char>(*text - 'A' + 'a') : *text;
        char b = *word >= 'A' && *word <= 'Z' ? static_cast<char>(*word - 'A' + 'a') : *word;
        if (a != b) return false;
    }
    // The loop ends when either text does; both are equal only if both are at their NUL, so "read"
    // doesn't match "readx".
    return *text == *word;
}

}  // namespace qv::script
