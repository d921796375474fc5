// Saving and restoring a running script around a nested one.
#include <cstring>
#include <memory>

#include "script/builtins.h"
#include "script/loader.h"

namespace qv::script {

// Tables and counters are copied, so `s` still holds them when the nested run starts, while open
// streams and the token cache are moved out of it. restore_script_state moves them back out of the
// SavedState, so one save serves one restore.
std::unique_ptr<SavedState> save_script_state(ScriptState& s, bool whole) {
    auto v = std::make_unique<SavedState>();
    v->data = s.data;
    if (whole) {
        for (size_t i = 0; i < s.files.size(); ++i) {
            v->files[i].stream = std::move(s.files[i].stream);
            std::memcpy(v->files[i].name, s.files[i].name, kNameSize);
            s.files[i].name[0] = '\0';
        }
    } else {
        close_all_files(s);  // they stay closed afterwards
    }
    v->globals = s.globals;
    v->locals = s.locals;
    v->funcs = s.funcs;
    v->call_stack = s.call_stack;
    v->script_name = s.script_name;
    v->prog = s.prog;
    v->cache = std::move(s.cache);
    // A moved-from cache has no dependable content; the nested program starts with a fresh one.
    s.cache = TokenCache{};
    v->tok = s.tok;
    v->own = s.own;
    v->prog_len = s.prog_len;
    v->pos = s.pos;
    v->functos = s.functos;
    v->func_count = s.func_count;
    v->gvar_index = s.gvar_index;
    v->lvartos = s.lvartos;
    v->ret_value = s.ret_value;
    v->stmt_at = s.stmt_at;
    v->assign_at = s.assign_at;
    v->loops = s.loops;
    v->data_used = s.data_used;
    v->data_left = s.data_left;
    v->nested = s.nested;
    return v;
}

void restore_script_state(ScriptState& s, SavedState& v, bool whole) {
    s.data = v.data;
    // Counted up, not put back, so the number from before the nested run does not return with the
    // old data.
    ++s.data_gen;
    s.globals = v.globals;
    s.locals = v.locals;
    s.funcs = v.funcs;
    s.call_stack = v.call_stack;
    s.script_name = std::move(v.script_name);
    s.prog = std::move(v.prog);
    s.cache = std::move(v.cache);
    // `tok` may point into s.own; copying the tokens back in place keeps that pointer good.
    s.own = v.own;
    s.tok = v.tok;
    s.prog_len = v.prog_len;
    s.pos = v.pos;
    s.functos = v.functos;
    s.func_count = v.func_count;
    s.gvar_index = v.gvar_index;
    s.lvartos = v.lvartos;
    s.ret_value = v.ret_value;
    s.stmt_at = v.stmt_at;
    s.assign_at = v.assign_at;
    s.loops = v.loops;
    // A pending leave of the nested script must not carry over into the caller's statements.
    s.leave = leave_none;
    ++s.local_epoch;  // the locals are others now
    // Closes the nested script's files first, since the saved streams go into the same slots
    // below.
    close_all_files(s);
    // Otherwise the counters stay as the nested run left them: with 100 used before and 40 more
    // taken, data_used remains 140.
    if (whole) {
        // The calling script gets back its own data area, files and mark.
        s.data_used = v.data_used;
        s.data_left = v.data_left;
        s.nested = v.nested;
        for (size_t i = 0; i < s.files.size(); ++i) {
            s.files[i].stream = std::move(v.files[i].stream);
            std::memcpy(s.files[i].name, v.files[i].name, kNameSize);
        }
    }
}

}  // namespace qv::script
