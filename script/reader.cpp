// Token reader: character classes, token kinds, the keyword table and the
// relational codes.
#include "script/reader.h"

#include <array>
#include <iterator>

#include "script/errors.h"
#include "script/eval.h"

namespace qv::script {

namespace {

// Turns the program text at a read position into a token. When the cache has none for that
// position, scan_new_token lets scan_token classify the text through kClass and finish_token add
// the derived values, then stores the result and advances the read position. set_token fills
// own_tok instead, bypassing buffer and cache. Cached tokens hold for one buffer content, so
// reset_reader must run after the program changes and before the next read.
struct KeywordEntry {
    const char* word;
    Keyword code;
};

// Searched in this order.
constexpr KeywordEntry kKeywords[] = {
    {"if", kw_if},         {"struct", kw_struct}, {"else", kw_else},     {"for", kw_for},
    {"do", kw_do},         {"while", kw_while},   {"char", kw_char},     {"int", kw_int},
    {"return", kw_return}, {"break", kw_break},   {"continue", kw_continue},
    {"end", kw_end},       {"exit", kw_exit},
};
static_assert(std::size(kKeywords) == 13);

// Bits, since a character may be in several classes: a space is 1 + 8 = 9, a '+' is 8 + 16 = 24.
enum CharClass : uint8_t {
    cc_blank = 1,      // space, TAB
    cc_letter = 2,     // A-Z, a-z
    cc_digit = 4,      // 0-9
    cc_separator = 8,  // ends a number or a word
    cc_single = 16,    // a delimiter token of its own
};

constexpr std::array<uint8_t, 256> make_classes() {
    std::array<uint8_t, 256> t{};
    t[' '] |= cc_blank;
    t['\t'] |= cc_blank;
    for (int c = 'A'; c <= 'Z'; ++c) t[c] |= cc_letter;
    for (int c = 'a'; c <= 'z'; ++c) t[c] |= cc_letter;
    for (int c = '0'; c <= '9'; ++c) t[c] |= cc_digit;
    for (char c : std::string_view(" !;,+-<>'/*%^=()")) t[static_cast<uint8_t>(c)] |= cc_separator;
    t['\t'] |= cc_separator;
    t['\r'] |= cc_separator;
    t['\n'] |= cc_separator;
    t[0] |= cc_separator;
    for (char c : std::string_view("+-*^/%=;(),'")) t[static_cast<uint8_t>(c)] |= cc_single;
    return t;
}
constexpr std::array<uint8_t, 256> kClass = make_classes();

inline uint8_t cls(char c) { return kClass[static_cast<uint8_t>(c)]; }

// Where a character that begins no token stands after a comment or an empty
// line, the next call reads it: the empty token is harmless there.  Anything
// else would never be read past.
bool next_call_reads(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0' || c == '{' || c == '}';
}

[[noreturn]] void reader_error(ScriptState& s, int at) {
    s.pos = at;
    script_error(s, err_syntax);
}

// Copies the word or number starting at `p` up to the next separator.
int scan_word(ScriptState& s, int p, CachedToken& t) {
    const char* buf = s.prog.data();
    int start = p;
    while (!(cls(buf[p]) & cc_separator)) ++p;
    if (p - start > kMaxTokenLen) reader_error(s, start);
    t.len = static_cast<uint8_t>(p - start);
    std::memcpy(t.text, buf + start, t.len);
    t.text[t.len] = '\0';
    return p;
}

// Scans the token at read position `p` (the steps of get_token).
[[gnu::noinline]] void scan_token(ScriptState& s, int p, CachedToken& t) {
    const char* buf = s.prog.data();
    t.type = tt_delimiter;
    t.kw = kw_none;
    t.len = 0;
    t.text[0] = '\0';

    while (cls(buf[p]) & cc_blank) ++p;
    if (int n = line_end_at(buf, p)) {  // one line end per call
        p += n;
        while (cls(buf[p]) & cc_blank) ++p;
    }
    if (buf[p] == '\0') {
        t.kw = kw_finished;
        t.next = p;
        return;
    }
    if (buf[p] == '{' || buf[p] == '}') {
        t.type = tt_block;
        t.text[0] = buf[p];
        t.text[1] = '\0';
        t.len = 1;
        t.next = p + 1;
        return;
    }
    if (buf[p] == '/' && buf[p + 1] == '*') {
        int start = p;
        p += 2;
        while (!(buf[p] == '*' && buf[p + 1] == '/')) {
            if (buf[p] == '\0') reader_error(s, start);  // the comment is never closed
            ++p;
        }
        p += 2;  // reading goes on right after it, blanks and line ends included
    }

    char c = buf[p];
    if (c == '!' || c == '<' || c == '>' || c == '=') {
        char code = 0;
        if (buf[p + 1] == '=') {
            code = c == '=' ? rel_eq : c == '!' ? rel_ne : c == '<' ? rel_le : rel_ge;
            t.text[0] = t.text[1] = code;
            t.text[2] = '\0';
            t.len = 2;
            t.next = p + 2;
            return;
        }
        if (c == '<' || c == '>') {
            t.text[0] = c == '<' ? rel_lt : rel_gt;
            t.text[1] = '\0';
            t.len = 1;
            t.next = p + 1;
            return;
        }
    }
    if (cls(c) & cc_single) {
        t.text[0] = c;
        t.text[1] = '\0';
        t.len = 1;
        t.next = p + 1;
        return;
    }
    if (c == '"') {
        int start = p++;
        int n = 0;
        while (buf[p] != '"') {
            if (line_end_at(buf, p) || buf[p] == '\0') reader_error(s, p);  // line end inside
            if (n == kMaxTokenLen) reader_error(s, start);
            t.text[n++] = buf[p++];
        }
        t.text[n] = '\0';
        t.len = static_cast<uint8_t>(n);
        t.type = tt_string;
        t.next = p + 1;
        return;
    }
    if (cls(c) & cc_digit) {
        t.next = scan_word(s, p, t);
        t.type = tt_number;
        return;
    }
    if (cls(c) & cc_letter) {
        t.next = scan_word(s, p, t);
        t.type = tt_word;
        int kw = keyword_lookup(t.text);
        t.kw = static_cast<uint8_t>(kw);
        t.type = kw ? tt_keyword : tt_identifier;
        return;
    }
    // No token begins here.
    if (!next_call_reads(c)) reader_error(s, p);
    t.next = p;
}

uint32_t hash_bytes(const char* p) {
    uint32_t h = 2166136261u;
    // Stops where same_name stops, so names it calls equal also hash equal; find_func compares the
    // hash first and would miss them otherwise.
    for (int i = 0; i < kNameLen && p[i]; ++i) h = (h ^ static_cast<uint8_t>(p[i])) * 16777619u;
    return h;
}

}  // namespace

bool is_blank(int c) { return c == ' ' || c == '\t'; }

// A CR LF counts once, at its LF; a position on that LF is still on the line
// the pair ends.
int line_of(const char* buf, int32_t p) {
    int line = 1;
    for (int32_t i = 0; i < p; ++i)
        if (buf[i] == '\n' || (buf[i] == '\r' && buf[i + 1] != '\n')) ++line;
    return line;
}

uint32_t name_hash(const char* name) { return hash_bytes(name); }

void set_name(char (&slot)[kNameSize], const char* name) {
    size_t n = 0;
    while (n < kNameLen && name[n]) ++n;
    std::memcpy(slot, name, n);
    // Clears the rest of the slot, so the name is terminated and add_function can copy all 31
    // bytes.
    std::memset(slot + n, 0, kNameSize - n);
}

int keyword_lookup(char* text) {
    for (char* p = text; *p; ++p)
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
    for (const KeywordEntry& k : kKeywords)
        if (std::strcmp(k.word, text) == 0) return k.code;
    return 0;
}

void reset_reader(ScriptState& s) {
    s.tok = &s.own[0];
    s.cache.reset(static_cast<size_t>(s.prog_len) + 1);
}

// What the interpreter asks of a token again and again, worked out once.
void finish_token(CachedToken& t) {
    t.builtin = -2;
    t.func = -2;
    t.var_epoch = 0;
    t.var = nullptr;
    t.elem = nullptr;
    t.hash = name_hash(t.text);
    t.number = t.type == tt_number ? parse_number(t.text) : 0;
    t.op = t.type == tt_delimiter && (t.len == 1 || (t.len == 2 && t.text[0] >= rel_lt && t.text[0] <= rel_ne))
               ? t.text[0]
               : 0;
    switch (t.op) {
    case '*': case '/': case '%': t.prec = 3; break;
    case '+': case '-': t.prec = 2; break;
    case rel_lt: case rel_le: case rel_gt: case rel_ge: case rel_eq: case rel_ne: t.prec = 1; break;
    default: t.prec = 0; break;
    }
    t.flags = 0;
    if (std::strpbrk(t.text, ".[")) t.flags |= tf_element;
    if (std::strchr(t.text, '.')) t.flags |= tf_member;
    if (std::strcmp(t.text, "break") == 0) t.flags |= tf_break;
}

// Where a token's text starts: a token put back is read again from there.
int32_t text_start(const CachedToken& t) { return t.next - (t.type == tt_string ? t.len + 2 : t.len); }

int scan_new_token(ScriptState& s, int32_t at);

int read_token_at(ScriptState& s, int32_t at) {
    if (at < 0 || at > s.prog_len) at = s.pos = s.prog_len;  // never off the source
    CachedToken* t = s.cache.index[static_cast<size_t>(at)];
    if (!t) return scan_new_token(s, at);
    s.tok = t;
    s.pos = t->next;
    return t->type;
}

int scan_new_token(ScriptState& s, int32_t at) {
    CachedToken scanned;
    scan_token(s, at, scanned);
    scanned.start = at;
    finish_token(scanned);
    CachedToken* t = s.cache.add(scanned);
    s.cache.index[static_cast<size_t>(at)] = t;
    // A read from where the token's text starts gives the same token (a
    // token put back is read again from there); not so for the empty token,
    // whose place is a blank or a line end that the next read passes over,
    // nor for a '/' that a comment ends right before another "/*".
    const char* buf = s.prog.data();
    if (t->len > 0) {
        const int32_t text_at = text_start(*t);
        if (!(buf[text_at] == '/' && buf[text_at + 1] == '*')) {
            t->text_at = text_at;
            if (text_at > at && !s.cache.index[static_cast<size_t>(text_at)]) s.cache.index[static_cast<size_t>(text_at)] = t;
        }
    }
    s.tok = t;
    s.pos = t->next;
    return t->type;
}

void set_token(ScriptState& s, const char* text, uint8_t type) {
    CachedToken& t = s.own[0];
    size_t n = 0;
    while (n < kMaxTokenLen && text[n]) ++n;
    std::memcpy(t.text, text, n);
    t.text[n] = '\0';
    t.len = static_cast<uint8_t>(n);
    t.type = type;
    t.kw = kw_none;
    t.next = s.pos;
    finish_token(t);
    s.tok = &t;
}

int find_func(ScriptState& s, const char* name) {
    uint32_t h = name_hash(name);
    // The first of two functions with the same name wins. `name` must be in lower case already, as
    // prescan fills the table from folded tokens.
    for (int i = 0; i < s.func_count; ++i)
        if (s.funcs[static_cast<size_t>(i)].hash == h && same_name(s.funcs[static_cast<size_t>(i)].name, name))
            return i;
    return -1;
}

int find_func_tok(ScriptState& s) {
    CachedToken& t = *s.tok;
    // A miss is remembered as -1 too, so a lookup before prescan has filled the table would stick
    // to the token.
    if (t.func == -2) t.func = static_cast<int16_t>(find_func(s, t.text));
    return t.func;
}

}  // namespace qv::script
