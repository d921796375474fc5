// The token reader: every statement is read again from the program buffer
// each time it runs, token by token, through get_token.
#pragma once
#include <cstdint>
#include <cstring>

#include "script/state.h"

namespace qv::script {

// Reads the next token at the read position into s.tok; returns its type.
// A token read before is taken from the cache: most often it is the one
// after the current token there; read_token_at finds any other (or scans a
// new one).
int read_token_at(ScriptState& s, int32_t at);
inline int get_token(ScriptState& s) {
    CachedToken* t = s.tok + 1;
    const int32_t at = s.pos;
    if (t->start != at) [[unlikely]] {
        if (at == s.tok->text_at) {
            t = s.tok;  // the current token again, after putback
        } else if (static_cast<uint32_t>(at) <= static_cast<uint32_t>(s.prog_len) &&
                   s.cache.index[static_cast<size_t>(at)]) {
            t = s.cache.index[static_cast<size_t>(at)];
        } else {
            return read_token_at(s, at);
        }
    }
    s.tok = t;
    s.pos = t->next;
    return t->type;
}
// Moves the read position back by the length of the token text (skipped
// blanks and line ends are not restored).
inline void putback(ScriptState& s) {
    s.pos -= s.tok->len;
    if (s.pos < 0) s.pos = 0;
}
// Folds `text` to lower case in place; the keyword code, or 0.
int keyword_lookup(char* text);
// The function table index of `name`, or -1.
int find_func(ScriptState& s, const char* name);
// find_func for the current token, remembered per read position.
int find_func_tok(ScriptState& s);

// Puts `text` in the token text by hand (not read from the buffer).
void set_token(ScriptState& s, const char* text, uint8_t type);
// Empties the token cache: the program buffer changed.
void reset_reader(ScriptState& s);

// The hash stored beside names: of the first 30 characters.
uint32_t name_hash(const char* name);
// Names are equal in their first 30 characters.
inline bool same_name(const char* a, const char* b) {
    for (int i = 0; i < kNameLen; ++i) {
        if (a[i] != b[i]) return false;
        if (a[i] == '\0') return true;
    }
    return true;
}
// Stores `name` in a name slot: at most 30 characters.
void set_name(char (&slot)[kNameSize], const char* name);

// The current token is the delimiter `c` alone.
inline bool tok_is(const ScriptState& s, char c) { return s.tok->op == c; }
inline bool tok_is_block(const ScriptState& s, char c) {
    return s.tok->type == tt_block && s.tok->text[0] == c;
}
inline bool tok_empty(const ScriptState& s) { return s.tok->len == 0; }

// Character classes of the reader.
bool is_blank(int c);
// A line ends with CR LF, a lone LF or a lone CR, whatever the editor
// wrote: the length of the line end at `p`, 0 when there is none.
inline int line_end_at(const char* buf, int32_t p) {
    if (buf[p] == '\n') return 1;
    if (buf[p] == '\r') return buf[p + 1] == '\n' ? 2 : 1;
    return 0;
}
inline bool is_line_end(char c) { return c == '\r' || c == '\n'; }
// The line (counted from 1, as an editor counts) of position `p`.
int line_of(const char* buf, int32_t p);

}  // namespace qv::script
