// The interpreter's state: program buffer and read position, the current
// token, the variable, function and call tables, the data area and the file
// table.  One script runs at a time (execscript nests one level by saving and
// restoring all of it), and every routine of the interpreter takes it by
// reference.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "script/node_api.h"
#include "script/stream.h"

namespace qv::script {

inline constexpr int kProgSize = 20000;        // program buffer: source and its NUL
inline constexpr int kProgSlack = 4;           // zero bytes after it, so a peek past the NUL is safe
inline constexpr int kDataSize = 20000;        // data area of arrays, lists and structures
inline constexpr int kTokenSize = 80;          // token text with its NUL
inline constexpr int kMaxTokenLen = kTokenSize - 1;
inline constexpr int kNameSize = 31;           // variable, function, member and handle names
inline constexpr int kNameLen = kNameSize - 1; // significant characters of a name
inline constexpr int kNumGlobals = 100;
inline constexpr int kNumLocals = 200;
inline constexpr int kNumFuncs = 100;
inline constexpr int kNumCalls = 100;
inline constexpr int kNumArgs = 31;            // arguments of one call
inline constexpr int kNumFiles = 10;
inline constexpr int kMemberDescSize = 37;     // member descriptor in the data area
inline constexpr int kLiteralSize = 80;        // buffer a string literal argument is copied to
inline constexpr int kIndexTextLen = 5;        // characters of an index between [ and ]
// Statement and expression nesting the interpreter allows itself; far beyond
// any script, well inside the host's stack.
inline constexpr int kMaxNesting = 2000;

enum TokType : uint8_t {
    tt_delimiter = 0,
    tt_identifier = 1,
    tt_number = 2,
    tt_keyword = 3,
    tt_word = 4,   // a word not yet looked up; never left as the final type
    tt_string = 5,
    tt_block = 6,
};

enum Keyword : uint8_t {
    kw_none = 0,
    kw_char = 1,
    kw_int = 2,
    kw_struct = 3,
    kw_if = 7,
    kw_else = 8,
    kw_for = 9,
    kw_do = 10,
    kw_while = 11,
    kw_return = 13,
    kw_finished = 16,  // end of the source
    kw_break = 17,
    kw_continue = 18,
    kw_end = 19,
    kw_exit = 20,
};

// Relational operators as they stand in the token text.
enum Relop : char { rel_lt = 1, rel_le = 2, rel_gt = 3, rel_ge = 4, rel_eq = 5, rel_ne = 6 };

enum VarType : int16_t {
    vt_arg = 0,          // an argument not yet named by a parameter
    vt_char = 1,
    vt_int = 2,
    vt_struct = 3,       // also what parameters carry
    vt_char_array = 4,
    vt_int_array = 5,
    vt_string_list = 6,
};

struct Token {
    uint8_t type = tt_delimiter;
    uint8_t kw = kw_none;
    int32_t entry = -1;  // token-cache entry it was read from, -1 when set by hand
    int32_t end = 0;     // read position just after it
    char text[kTokenSize] = {};
};

struct VarEntry {
    char     name[kNameSize];  // lower case, at most 30 characters
    int16_t  type;             // VarType
    int32_t  value;            // a scalar's value; the size or member count of an aggregate
    int16_t  offset;           // start of an aggregate's storage (descriptors of a structure)
    // Fixed when declared, whatever a script later stores in `value`: the bytes
    // of an aggregate's storage, and a structure's member count.  Every bound
    // is checked against these.
    int32_t  extent;
    int16_t  members;
    uint32_t hash;             // of the name, to pass over the others quickly
};

struct FuncEntry {
    char     name[kNameSize];
    int32_t  pos;              // just after the ( of the definition
    uint32_t hash;
};

struct FileSlot {
    std::unique_ptr<DosStream> stream;
    char name[kNameSize] = {};  // handle name; empty = free
};

// Tokens already read, by the read position they were read from.  The
// reader is a function of the position alone while the buffer stays the
// same, so a token is scanned once and afterwards copied.
struct CachedToken {
    int32_t next;      // read position after the token
    uint8_t type;
    uint8_t kw;
    uint8_t len;
    int16_t builtin;   // built-in table index, -1 none, -2 not looked up
    int16_t func;      // function table index, -1 none, -2 not looked up
    char    text[kTokenSize];
};

struct TokenCache {
    std::vector<int32_t> index;        // by read position, -1 = not read yet
    std::vector<CachedToken> entries;
    void reset(size_t positions) {
        index.assign(positions, -1);
        entries.clear();
    }
};

// What script_error throws: the jump back to the load that runs the script.
// Only the load catches it.
struct ScriptAbort {};

struct SavedState;

struct ScriptState {
    explicit ScriptState(ScriptHost& h);
    ~ScriptState();

    ScriptHost& host;
    Dialect dialect;

    // Program buffer: source, NUL, slack; empty while no script runs.
    std::vector<char> prog;
    int32_t prog_len = 0;
    int32_t pos = 0;              // the read position
    Token tok;
    TokenCache cache;

    std::array<VarEntry, kNumGlobals> globals{};
    int gvar_index = 0;           // next global slot to fill
    std::array<VarEntry, kNumLocals> locals{};
    int lvartos = 0;              // local stack top
    std::array<int16_t, kNumCalls> call_stack{};
    int functos = 0;              // call depth
    std::array<FuncEntry, kNumFuncs> funcs{};
    int func_count = 0;

    int32_t ret_value = 0;
    int32_t exit_value = 0;
    uint8_t break_flag = 0;

    // Data area (20000 bytes while a script runs).
    std::vector<uint8_t> data;
    int32_t data_used = 0;
    int32_t data_left = 0;
    int16_t last_elem_type = 0;
    char literal[kLiteralSize] = {};

    std::array<FileSlot, kNumFiles> files;

    int8_t nested = 0;            // an execscript is running
    int running = 0;              // run_script levels active
    int nesting = 0;              // statement and expression recursion
};

// The private states a nested run puts aside.
struct SavedState {
    std::vector<uint8_t> data;
    std::array<VarEntry, kNumGlobals> globals;
    std::array<VarEntry, kNumLocals> locals;
    std::array<FuncEntry, kNumFuncs> funcs;
    std::array<int16_t, kNumCalls> call_stack;
    std::vector<char> prog;
    TokenCache cache;
    Token tok;
    int32_t prog_len, pos;
    int functos, func_count, gvar_index, lvartos;
    int32_t ret_value;
    // Kept only when a whole run is put aside (run_script called from a host routine).
    int32_t data_used, data_left;
    int8_t nested;
    std::array<FileSlot, kNumFiles> files;
};

}  // namespace qv::script
