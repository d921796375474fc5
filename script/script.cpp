// Loading and running a script: run_script, load_and_run, read_source and the
// pre-pass.
#include "script/script.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/file.h"
#include "script/builtins.h"
#include "script/errors.h"
#include "script/eval.h"
#include "script/loader.h"
#include "script/reader.h"

namespace qv::script {

namespace {

constexpr char kCtrlZ = 26;

void release_program(ScriptState& s) {
    s.prog.clear();
    s.prog.shrink_to_fit();
    s.prog_len = 0;
    s.pos = 0;
    s.tok = &s.own[0];
    s.cache = TokenCache{};
    s.script_name.clear();
}

void add_function(ScriptState& s, const char (&name)[kNameSize], int32_t pos) {
    if (s.func_count >= kNumFuncs) script_error(s, err_syntax);
    FuncEntry& f = s.funcs[static_cast<size_t>(s.func_count++)];
    std::memcpy(f.name, name, kNameSize);
    f.pos = pos;
    f.hash = name_hash(f.name);
}

// Everything a run holds goes when it ends, however it ends.
class RunGuard {
public:
    explicit RunGuard(ScriptState& s) : s_(s) { ++s_.running; }
    ~RunGuard() {
        --s_.running;
        s_.nesting = 0;  // also when a host routine's own exception ends the run
        s_.nested = 0;
        release_program(s_);
        s_.data.clear();
        s_.data.shrink_to_fit();
        close_all_files(s_);
    }
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

private:
    ScriptState& s_;
};

bool new_data_area(ScriptState& s) {
    try {
        s.data.assign(kDataSize, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    ++s.data_gen;
    s.data_used = 0;
    s.data_left = kDataSize;
    return true;
}

// run_script called from a host routine while a script runs (logoff running
// goodbye.osl): the new script runs at once and the running one gets back its
// program, variables, data and files unchanged.
int run_inside(ScriptState& s, const std::string& name) {
    std::unique_ptr<SavedState> saved;
    try {
        saved = save_script_state(s, true);
    } catch (const std::bad_alloc&) {
        return run_not_found;
    }
    struct Restore {
        ScriptState& s;
        SavedState& saved;
        ~Restore() {
            close_all_files(s);
            restore_script_state(s, saved, true);
        }
    } restore{s, *saved};
    s.nested = 0;
    if (s.dialect.existence_test && dos_search(s, name).empty()) return run_not_found;
    if (!new_data_area(s)) return run_not_found;
    return load_and_run(s, name) ? run_done : run_load_failed;
}

}  // namespace

ScriptState::ScriptState(ScriptHost& h) : host(h) {}
ScriptState::~ScriptState() = default;

SourceRead read_source(ScriptState& s, const std::string& name) {
    std::string host_path = s.host.resolve(name);
    std::string text;
    // One byte more than a script may have, to know a longer file.
    if (host_path.empty() || !plat::read_whole_file(host_path, text, kProgSize + 1)) return {};
    // The source is the file less a final Ctrl-Z; it must leave room for the
    // NUL that ends it in the program buffer.
    size_t len = text.size();
    if (len > 0 && text[len - 1] == kCtrlZ) --len;
    if (len > static_cast<size_t>(kMaxSource)) {
        int64_t size = plat::file_size(host_path);
        return {SourceRead::too_long, size >= 0 ? size : static_cast<int64_t>(text.size())};
    }
    s.prog.assign(kProgSize + kProgSlack, '\0');
    std::memcpy(s.prog.data(), text.data(), len);
    s.prog_len = static_cast<int32_t>(strnlen(s.prog.data(), len));  // a NUL byte ends the source
    reset_reader(s);
    return {SourceRead::ok, static_cast<int64_t>(text.size())};
}

// prescan: at file level, declarations and name '(' ... ')' definitions;
// function bodies are passed over by their braces.
void prescan(ScriptState& s) {
    s.pos = 0;
    s.func_count = 0;
    int depth = 0;
    do {
        while (depth > 0 && s.tok->kw != kw_finished) {
            get_token(s);
            if (tok_is_block(s, '{')) ++depth;
            else if (tok_is_block(s, '}')) --depth;
        }
        get_token(s);
        if (s.tok->kw == kw_char || s.tok->kw == kw_int || s.tok->kw == kw_struct) {
            putback(s);
            decl_global(s);
        } else if (s.tok->type == tt_identifier) {
            char name[kNameSize];
            set_name(name, s.tok->text);
            get_token(s);
            if (tok_is(s, '(')) {
                add_function(s, name, s.pos);
                while (s.prog[static_cast<size_t>(s.pos)] != '\0' && s.prog[static_cast<size_t>(s.pos)] != ')') ++s.pos;
                if (s.prog[static_cast<size_t>(s.pos)] == ')') ++s.pos;
            } else {
                putback(s);
            }
        } else if (tok_is_block(s, '{')) {
            depth = 1;
        }
    } while (s.tok->kw != kw_finished);
    s.pos = 0;
}

bool load_and_run(ScriptState& s, const std::string& name) {
    bool nested = s.nested != 0;
    if (!nested) {
        try {
            s.prog.assign(kProgSize + kProgSlack, '\0');
        } catch (const std::bad_alloc&) {
            s.host.out_color_str(12, "\r\nMemory allocation failure");
            return false;
        }
    }
    s.script_name = name;
    const SourceRead source = read_source(s, name);
    if (source.result != SourceRead::ok) {
        // A script too long for the program buffer is refused whole, with its size.
        const std::string why = source.result == SourceRead::too_long
                                    ? " (" + std::to_string(source.size) + " bytes; a script may have at most " +
                                          std::to_string(kMaxSource) + ")"
                                    : "";
        if (s.dialect.load_error_shown) s.host.out_color_str(12, "Error loading program" + why);
        else s.host.errlog(kErrlogScript, "loading script " + name + why);
        if (!nested) release_program(s);
        return false;
    }
    int nesting = s.nesting;
    try {
        s.pos = 0;
        prescan(s);
        s.gvar_index = 0;
        s.lvartos = 0;
        s.functos = 0;
        s.leave = leave_none;
        s.loops = 0;
        s.stmt_at = 0;
        s.assign_at = -1;
        int f = find_func(s, "main");
        if (f < 0) {
            s.pos = 0;
            script_error(s, err_func_undef);
        }
        s.pos = s.funcs[static_cast<size_t>(f)].pos - 1;  // onto the '(' of the definition
        set_token(s, "main", tt_identifier);
        call_function(s);
    } catch (const ScriptAbort&) {
        s.nesting = nesting;  // the error return point
    }
    return true;
}

void run_nested(ScriptState& s, const std::string& path) {
    std::unique_ptr<SavedState> saved;
    try {
        saved = save_script_state(s, false);
    } catch (const std::bad_alloc&) {
        return;  // not enough memory: the nested script is not run
    }
    struct Restore {
        ScriptState& s;
        SavedState& saved;
        ~Restore() {
            s.nested = 0;
            restore_script_state(s, saved, false);
        }
    } restore{s, *saved};
    s.nested = 1;
    load_and_run(s, path);
}

int run_script(ScriptHost& host, std::string_view path) {
    ScriptState& s = host.script_state();
    // The path is copied, as the run point's own buffer may change while the
    // script runs; it stands in the token text too, but whole here: a board's
    // scripts path with a file name may be longer than a token.
    std::string name(path);
    set_token(s, name.c_str(), tt_string);
    if (s.running > 0) {
        // The nested script's stop (a caller lost while goodbye.osl asks)
        // is its own: the running script goes on as it would after hangup.
        const bool stop = host.stop_;
        host.stop_ = false;
        const int result = run_inside(s, name);
        host.stop_ = stop;
        return result;
    }

    s.dialect = host.dialect();
    host.stop_ = false;
    if (s.dialect.existence_test && dos_search(s, name).empty()) return run_not_found;
    if (!new_data_area(s)) return run_not_found;
    RunGuard guard(s);
    close_all_files(s);
    return load_and_run(s, name) ? run_done : run_load_failed;
}

int exit_value(ScriptHost& host) { return host.script_state().exit_value; }

}  // namespace qv::script
