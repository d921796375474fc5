// The data area: 20000 bytes per script holding its char and int arrays,
// string lists and structures.  A structure is laid out as a packed record
// (char 1 byte, int 4 bytes little-endian, arrays of them), so a script can
// read and write the fixed records of data files with fread and fwrite.
//
// Every access is checked against the storage its name was declared with:
// an index outside an array or member ends the script with error 4, and
// nothing is written outside the data area or past the end of the array,
// member or structure a built-in fills.
#pragma once
#include <cstdint>
#include <string_view>

#include "script/state.h"

namespace qv::script {

// Storage a name designates: bytes [off, end) of the data area, and the
// type that decides how it is read and written.
struct Element {
    int32_t off = -1;
    int32_t end = -1;
    int16_t type = 0;
};

// A text argument of a built-in: a string literal's buffer or a place in the
// data area.  `cap` bytes may be written there; `readable` may be read (a
// text runs on to the end of the data area when it has no NUL of its own).
struct TextRef {
    char* p = nullptr;
    int32_t cap = 0;
    int32_t readable = 0;
};

// Offset of a new block of `n` bytes, or -1 when it does not fit.
int32_t data_alloc(ScriptState& s, int32_t n);

// Global declarations at file level.  decl_array starts at the array's name,
// decl_string_list just after its '*', decl_struct just after 'struct'.
void decl_array(ScriptState& s, int type);
void decl_string_list(ScriptState& s);
void decl_struct(ScriptState& s);

// The first global named `name` (whose type is in `types`, a bit per type),
// or -1.  The scan stops at the first empty slot.
int find_global(const ScriptState& s, const char* name, unsigned types = ~0u);
inline constexpr unsigned type_bit(int t) { return 1u << t; }

// The next global slot to fill (error 0 when the table is full).
VarEntry& next_global(ScriptState& s);

// array_offset and member_offset: the element's offset, or -1 when the name
// is no array (no structure); both remember the element's type.
int32_t array_offset(ScriptState& s, const char* name);
int32_t member_offset(ScriptState& s, const char* name);

// The element or member a name designates (a name with '.' is a member:
// error 4 when there is none); false when a name without '.' is no array.
bool find_place(ScriptState& s, const char* name, Element& el);

// Element or member (a name with '.') access for find_var and assign_var.
int32_t read_element(ScriptState& s, const char* name);
void write_element(ScriptState& s, const char* name, int32_t value);
// The same for a name token, with what the token keeps of its name.
int32_t read_element_tok(ScriptState& s, CachedToken& t);
void write_element_tok(ScriptState& s, CachedToken& t, int32_t value);
bool find_place_tok(ScriptState& s, CachedToken& t, Element& el);
// find_place_tok as the text a built-in reads or fills there (member_or_element
// for a name token).
bool place_of_token(ScriptState& s, CachedToken& t, TextRef& out);
// is_var of a name with '.' or '[': the part before them names a global.
bool names_global_tok(ScriptState& s, CachedToken& t);

// The text argument named by the current token.
TextRef string_arg(ScriptState& s);
std::string_view text_of(const TextRef& t);
// Copies `text` into the place, at most cap - 1 bytes and a NUL.
void store_text(const TextRef& t, std::string_view text);

// A numeric argument: one token (variable, element, member, number, or
// sizeof(name)); -1 is error 26.
int32_t number_arg(ScriptState& s);
// sizeof(name): the bytes of an array, structure or member; error 26 when
// there are none.
int32_t size_of(ScriptState& s, const char* name);

}  // namespace qv::script
