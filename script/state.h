// The interpreter's state: program buffer and read position, the current
// token, the variable, function and call tables, the data area and the file
// table.  One script runs at a time (execscript nests one level by saving and
// restoring all of it), and every routine of the interpreter takes it by
// reference.
#pragma once
#include <array>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "script/node_api.h"
#include "script/stream.h"

namespace qv::script {

inline constexpr int kProgSize = 20000;        // program buffer: source and its NUL
inline constexpr int kMaxSource = kProgSize - 1;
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

// A token as the reader returns it.  Tokens are kept by the read position
// they were read from: the reader is a function of the position alone while
// the buffer stays the same, so each is scanned once, and what the
// interpreter asks of a token again and again (its length, its hash, its
// value as a number, whether it names an element) is worked out then.
enum TokenFlag : uint8_t {
    tf_element = 1,  // a name holding '.' or '[' (a member or an element)
    tf_break = 2,    // the text "break"
    tf_member = 4,   // a name holding '.'  (a member)
    tf_nocall = 8,   // a name known to be neither a built-in nor a function
};

// What a name of the form name[index] (or a plain array name) keeps of
// itself: the global it names and how its index is found.  The global
// table does not change while a program runs, so the slot stays true; an
// index variable is found again when the locals change.
struct ElementRef {
    int16_t  global = -1;       // the first char/int array or string list of that name, -1 none
    bool     names_global = false;  // some global has the name before '[' (is_var)
    enum : uint8_t { index_number, index_scalar, index_other } index_kind = index_number;
    int32_t  index = 0;         // a number index
    char     index_name[kIndexTextLen + 1] = {};
    uint32_t index_hash = 0;
    uint64_t index_epoch = 0;
    VarEntry* index_var = nullptr;
};

struct CachedToken {
    int32_t  start = -1;    // read position it was scanned from; -1 for none
    int32_t  next = 0;      // read position after the token
    // Where its text starts, so that a read from there (after putback) gives
    // it again; -1 when that is not so (the empty token, one put in by hand).
    int32_t  text_at = -1;
    uint8_t  type = 0;      // TokType
    uint8_t  kw = 0;        // Keyword; 16 at the end of the source
    uint8_t  len = 0;       // length of the text
    uint8_t  flags = 0;     // TokenFlag
    char     op = 0;        // a delimiter's one character, or its relational code
    uint8_t  prec = 0;      // as a binary operator: 3 * / %, 2 + -, 1 relational, 0 none
    int16_t  builtin = -2;  // built-in table index, -1 none, -2 not looked up
    int16_t  func = -2;     // function table index, -1 none, -2 not looked up
    uint32_t hash = 0;      // name_hash of the text
    int32_t  number = 0;    // the text as a decimal number
    // The variable a name found when the locals were last as they are now
    // (var_epoch is the state's local_epoch then).
    uint64_t var_epoch = 0;
    VarEntry* var = nullptr;
    // A name with '[', or a plain name used as an array: made on first use.
    ElementRef* elem = nullptr;
    // Where passing over a block (skip_block) or the rest of a for header
    // that starts with this token ends: its last token; null until done once.
    CachedToken* block_last = nullptr;
    CachedToken* header_last = nullptr;
    // Where passing over a whole statement that starts here (skip_statement)
    // ends: its last token and the read position after it.
    CachedToken* stmt_last = nullptr;
    int32_t stmt_end = 0;
    char     text[kTokenSize] = {};
};

// The tokens of the program buffer, each scanned once: by the position a
// read starts from, and in the order they were first read, so that the
// token read after another is most often the next one here.  The last
// entry is always an empty one (read from nowhere) after them.  `tokens`
// never grows past the capacity it is given (one token per read position at
// most), so a token's address stays valid while the buffer stays the same.
struct TokenCache {
    std::vector<CachedToken*> index;   // by read position; null = not read yet
    std::vector<CachedToken> tokens;
    std::deque<ElementRef> elems;      // of the tokens that name elements
    void reset(size_t positions) {
        index.assign(positions, nullptr);
        tokens.clear();
        tokens.reserve(positions + 1);
        tokens.emplace_back();
        elems.clear();
    }
    CachedToken* add(const CachedToken& t) {
        if (tokens.size() == tokens.capacity()) std::abort();  // cannot be: one token per position
        tokens.back() = t;
        tokens.emplace_back();
        return &tokens[tokens.size() - 2];
    }
};

// How a statement leaves the blocks around it: break and continue up to the
// loop they stand in, return, exit and end up to the function's call.
enum Leave : uint8_t { leave_none = 0, leave_break, leave_continue, leave_function };

// What script_error throws: the jump back to the load that runs the script.
// Only the load catches it.
struct ScriptAbort {};

struct SavedState;

struct ScriptState {
    explicit ScriptState(ScriptHost& h);
    ~ScriptState();

    ScriptHost& host;
    Dialect dialect;

    // The running script's path as its run point or execscript named it.
    std::string script_name;
    // Program buffer: source, NUL, slack; empty while no script runs.
    std::vector<char> prog;
    int32_t prog_len = 0;
    int32_t pos = 0;              // the read position
    // A token put in by hand ("main"), and an empty one after it.
    std::array<CachedToken, 2> own{};
    CachedToken* tok = &own[0];   // the current token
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
    // Changes whenever a name may come to mean another variable: a local
    // declared or named, a call begun or ended, a state put back.
    uint64_t local_epoch = 1;
    uint8_t leave = 0;            // Leave: how the running statement ends its blocks
    int loops = 0;                // loops of the running function whose body is running
    // Where the running statement starts, and the variable its outermost
    // assignment stores into (-1: none): fopen takes its handle name there.
    int32_t stmt_at = 0;
    int32_t assign_at = -1;

    // Data area (20000 bytes while a script runs).
    std::vector<uint8_t> data;
    // Changes whenever the data area may have been written: an element or
    // member written, a place in it handed to a built-in (which may fill
    // it), the area made or put back.  strcat keeps the length of the text
    // it made, good while this has not changed since.
    uint64_t data_gen = 0;
    struct {
        const char* p = nullptr;
        int32_t cap = 0;
        int32_t len = 0;
        uint64_t gen = 0;
    } strcat_len;
    int32_t data_used = 0;
    int32_t data_left = 0;
    int16_t last_elem_type = 0;
    char literal[kLiteralSize] = {};

    std::array<FileSlot, kNumFiles> files;

    uint32_t look_countdown = 1;  // statements until the host's next on_statement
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
    std::string script_name;
    std::vector<char> prog;
    TokenCache cache;
    CachedToken* tok;
    std::array<CachedToken, 2> own;
    int32_t prog_len, pos;
    int functos, func_count, gvar_index, lvartos;
    int32_t ret_value;
    int32_t stmt_at, assign_at;
    int loops;
    // Kept only when a whole run is put aside (run_script called from a host routine).
    int32_t data_used, data_left;
    int8_t nested;
    std::array<FileSlot, kNumFiles> files;
};

}  // namespace qv::script
