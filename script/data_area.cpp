// Data area: arrays, string lists and structures; element and member access;
// the text and number arguments of the built-ins.
#include "script/data_area.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "script/errors.h"
#include "script/eval.h"
#include "script/reader.h"

namespace qv::script {

namespace {

// member_desc in the data area: name[31], type, size, offset (int16 each).
constexpr int kDescType = 31;
// The three numbers follow the name without padding, at bytes 31, 33 and 35, so a descriptor's
// last field ends at byte 37. They can lie at odd addresses, which is why they are read and
// written byte by byte.
constexpr int kDescSize = 33;
constexpr int kDescOffset = 35;

// Low byte first, with the sign kept. There is no range check: callers test the whole descriptor
// table with inside() beforehand.
int16_t get16(const ScriptState& s, int32_t at) {
    return static_cast<int16_t>(s.data[static_cast<size_t>(at)] |
                                (s.data[static_cast<size_t>(at) + 1] << 8));
}

// Keeps the low 16 bits of v, in the byte order get16 expects.
void put16(ScriptState& s, int32_t at, int v) {
    s.data[static_cast<size_t>(at)] = static_cast<uint8_t>(v);
    s.data[static_cast<size_t>(at) + 1] = static_cast<uint8_t>(v >> 8);
}

// Reads 4 bytes little-endian; bytes beyond the data area read as 0.
int32_t get32(const ScriptState& s, int32_t at) {
    uint32_t v = 0;
    // Goes from the highest byte down, so the byte at `at` ends up lowest: 78 56 34 12 reads as
    // 0x12345678.
    for (int i = 3; i >= 0; --i) {
        int32_t p = at + i;
        // The limit matters for string lists: read_element reads four bytes at an entry that may
        // start less than four bytes before the end of the data area.
        v = (v << 8) | (p < kDataSize ? s.data[static_cast<size_t>(p)] : 0u);
    }
    return static_cast<int32_t>(v);
}

// Not range-checked: the element lookups make sure that four bytes fit before an int is written.
void put32(ScriptState& s, int32_t at, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) s.data[static_cast<size_t>(at + i)] = static_cast<uint8_t>(v >> (8 * i));
}

// For names cut from the raw script text by decl_array and decl_struct.
void fold_lower(std::string& t) {
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

// The storage of an aggregate lies inside the data area.
bool inside(int32_t off, int64_t len) { return off >= 0 && len >= 0 && off + len <= kDataSize; }

// Never returns, so the lookups need no return after it and may treat what follows as checked.
[[noreturn]] void not_a_variable(ScriptState& s) { script_error(s, err_not_var); }

// A decimal number of a declaration as the C library reads it (blanks and a
// sign allowed, leading digits only), held at +-2^63 instead of overflowing.
int64_t decl_number(const char* text) { return std::strtoll(text, nullptr, 10); }

// The index between [ and ] (at most 5 characters): a decimal number, or a
// variable whose value is the index.
int32_t index_value(ScriptState& s, const char* lb, const char* rb) {
    size_t n = static_cast<size_t>(rb - lb - 1);
    // Longer index text is cut, not refused.
    if (n > kIndexTextLen) n = kIndexTextLen;
    char text[kIndexTextLen + 1];
    std::memcpy(text, lb + 1, n);
    text[n] = '\0';
    if (text[0] >= '0' && text[0] <= '9') return static_cast<int32_t>(std::atol(text));
    // Empty brackets mean the first element.
    if (text[0] == '\0') return 0;
    return find_var(s, text);
}

// Splits "name[index]": the part before '[' into `base`, the index.
int32_t split_index(ScriptState& s, const char* name, const char* stop, char (&base)[kNameSize]) {
    // "buf[3]" gives the base "buf" and the index 3. A '[' beyond `stop` is ignored, and a base
    // longer than kNameLen is cut to fit.
    const char* lb = std::strchr(name, '[');
    if (lb && stop && lb > stop) lb = nullptr;
    const char* end = lb ? lb : (stop ? stop : name + std::strlen(name));
    size_t n = static_cast<size_t>(end - name);
    if (n > kNameLen) n = kNameLen;
    std::memcpy(base, name, n);
    base[n] = '\0';
    if (!lb) return 0;
    const char* rb = std::strchr(lb, ']');
    if (!rb) script_error(s, err_syntax);
    return index_value(s, lb, rb);
}

constexpr unsigned kArrayTypes = type_bit(vt_char_array) | type_bit(vt_int_array) | type_bit(vt_string_list);

// String list entry `index`: just after the index-th NUL.
[[gnu::noinline]] int32_t list_entry(ScriptState& s, const VarEntry& v, int32_t index) {
    const int32_t end = v.offset + v.extent;
    if (index < 0) not_a_variable(s);
    int32_t off = v.offset;
    for (int32_t k = 0; k < index; ++k) {
        while (off < end && s.data[static_cast<size_t>(off)] != 0) ++off;
        ++off;
    }
    if (off >= end) not_a_variable(s);
    return off;
}

// Element `index` of the array in global slot `g`.
inline void element_in(ScriptState& s, int g, int32_t index, Element& el) {
    const VarEntry& v = s.globals[static_cast<size_t>(g)];
    if (!inside(v.offset, v.extent)) not_a_variable(s);
    int32_t off;
    switch (v.type) {
    case vt_char_array:
        if (index < 0 || index >= v.extent) not_a_variable(s);
        off = v.offset + index;
        break;
    case vt_int_array:
        if (index < 0 || static_cast<int64_t>(index) * 4 + 4 > v.extent) not_a_variable(s);
        off = v.offset + index * 4;
        break;
    default: off = list_entry(s, v, index); break;
    }
    s.last_elem_type = v.type;
    el = {off, v.offset + v.extent, v.type};
}

// Element lookup: name[index] or a plain array name (index 0).
bool find_element(ScriptState& s, const char* name, Element& el) {
    char base[kNameSize];
    int32_t index = split_index(s, name, nullptr, base);
    int g = find_global(s, base, kArrayTypes);
    if (g < 0) return false;
    element_in(s, g, index, el);
    return true;
}

// What a name token without '.' keeps of itself as an element, made on its
// first use; null when its brackets do not close (the text is then looked
// at each time, and the error raised).
ElementRef* element_ref_of(ScriptState& s, CachedToken& t) {
    if (t.elem) return t.elem;
    const char* name = t.text;
    const char* lb = std::strchr(name, '[');
    const char* rb = lb ? std::strchr(lb, ']') : nullptr;
    if (lb && !rb) return nullptr;
    ElementRef r;
    char base[kNameSize];
    size_t n = std::min(static_cast<size_t>((lb ? lb : name + std::strlen(name)) - name), static_cast<size_t>(kNameLen));
    std::memcpy(base, name, n);
    base[n] = '\0';
    r.global = static_cast<int16_t>(find_global(s, base, kArrayTypes));
    r.names_global = find_global(s, base) >= 0;
    if (lb) {
        size_t k = std::min(static_cast<size_t>(rb - lb - 1), static_cast<size_t>(kIndexTextLen));
        std::memcpy(r.index_name, lb + 1, k);
        r.index_name[k] = '\0';
        if (r.index_name[0] >= '0' && r.index_name[0] <= '9') {
            r.index = static_cast<int32_t>(std::atol(r.index_name));
        } else if (r.index_name[0] != '\0') {
            r.index_kind = std::strpbrk(r.index_name, ".[") ? ElementRef::index_other : ElementRef::index_scalar;
            r.index_hash = name_hash(r.index_name);
        }
    }
    t.elem = &s.cache.elems.emplace_back(r);
    return t.elem;
}

// The element of a char or int array that a kept element name designates,
// its index a number or a variable found already, with the checks of
// element_in; false for anything else, which goes the general way (and
// raises the error there).
inline bool array_element(ScriptState& s, const CachedToken& t, Element& el) {
    const ElementRef* r = t.elem;
    if (!r || (t.flags & tf_member) || r->global < 0) return false;
    int32_t index;
    if (r->index_kind == ElementRef::index_number) index = r->index;
    else if (r->index_kind == ElementRef::index_scalar && r->index_epoch == s.local_epoch) index = r->index_var->value;
    else return false;
    const VarEntry& v = s.globals[static_cast<size_t>(r->global)];
    if (!inside(v.offset, v.extent) || index < 0) return false;
    int32_t off;
    if (v.type == vt_char_array && index < v.extent) off = v.offset + index;
    else if (v.type == vt_int_array && static_cast<int64_t>(index) * 4 + 4 <= v.extent) off = v.offset + index * 4;
    else return false;
    s.last_elem_type = v.type;
    el = {off, v.offset + v.extent, v.type};
    return true;
}

// The index of a kept element name, as index_value finds it.
inline int32_t index_of(ScriptState& s, ElementRef& r) {
    switch (r.index_kind) {
    case ElementRef::index_number: return r.index;
    case ElementRef::index_scalar:
        if (r.index_epoch != s.local_epoch) {
            r.index_var = find_scalar_hashed(s, r.index_name, r.index_hash);
            if (!r.index_var) not_a_variable(s);
            r.index_epoch = s.local_epoch;
        }
        return r.index_var->value;
    default: return find_var(s, r.index_name);
    }
}

// A descriptor as decoded from the data area. The offset counts from the start of the data area,
// not from the start of the structure.
struct Member {
    int16_t type;
    int16_t size;
    int16_t offset;
};

// The descriptor of `member` in structure `v`; false when there is none.
bool find_member(const ScriptState& s, const VarEntry& v, const char* member, Member& m) {
    for (int i = 0; i < v.members; ++i) {
        int32_t d = v.offset + i * kMemberDescSize;
        const char* dname = reinterpret_cast<const char*>(&s.data[static_cast<size_t>(d)]);
        // A name field without a NUL inside kNameSize bytes is passed over, so same_name never
        // reads beyond the field.
        if (strnlen(dname, kNameSize) < kNameSize && same_name(dname, member)) {
            m = {get16(s, d + kDescType), get16(s, d + kDescSize), get16(s, d + kDescOffset)};
            return true;
        }
    }
    return false;
}

// Member lookup of "struct.member[index]".
void find_struct_member(ScriptState& s, const char* name, Element& el) {
    // The name must contain a '.'; every caller tests for it. "rec.tab[2]" splits into the
    // structure rec, the member tab and the index 2.
    const char* dot = std::strchr(name, '.');
    char sname[kNameSize];
    size_t n = static_cast<size_t>(dot - name);
    if (n > kNameLen) n = kNameLen;
    std::memcpy(sname, name, n);
    sname[n] = '\0';
    char member[kNameSize];
    int32_t index = split_index(s, dot + 1, nullptr, member);
    int g = find_global(s, sname, type_bit(vt_struct));
    if (g < 0) not_a_variable(s);
    const VarEntry& v = s.globals[static_cast<size_t>(g)];
    // The whole descriptor table must lie in the data area before find_member walks through it.
    if (!inside(v.offset, static_cast<int64_t>(v.members) * kMemberDescSize)) not_a_variable(s);
    Member m;
    if (!find_member(s, v, member, m)) not_a_variable(s);
    // Offset and size were read back from the data area itself, so they are checked before they
    // are used.
    if (!inside(m.offset, m.size)) not_a_variable(s);
    int scale = m.type == vt_int_array ? 4 : 1;
    int width = m.type == vt_int || m.type == vt_int_array ? 4 : 1;
    // Width is the number of bytes the access touches. A single int of size 4 passes with index 0
    // and fails with index 1, as 1 + 4 is more than 4; char c[8] passes up to index 7.
    if (index < 0 || static_cast<int64_t>(index) * scale + width > m.size) not_a_variable(s);
    s.last_elem_type = m.type;
    // The end is the member's own, so a text stored through it can't spill into the next member.
    el = {m.offset + index * scale, m.offset + m.size, m.type};
}

// Whole-structure storage of a plain structure name.
bool find_struct_storage(ScriptState& s, const char* name, Element& el) {
    int g = find_global(s, name, type_bit(vt_struct));
    if (g < 0) return false;
    const VarEntry& v = s.globals[static_cast<size_t>(g)];
    // The block begins with the descriptors; the members' bytes start right after them.
    int32_t start = v.offset + v.members * kMemberDescSize;
    if (!inside(start, v.extent)) not_a_variable(s);
    el = {start, start + v.extent, vt_struct};
    return true;
}

// Element for a name with '.' (member) or any other (element); error 4 when none.
Element element_ref(ScriptState& s, const char* name) {
    Element el;
    if (std::strchr(name, '.')) {
        find_struct_member(s, name, el);
    } else if (!find_element(s, name, el)) {
        not_a_variable(s);
    }
    return el;
}

// Works on the raw text and stops at the final NUL, which isn't a blank.
void skip_raw_space(ScriptState& s) {
    const char* buf = s.prog.data();
    while (buf[s.pos] == ' ' || buf[s.pos] == '\t' || buf[s.pos] == '\r' || buf[s.pos] == '\n')
        ++s.pos;
}

// Fills the next free slot and only then counts it as used. Callers take next_global once before
// writing data, so a full table is reported before the data area is changed. For arrays and lists
// `value` is the size in bytes, for structures the number of members.
void fill_slot(ScriptState& s, const char* name, int16_t type, int32_t value, int32_t offset,
               int32_t extent, int16_t members) {
    VarEntry& v = next_global(s);
    set_name(v.name, name);
    v.type = type;
    v.value = value;
    v.offset = static_cast<int16_t>(offset);
    v.extent = extent;
    v.members = members;
    // Hashes the name as stored, since find_global compares hashes before names.
    v.hash = name_hash(v.name);
    ++s.gvar_index;
}

}  // namespace

int32_t data_alloc(ScriptState& s, int32_t n) {
    if (n < 0 || n > s.data_left) return -1;
    int32_t off = s.data_used;
    s.data_used += n;
    s.data_left -= n;
    ++s.data_gen;  // a declaration fills it
    return off;
}

// Returns the first slot whose name matches and whose type is in the `types` mask. A match of
// another type is passed over and the search goes on, so one name may stand for different kinds.
int find_global(const ScriptState& s, const char* name, unsigned types) {
    uint32_t h = name_hash(name);
    for (int i = 0; i < kNumGlobals; ++i) {
        const VarEntry& v = s.globals[static_cast<size_t>(i)];
        // The first empty name ends the table, so slots must be filled without gaps.
        if (v.name[0] == '\0') break;
        if (v.hash == h && same_name(v.name, name) && (types & type_bit(v.type))) return i;
    }
    return -1;
}

// Returns the slot without claiming it: repeated calls give the same one until fill_slot advances
// gvar_index.
VarEntry& next_global(ScriptState& s) {
    if (s.gvar_index >= kNumGlobals) script_error(s, err_syntax);
    return s.globals[static_cast<size_t>(s.gvar_index)];
}

// Array declaration: the raw text up to the next CR or ';' is one array,
// name[count] or name[] with an optional initial value.
void decl_array(ScriptState& s, int type) {
    const char* buf = s.prog.data();
    int32_t start = s.pos;
    int32_t p = start;
    while (buf[p] != '\0' && !is_line_end(buf[p]) && buf[p] != ';') ++p;
    std::string decl(buf + start, static_cast<size_t>(p - start));
    s.pos = p;  // the ';' is the pre-pass's

    size_t lb = decl.find('[');
    if (lb == std::string::npos) return;
    std::string name = decl.substr(0, lb);
    fold_lower(name);
    bool sized = lb + 1 < decl.size() && decl[lb + 1] != ']';
    int64_t count = sized ? decl_number(decl.c_str() + lb + 1) : 0;
    bool has_init = decl.find('=') != std::string::npos;

    std::string text;                // char initial text
    std::vector<int32_t> values;     // int initial values
    if (type == vt_char) {
        size_t q1 = has_init ? decl.find('"') : std::string::npos;
        if (q1 != std::string::npos) {
            size_t q2 = decl.find('"', q1 + 1);
            text = decl.substr(q1 + 1, q2 == std::string::npos ? std::string::npos : q2 - q1 - 1);
        }
        if (!sized) count = static_cast<int64_t>(text.size()) + 1;
    } else {
        int64_t commas = 0;
        for (size_t i = 0; i < decl.size(); ++i) {
            if (decl[i] == ',') ++commas;
            if (has_init && (decl[i] == '{' || decl[i] == ','))
                values.push_back(static_cast<int32_t>(decl_number(decl.c_str() + i + 1)));
        }
        if (!sized) count = commas + 1;
    }
    if (count < 0 || count > kDataSize) return;  // cannot be held: not declared
    int64_t size = type == vt_char ? count : count * 4;
    if (size > kDataSize) return;
    int32_t off = data_alloc(s, static_cast<int32_t>(size));
    if (off < 0) return;
    next_global(s);
    if (type == vt_char) {
        size_t n = std::min(text.size() + 1, static_cast<size_t>(size));
        std::memcpy(&s.data[static_cast<size_t>(off)], text.c_str(), n);
    } else {
        for (size_t i = 0; i < values.size() && static_cast<int64_t>(i) < count; ++i)
            put32(s, off + static_cast<int32_t>(i) * 4, values[i]);
    }
    fill_slot(s, name.c_str(), type == vt_char ? vt_char_array : vt_int_array,
              static_cast<int32_t>(size), off, static_cast<int32_t>(size), 0);
}

// String list: char *name[] = { "text", ... };
void decl_string_list(ScriptState& s) {
    get_token(s);
    char name[kNameSize];
    // The name and its brackets arrive as one token, so the name is cut at the '['.
    const char* lb = std::strchr(s.tok->text, '[');
    size_t n = lb ? static_cast<size_t>(lb - s.tok->text) : std::strlen(s.tok->text);
    if (n > kNameLen) n = kNameLen;
    std::memcpy(name, s.tok->text, n);
    name[n] = '\0';
    get_token(s);
    if (!tok_is(s, '=')) script_error(s, err_equals_expected);
    get_token(s);
    if (!tok_is_block(s, '{')) script_error(s, err_open_brace);

    // The list is read twice from here: once to check it and add up the bytes, then again to copy.
    // The space must be known before it can be allocated.
    int32_t first = s.pos;
    int32_t total = 0;
    for (;;) {
        get_token(s);
        if (s.tok->type != tt_string) script_error(s, err_string_expected);
        total += static_cast<int32_t>(std::strlen(s.tok->text)) + 1;
        get_token(s);
        // After a comma another string must follow, so a comma before the closing brace is an
        // error.
        if (tok_is(s, ',')) continue;
        if (tok_is_block(s, '}')) break;
        script_error(s, err_close_brace);
    }
    int32_t after = s.pos;
    int32_t off = data_alloc(s, total);
    // The position is already behind the closing brace, so the script goes on after the list.
    if (off < 0) return;  // does not fit: not declared
    next_global(s);
    s.pos = first;
    int32_t at = off;
    // The first pass has checked the syntax, so this one only copies, each text with its NUL.
    do {
        get_token(s);
        size_t len = std::strlen(s.tok->text) + 1;
        std::memcpy(&s.data[static_cast<size_t>(at)], s.tok->text, len);
        at += static_cast<int32_t>(len);
        get_token(s);
    } while (tok_is(s, ','));
    s.pos = after;
    fill_slot(s, name, vt_string_list, total, off, total, 0);
}

// struct name { char a[N]; int b; ... };  one record variable.
void decl_struct(ScriptState& s) {
    const char* buf = s.prog.data();
    skip_raw_space(s);
    int32_t p = s.pos;
    while (buf[p] != '\0' && buf[p] != '{' && buf[p] != ' ' && buf[p] != '\t' && buf[p] != '\r' &&
           buf[p] != '\n')
        ++p;
    std::string name(buf + s.pos, static_cast<size_t>(p - s.pos));
    fold_lower(name);
    while (buf[p] != '\0' && buf[p] != '{') ++p;
    if (buf[p] == '\0') {
        s.pos = p;
        script_error(s, err_syntax);
    }
    s.pos = p + 1;
    skip_raw_space(s);
    // The ';' characters up to the '}' give the number of members, and the loop below reads
    // exactly that many declarations.
    int count = 0;
    for (int32_t q = s.pos; buf[q] != '\0' && buf[q] != '}'; ++q)
        if (buf[q] == ';') ++count;

    // Members are collected here first, because the place of the storage depends on how many
    // descriptors come before it.
    struct Decl {
        char name[kNameSize];
        int16_t type;
        int32_t size;
    };
    std::vector<Decl> members;
    int64_t storage = 0;
    for (int i = 0; i < count; ++i) {
        get_token(s);
        if (s.tok->type != tt_keyword || (s.tok->kw != kw_int && s.tok->kw != kw_char))
            script_error(s, err_type_expected);
        bool is_int = s.tok->kw == kw_int;
        get_token(s);
        if (s.tok->type != tt_identifier) script_error(s, err_syntax);
        // Zeroed, and at most kNameLen characters are copied in, so the name stays terminated.
        Decl d{};
        const char* lb = std::strchr(s.tok->text, '[');
        int64_t elems = 1;
        if (lb) {
            // A member needs a written count: empty brackets or a variable are a syntax error.
            if (lb[1] < '0' || lb[1] > '9') script_error(s, err_syntax);
            elems = std::min<int64_t>(decl_number(lb + 1), kDataSize + 1);  // more can never fit
        }
        size_t n = lb ? static_cast<size_t>(lb - s.tok->text) : std::strlen(s.tok->text);
        std::memcpy(d.name, s.tok->text, std::min(n, static_cast<size_t>(kNameLen)));
        int64_t size = is_int ? elems * 4 : elems;
        if (size > kDataSize) size = kDataSize + 1;  // can never fit
        // An array of one element is kept as a plain int or char; index 0 still works on it.
        d.type = is_int ? (elems > 1 ? vt_int_array : vt_int) : (elems > 1 ? vt_char_array : vt_char);
        d.size = static_cast<int32_t>(size);
        storage += size;
        members.push_back(d);
        get_token(s);
        if (!tok_is(s, ';')) script_error(s, err_semi_expected);
    }
    get_token(s);
    if (!tok_is_block(s, '}')) script_error(s, err_syntax);
    get_token(s);
    if (!tok_is(s, ';')) script_error(s, err_semi_expected);

    // Descriptors first, then the members one after the other: one block.
    int64_t total = static_cast<int64_t>(count) * kMemberDescSize + storage;
    // Compared in 64 bits before the size is narrowed, and it makes sure that data_alloc below
    // succeeds. In between, next_global reports a full table before any space is taken.
    if (total > s.data_left) return;  // does not fit: not declared
    next_global(s);
    int32_t desc = data_alloc(s, static_cast<int32_t>(total));
    int32_t at = desc + count * kMemberDescSize;
    for (int i = 0; i < count; ++i) {
        const Decl& d = members[static_cast<size_t>(i)];
        int32_t dp = desc + i * kMemberDescSize;
        std::memcpy(&s.data[static_cast<size_t>(dp)], d.name, kNameSize);
        put16(s, dp + kDescType, d.type);
        put16(s, dp + kDescSize, d.size);
        // For char a[8] and int b, a starts at desc + 2 * kMemberDescSize and b 8 bytes later.
        put16(s, dp + kDescOffset, at);
        at += d.size;
    }
    // The extent counts only the members' bytes, without the descriptors; it is what sizeof gives
    // for the structure.
    fill_slot(s, name.c_str(), vt_struct, count, desc, static_cast<int32_t>(storage),
              static_cast<int16_t>(count));
}

// -1 means no such array; an index out of range is a script error instead.
int32_t array_offset(ScriptState& s, const char* name) {
    Element el;
    return find_element(s, name, el) ? el.off : -1;
}

int32_t member_offset(ScriptState& s, const char* name) {
    Element el;
    // A name without a '.' gives the start of the structure's members, or -1 when it is no
    // structure.
    if (!std::strchr(name, '.')) return find_struct_storage(s, name, el) ? el.off : -1;
    find_struct_member(s, name, el);
    return el.off;
}

// Doesn't find a bare structure name; string_arg handles that case itself.
bool find_place(ScriptState& s, const char* name, Element& el) {
    if (std::strchr(name, '.')) {
        find_struct_member(s, name, el);
        return true;
    }
    return find_element(s, name, el);
}

namespace {

int32_t read_at(const ScriptState& s, const Element& el) {
    if (el.type == vt_char || el.type == vt_char_array)
        return static_cast<int8_t>(s.data[static_cast<size_t>(el.off)]);
    return get32(s, el.off);
}

void write_at(ScriptState& s, const Element& el, int32_t value) {
    ++s.data_gen;
    switch (el.type) {
    case vt_char:
    case vt_char_array: s.data[static_cast<size_t>(el.off)] = static_cast<uint8_t>(value); break;
    case vt_int:
    case vt_int_array: put32(s, el.off, value); break;
    default: break;  // a string-list entry is not written
    }
}

// element_ref for a name token: error 4 when there is no such element.
Element element_ref_tok(ScriptState& s, CachedToken& t) {
    Element el;
    if (!find_place_tok(s, t, el)) not_a_variable(s);
    return el;
}

}  // namespace

bool find_place_tok(ScriptState& s, CachedToken& t, Element& el) {
    if (array_element(s, t, el)) return true;
    if (t.flags & tf_member) return find_place(s, t.text, el);
    ElementRef* r = t.elem ? t.elem : element_ref_of(s, t);
    if (!r) return find_element(s, t.text, el);  // the bracket error, where it was raised
    int32_t index = index_of(s, *r);
    if (r->global < 0) return false;
    element_in(s, r->global, index, el);
    return true;
}

bool place_of_token(ScriptState& s, CachedToken& t, TextRef& out) {
    Element el;
    if (!array_element(s, t, el) && !find_place_tok(s, t, el)) return false;
    ++s.data_gen;  // a place that the built-in may fill
    char* p = reinterpret_cast<char*>(&s.data[static_cast<size_t>(el.off)]);
    out = {p, el.end - el.off, kDataSize - el.off};
    return true;
}

bool names_global_tok(ScriptState& s, CachedToken& t) {
    if (t.flags & tf_member) return is_var(s, t.text);
    ElementRef* r = element_ref_of(s, t);
    return r ? r->names_global : is_var(s, t.text);
}

namespace {

}  // namespace

int32_t read_element_tok(ScriptState& s, CachedToken& t) {
    Element el;
    if (array_element(s, t, el))
        return el.type == vt_char_array ? static_cast<int8_t>(s.data[static_cast<size_t>(el.off)]) : get32(s, el.off);
    return read_at(s, element_ref_tok(s, t));
}

void write_element_tok(ScriptState& s, CachedToken& t, int32_t value) {
    Element el;
    if (array_element(s, t, el)) {
        ++s.data_gen;
        if (el.type == vt_char_array) s.data[static_cast<size_t>(el.off)] = static_cast<uint8_t>(value);
        else put32(s, el.off, value);
        return;
    }
    write_at(s, element_ref_tok(s, t), value);
}

int32_t read_element(ScriptState& s, const char* name) { return read_at(s, element_ref(s, name)); }

void write_element(ScriptState& s, const char* name, int32_t value) { write_at(s, element_ref(s, name), value); }

TextRef string_arg(ScriptState& s) {
    if (s.tok->type == tt_string) {
        std::memset(s.literal, 0, sizeof s.literal);
        std::memcpy(s.literal, s.tok->text, strnlen(s.tok->text, kLiteralSize - 1));
        return {s.literal, kLiteralSize, kLiteralSize};
    }
    Element el;
    if (std::strchr(s.tok->text, '.')) {
        find_struct_member(s, s.tok->text, el);
    } else if (!find_struct_storage(s, s.tok->text, el) && !find_element(s, s.tok->text, el)) {
        not_a_variable(s);
    }
    ++s.data_gen;  // a place that the built-in may fill
    char* p = reinterpret_cast<char*>(&s.data[static_cast<size_t>(el.off)]);
    return {p, el.end - el.off, kDataSize - el.off};
}

std::string_view text_of(const TextRef& t) {
    // A view, not a copy: it changes with the storage. Without a NUL it ends after the readable
    // bytes.
    return std::string_view(t.p, strnlen(t.p, static_cast<size_t>(t.readable)));
}

void store_text(const TextRef& t, std::string_view text) {
    if (t.cap <= 0) return;
    // One byte is kept for the NUL: with a cap of 5, "abcdefg" is stored as "abcd".
    size_t n = std::min(text.size(), static_cast<size_t>(t.cap - 1));
    // Source and target may overlap, as both can lie in the data area, so memcpy would not do.
    std::memmove(t.p, text.data(), n);
    t.p[n] = '\0';
}

int32_t number_arg(ScriptState& s) {
    get_token(s);
    int32_t v;
    // Lets a script write getstr(buf, sizeof(buf)). The inner parentheses are read here, and the
    // name is copied before the next token replaces it.
    if (s.tok->type == tt_identifier && std::strcmp(s.tok->text, "sizeof") == 0) {
        get_token(s);
        if (!tok_is(s, '(')) script_error(s, err_paren_expected);
        get_token(s);
        char name[kTokenSize];
        std::memcpy(name, s.tok->text, sizeof name);
        get_token(s);
        if (!tok_is(s, ')')) script_error(s, err_paren_expected);
        v = size_of(s, name);
    } else if (s.tok->text[0] >= '0' && s.tok->text[0] <= '9') {
        v = parse_number(s.tok->text);
    } else {
        v = find_var(s, s.tok->text);
    }
    // -1 is refused whatever its source, a variable included, so handlers never see it from here.
    if (v == -1) script_error(s, err_sizeof);
    return v;
}

// A size of 0 stands for "not found" until the end, where it becomes an error.
int32_t size_of(ScriptState& s, const char* name) {
    int32_t size = 0;
    if (const char* dot = std::strchr(name, '.')) {
        char sname[kNameSize];
        size_t n = std::min(static_cast<size_t>(dot - name), static_cast<size_t>(kNameLen));
        std::memcpy(sname, name, n);
        sname[n] = '\0';
        char member[kNameSize];
        // An index after the member is dropped: sizeof(rec.tab[2]) is the size of all of tab.
        const char* lb = std::strchr(dot + 1, '[');
        n = lb ? static_cast<size_t>(lb - dot - 1) : std::strlen(dot + 1);
        n = std::min(n, static_cast<size_t>(kNameLen));
        std::memcpy(member, dot + 1, n);
        member[n] = '\0';
        int g = find_global(s, sname, type_bit(vt_struct));
        Member m;
        if (g >= 0 && inside(s.globals[static_cast<size_t>(g)].offset,
                             static_cast<int64_t>(s.globals[static_cast<size_t>(g)].members) *
                                 kMemberDescSize) &&
            find_member(s, s.globals[static_cast<size_t>(g)], member, m))
            size = m.size;
    } else if (int g = find_global(s, name); g >= 0) {
        const VarEntry& v = s.globals[static_cast<size_t>(g)];
        // Arrays keep their size in bytes in `value`, so int a[3] gives 12. Other types, string
        // lists among them, leave 0 and end in the error below.
        if (v.type == vt_char_array || v.type == vt_int_array) size = v.value;
        else if (v.type == vt_struct) size = v.extent;
    }
    if (size == 0) script_error(s, err_sizeof);
    return size;
}

}  // namespace qv::script
