// The interpreter: statements, expression levels, function calls and the
// scalar variables, all read straight from the program buffer.
#pragma once
#include <cstdint>

#include "script/state.h"

namespace qv::script {

// Decimal text by the leading-digits rule ("12ab" is 12), 32 bits wrapping.
int32_t parse_number(const char* text);

// interp_block: one statement, or '{' statements '}'.
void interp_block(ScriptState& s);
// eval_exp: one expression from the read position; the token that ended it
// is put back.
void eval_exp(ScriptState& s, int32_t& value);
// call_function: the function named by the current token; its value is left
// in s.ret_value.
void call_function(ScriptState& s);

// The scalar `name` (hash: name_hash of it) names in the running function
// or among the globals, or null.
VarEntry* find_scalar_hashed(ScriptState& s, const char* name, uint32_t hash);

// Scalars; names with '.' or '[' go to the data area.
int32_t find_var(ScriptState& s, const char* name);
void assign_var(ScriptState& s, const char* name, int32_t value);
bool is_var(ScriptState& s, const char* name);
// is_var for a name token, with what the token keeps of its name.
bool is_var_token(ScriptState& s, CachedToken& t);

// Global declaration at file level (char, int or struct), from the pre-pass.
void decl_global(ScriptState& s);

}  // namespace qv::script
