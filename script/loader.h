// Loading a script: reading the source, the pre-pass with the function
// table, calling main, and the nested run of execscript.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dirsearch.h"
#include "script/state.h"

namespace qv::script {

// Reads the file into the program buffer: at most 19999 bytes of source (the
// buffer holds it and its NUL), a final Ctrl-Z dropped.  A longer file is
// refused whole: running only its beginning would run another program.
struct SourceRead {
    enum Result { unreadable, ok, too_long } result = unreadable;
    int64_t size = 0;  // of the file
};
SourceRead read_source(ScriptState& s, const std::string& name);
// The pre-pass: the function table and the global declarations.
void prescan(ScriptState& s);
// Loads `name` and runs its main; a script error ends here.  False when the
// file could not be loaded.
bool load_and_run(ScriptState& s, const std::string& name);
// execscript: runs `path` nested, with the calling script's state saved and
// restored around it.
void run_nested(ScriptState& s, const std::string& path);

// Everything a nested run puts aside.  `whole` also keeps the calling
// script's data area counters and its open files (a run from a host
// routine); execscript closes the files and keeps the space taken.
std::unique_ptr<SavedState> save_script_state(ScriptState& s, bool whole);
void restore_script_state(ScriptState& s, SavedState& saved, bool whole);

// Normal files matching a DOS path whose name may hold wildcards.
std::vector<plat::DirEntry> dos_search(ScriptState& s, std::string_view dos_pattern);

}  // namespace qv::script
