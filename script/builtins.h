// The built-in functions: the name table (59 entries, searched in order) and
// the handlers.  A handler is called with the read position just after the
// built-in's name; it reads its own '(' arguments ')' from the script text.
#pragma once
#include <cstdint>

#include "script/state.h"

namespace qv::script {

// Index of the current token in the built-in table (of this host's
// dialect), or -1.
int builtin_index(ScriptState& s);
// Runs built-in `index`; its value becomes the value of the atom.
int32_t call_builtin(ScriptState& s, int index);
// Name of built-in `index`, for tests.
const char* builtin_name(int index);
int builtin_count();

// Closes every file the script opened and empties the file table; the
// number of files closed.
int close_all_files(ScriptState& s);

}  // namespace qv::script
