// Statements, expressions, calls and scalar variables.
#include "script/eval.h"

#include <algorithm>
#include <cstring>

#include "script/builtins.h"
#include "script/data_area.h"
#include "script/errors.h"
#include "script/reader.h"

namespace qv::script {

namespace {

// One level of the interpreter's own recursion (blocks, nested expressions).
class Nest {
public:
    // When a constructor throws, its destructor does not run, so the count is taken back by hand
    // before script_error throws. The limit ends a deeply nested script with an error before it
    // can exhaust the native stack.
    explicit Nest(ScriptState& s) : s_(s) {
        if (++s_.nesting > kMaxNesting) {
            --s_.nesting;
            script_error(s_, err_syntax);
        }
    }
    ~Nest() { --s_.nesting; }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;

private:
    ScriptState& s_;
};

// 32-bit arithmetic that wraps as the DOS long did.
int32_t wrap_add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
// Unsigned arithmetic wraps by definition, whereas signed overflow is undefined in C++. The casts
// are what keep these helpers well defined.
int32_t wrap_sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t wrap_mul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
int32_t wrap_neg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
// Dividing -2147483648 by -1 overflows, so -1 is handled as a negation, which wraps back to
// -2147483648. The caller must rule out b == 0 first, as multiplicative_exp does.
int32_t wrap_div(int32_t a, int32_t b) { return b == -1 ? wrap_neg(a) : a / b; }

// First local slot of the running function, or 0 outside a call. Slots below it belong to callers
// and stay invisible to find_scalar.
int32_t base_of(const ScriptState& s) { return s.functos > 0 ? s.call_stack[static_cast<size_t>(s.functos - 1)] : 0; }

}  // namespace

// The running function's arguments, parameters and locals from the top,
// then the globals from slot 0 to the first empty one.
VarEntry* find_scalar_hashed(ScriptState& s, const char* name, uint32_t h) {
    if (name[0] == '\0') return nullptr;
    for (int i = s.lvartos - 1; i >= base_of(s); --i) {
        VarEntry& v = s.locals[static_cast<size_t>(i)];
        if (v.hash == h && same_name(v.name, name)) return &v;
    }
    for (VarEntry& v : s.globals) {
        if (v.name[0] == '\0') break;
        if (v.hash == h && same_name(v.name, name)) return &v;
    }
    return nullptr;
}

namespace {

VarEntry* find_scalar(ScriptState& s, const char* name) { return find_scalar_hashed(s, name, name_hash(name)); }

// find_scalar for a name token: the variable found (or that none was) is
// kept with the token until the locals change (a declaration, a parameter, a
// call begun or ended); the globals stay as they are while a program runs.
inline VarEntry* scalar_of(ScriptState& s, CachedToken& t) {
    if (t.var_epoch != s.local_epoch) {
        t.var = find_scalar_hashed(s, t.text, t.hash);
        t.var_epoch = s.local_epoch;
    }
    return t.var;
}

// Names may now mean other variables.
inline void locals_changed(ScriptState& s) { ++s.local_epoch; }

bool names_element(const char* name) { return std::strpbrk(name, ".[") != nullptr; }

// The variable access of a name token, with what its token already knows.
int32_t find_var_tok(ScriptState& s, CachedToken& t) {
    if (t.flags & tf_element) return read_element_tok(s, t);
    if (VarEntry* v = scalar_of(s, t)) return v->value;
    script_error(s, err_not_var);
}

void assign_var_tok(ScriptState& s, CachedToken& t, int32_t value) {
    if (t.flags & tf_element) {
        write_element_tok(s, t, value);
        return;
    }
    VarEntry* v = scalar_of(s, t);
    if (!v) script_error(s, err_not_var);
    v->value = value;
}

bool is_var_tok(ScriptState& s, CachedToken& t) {
    if (t.flags & tf_element) return names_global_tok(s, t);
    return scalar_of(s, t) != nullptr;
}

// Slots are reused, so every field is set again. The hash is taken from the stored copy, not from
// the argument, because find_scalar compares it together with that stored name.
void fill_entry(VarEntry& v, const char* name, int16_t type, int32_t value) {
    set_name(v.name, name);
    v.type = type;
    v.value = value;
    v.offset = 0;
    v.extent = 0;
    v.members = 0;
    v.hash = name_hash(v.name);
}

void local_push(ScriptState& s, const char* name, int16_t type, int32_t value) {
    if (s.lvartos >= kNumLocals) script_error(s, err_too_many_lvars);
    fill_entry(s.locals[static_cast<size_t>(s.lvartos++)], name, type, value);
    if (name[0]) locals_changed(s);
}

int32_t assign_value(ScriptState& s, int32_t prior);
inline void expression(ScriptState& s, int32_t& value);

// decl_local: ('char' | 'int') name {',' name} ';'   (no initial values)
void decl_local(ScriptState& s) {
    // The caller has put the type keyword back, so it is read again here.
    get_token(s);
    int16_t type = s.tok->kw;
    do {
        get_token(s);
        local_push(s, s.tok->text, type, 0);
        get_token(s);
    } while (tok_is(s, ','));
    if (!tok_is(s, ';')) script_error(s, err_semi_expected);
}

// Goes on from a token to where an earlier pass from it ended.
bool pass_again(ScriptState& s, CachedToken* last) {
    // A null pointer means that no pass from this token has been completed yet, and the caller
    // must scan. Otherwise both s.tok and s.pos are set, leaving the same state as a real scan
    // would.
    if (!last) return false;
    s.tok = last;
    s.pos = last->next;
    return true;
}

// skip_block: the first token counts as the opening brace, whatever it is.
void skip_block(ScriptState& s) {
    get_token(s);
    CachedToken* first = s.tok;
    if (pass_again(s, first->block_last)) return;
    // For `{ a { b } }` the depth goes 1, 2, 1, 0 and s.tok ends on the last brace. The
    // kw_finished test ends the scan when a block is not closed.
    for (int depth = 1; depth > 0 && s.tok->kw != kw_finished;) {
        get_token(s);
        if (tok_is_block(s, '{')) ++depth;
        else if (tok_is_block(s, '}')) --depth;
    }
    first->block_last = s.tok;
}

// The rest of a for header: tokens counted by their parentheses from 1 to 0.
void skip_for_header(ScriptState& s) {
    // The first token is read only to find its cached end. The position then goes back so that the
    // loop counts this token too: with an empty step it is itself the closing parenthesis.
    int32_t start = s.pos;
    get_token(s);
    CachedToken* first = s.tok;
    if (pass_again(s, first->header_last)) return;
    s.pos = start;
    for (int depth = 1; depth > 0 && s.tok->kw != kw_finished;) {
        get_token(s);
        if (tok_is(s, '(')) ++depth;
        else if (tok_is(s, ')')) --depth;
    }
    first->header_last = s.tok;
}

// The condition of an if or a loop that is not run: '(' ... ')' by its
// parentheses; a condition without them is one token.
void skip_condition(ScriptState& s) {
    get_token(s);
    if (!tok_is(s, '(')) return;
    skip_for_header(s);
}

void skip_statement(ScriptState& s);

// After an if part that ran: an 'else' and the statement it governs are
// passed over (the end of an unbraced if part, its ';', may stand between).
void skip_else(ScriptState& s) {
    int32_t at = s.pos;
    get_token(s);
    if (tok_is(s, ';')) get_token(s);
    if (s.tok->kw == kw_else) {
        skip_statement(s);
        return;
    }
    s.pos = at;
}

// One statement passed over without running it, whatever its form: a block,
// an if with its else, a loop with its body, or the tokens up to its ';'.
void skip_statement_tokens(ScriptState& s) {
    int32_t at = s.pos;
    get_token(s);
    if (tok_is_block(s, '{')) {
        s.pos = at;
        skip_block(s);
        return;
    }
    if (tok_is_block(s, '}')) {  // no statement here: the block's end stays
        s.pos = at;
        return;
    }
    switch (s.tok->kw) {
    case kw_finished: return;
    case kw_if:
        skip_condition(s);
        skip_statement(s);
        skip_else(s);
        return;
    case kw_while:
    case kw_for:
        skip_condition(s);
        skip_statement(s);
        return;
    case kw_do:
        skip_statement(s);
        get_token(s);
        if (s.tok->kw != kw_while) script_error(s, err_while_expected);
        skip_condition(s);
        return;
    case kw_else: skip_statement(s); return;
    default: break;
    }
    while (!tok_is(s, ';') && s.tok->kw != kw_finished) {
        at = s.pos;
        get_token(s);
        if (s.tok->type == tt_block) {  // a statement never holds a brace
            s.pos = at;
            return;
        }
    }
}

// Where a pass over a statement from a token ends is remembered with it.
void skip_statement(ScriptState& s) {
    Nest nest(s);
    int32_t at = s.pos;
    get_token(s);
    CachedToken* first = s.tok;
    if (first->stmt_last) {
        s.tok = first->stmt_last;
        s.pos = first->stmt_end;
        return;
    }
    s.pos = at;
    skip_statement_tokens(s);
    first->stmt_last = s.tok;
    first->stmt_end = s.pos;
}

// A loop's body ended by break, continue or return: true when the loop is
// done (break: the body is passed over from its start; return: the function
// ends), false for the next pass.
bool loop_left(ScriptState& s, int32_t body) {
    switch (s.leave) {
    case leave_none: return false;
    case leave_continue: s.leave = leave_none; return false;
    case leave_break:
        s.leave = leave_none;
        s.pos = body;
        skip_statement(s);
        return true;
    default: return true;  // the function ends: every block around is left
    }
}

// A loop's body, run once: break and continue in it belong to this loop.
void loop_body(ScriptState& s) {
    ++s.loops;
    interp_block(s);
    --s.loops;
}

// if_stmt: 'if' '(' exp ')' body ['else' body]
void exec_if(ScriptState& s) {
    int32_t cond = 0;
    expression(s, cond);
    if (cond) {
        interp_block(s);
        if (!s.leave) skip_else(s);
        return;
    }
    skip_statement(s);
    int32_t at = s.pos;
    get_token(s);
    if (s.tok->kw != kw_else) {
        s.pos = at;
        return;
    }
    interp_block(s);
}

// while_stmt: 'while' '(' exp ')' body      the next pass reads the statement again
void exec_while(ScriptState& s) {
    putback(s);
    int32_t top = s.pos;
    get_token(s);
    int32_t cond = 0;
    expression(s, cond);
    if (!cond) {
        skip_statement(s);
        return;
    }
    int32_t body = s.pos;
    loop_body(s);
    if (loop_left(s, body)) return;
    s.pos = top;
}

// do_stmt: 'do' body 'while' '(' exp ')' ';'
void exec_do(ScriptState& s) {
    putback(s);
    int32_t top = s.pos;
    get_token(s);
    int32_t body = s.pos;
    loop_body(s);
    if (s.leave == leave_function) return;
    const bool broke = s.leave == leave_break;
    if (s.leave) {  // break or continue: on from the end of the body
        s.leave = leave_none;
        s.pos = body;
        skip_statement(s);
    }
    get_token(s);
    if (s.tok->kw != kw_while) script_error(s, err_while_expected);
    if (broke) {
        skip_condition(s);  // the ';' is the enclosing block's
        return;
    }
    int32_t cond = 0;
    expression(s, cond);
    if (cond) s.pos = top;
}

// for_stmt: 'for' '(' [exp] ';' [exp] ';' [exp] ')' body
void exec_for(ScriptState& s) {
    get_token(s);  // the '('
    int32_t value = 0;
    expression(s, value);
    if (!tok_is(s, ';')) script_error(s, err_semi_expected);
    s.pos = s.tok->next;
    const int32_t cond_pos = s.pos;
    // Where the header ends, found on the first pass: the same every pass.
    CachedToken* header_end = nullptr;
    for (;;) {
        int32_t cond = 0;
        expression(s, cond);
        if (!tok_is(s, ';')) script_error(s, err_semi_expected);
        s.pos = s.tok->next;
        const int32_t step_pos = s.pos;
        if (header_end) {
            s.tok = header_end;
            s.pos = header_end->next;
        } else {
            skip_for_header(s);
            header_end = s.tok;
        }
        if (!cond) {
            skip_statement(s);
            return;
        }
        const int32_t body = s.pos;
        loop_body(s);
        if (s.leave && loop_left(s, body)) return;
        s.pos = step_pos;
        expression(s, value);
        s.pos = cond_pos;
    }
}

// A statement that begins with a keyword; break, continue, return, exit and
// end leave the blocks around them through s.leave.
[[gnu::noinline]] void interp_statement_keyword(ScriptState& s) {
    int32_t value = 0;
    switch (s.tok->kw) {
    case kw_char:
    case kw_int: putback(s); decl_local(s); break;
    case kw_if: exec_if(s); break;
    case kw_else: skip_statement(s); break;  // an else without its if
    case kw_while: exec_while(s); break;
    case kw_do: exec_do(s); break;
    case kw_for: exec_for(s); break;
    case kw_continue:  // outside a loop it does nothing
        if (s.loops > 0) s.leave = leave_continue;
        break;
    case kw_return: expression(s, value); s.ret_value = value; s.leave = leave_function; break;
    case kw_exit: expression(s, value); s.exit_value = value; s.leave = leave_function; break;
    case kw_end: s.leave = leave_function; break;
    default: break;  // struct does nothing here
    }
}

// get_args: '(' [exp {',' exp}] closing token; pushed last argument first.
void get_args(ScriptState& s) {
    get_token(s);
    if (!tok_is(s, '(')) script_error(s, err_paren_expected);
    int32_t values[kNumArgs];
    int count = 0;
    // All values are collected before any is pushed, because the pushes run in reverse. An empty
    // list still counts as one argument: for `f()` the expression stops at ')' with the value 0,
    // and that 0 is pushed.
    do {
        if (count == kNumArgs) script_error(s, err_param);
        int32_t v = 0;
        eval_exp(s, v);
        values[count++] = v;
        get_token(s);
    } while (tok_is(s, ','));
    // Reverse order puts the first argument on top, where get_params looks for it: f(7, 9) leaves
    // 9 at the base and 7 above it.
    for (int i = count - 1; i >= 0; --i) local_push(s, "", vt_arg, values[i]);
}

// get_params: [('int' | 'char') name {',' ...}] ')'   parameter N names argument N.
void get_params(ScriptState& s) {
    int32_t base = base_of(s);
    int named = 0;
    do {
        get_token(s);
        if (tok_is(s, ')')) break;
        if (s.tok->kw != kw_int && s.tok->kw != kw_char) script_error(s, err_type_expected);
        get_token(s);
        ++named;
        int32_t at = s.lvartos - named;
        if (at < base) {
            // More parameters than arguments: the parameter gets a fresh entry
            // of value 0 at the base instead of naming the caller's variables.
            if (s.lvartos >= kNumLocals) script_error(s, err_too_many_lvars);
            std::memmove(&s.locals[static_cast<size_t>(base) + 1], &s.locals[static_cast<size_t>(base)],
                         sizeof(VarEntry) * static_cast<size_t>(s.lvartos - base));
            ++s.lvartos;
            fill_entry(s.locals[static_cast<size_t>(base)], "", vt_arg, 0);
            at = base;
        }
        VarEntry& v = s.locals[static_cast<size_t>(at)];
        set_name(v.name, s.tok->text);
        v.type = vt_struct;  // parameters carry the keyword's token type
        v.hash = name_hash(v.name);
        locals_changed(s);
        get_token(s);
    } while (tok_is(s, ','));
    if (!tok_is(s, ')')) script_error(s, err_paren_expected);
}

// The value of `name` += operand (a number or a variable), or -=.
void step_assign(ScriptState& s, CachedToken& name, char op) {
    get_token(s);
    int32_t operand = s.tok->text[0] >= '0' && s.tok->text[0] <= '9' ? parse_number(s.tok->text)
                                                                     : find_var_tok(s, *s.tok);
    int32_t cur = find_var_tok(s, name);
    assign_var_tok(s, name, op == '+' ? wrap_add(cur, operand) : wrap_sub(cur, operand));
}

// After x += n, x++ and the like: a ';' stays read.
inline void finish_step(ScriptState& s) {
    get_token(s);
    if (!tok_is(s, ';')) putback(s);
}

// Peeks at the source text without reading a token, so s.tok and s.pos stay as they are. atom uses
// it to tell an undefined function from an undefined variable.
bool next_is_paren(const ScriptState& s) {
    int32_t p = s.pos;
    while (s.prog[static_cast<size_t>(p)] == ' ' || s.prog[static_cast<size_t>(p)] == '\t') ++p;
    return s.prog[static_cast<size_t>(p)] == '(';
}

// A name that is no built-in and no function is marked so once both are
// looked up (the tables do not change while a program runs).
inline void mark_plain(CachedToken& t) {
    if (t.builtin == -1 && t.func == -1) t.flags |= tf_nocall;
}
inline int builtin_of(ScriptState& s) {
    if (s.tok->builtin != -2) return s.tok->builtin;
    int bi = builtin_index(s);
    mark_plain(*s.tok);
    return bi;
}
inline int func_of(ScriptState& s) {
    if (s.tok->func != -2) return s.tok->func;
    int f = find_func_tok(s);
    mark_plain(*s.tok);
    return f;
}

// Each level of an expression returns its value; `prior` is what an operand
// that gives no value (a lone delimiter) leaves: the value it started with.

// A name as an atom: built-in, function, element or variable, in that order.
[[gnu::noinline]] int32_t name_atom(ScriptState& s, int32_t prior) {
    CachedToken& t = *s.tok;
    int32_t value = prior;
    int bi = builtin_of(s);
    if (bi >= 0) {
        value = call_builtin(s, bi);
    } else if (func_of(s) >= 0) {
        call_function(s);
        value = s.ret_value;
    } else if (t.flags & tf_element) {
        if (!names_global_tok(s, t) && next_is_paren(s)) script_error(s, err_func_undef);
        value = read_element_tok(s, t);
    } else if (VarEntry* v = scalar_of(s, t)) {
        value = v->value;
    } else {
        script_error(s, next_is_paren(s) ? err_func_undef : err_not_var);
    }
    get_token(s);
    return value;
}

// '\'' char '\''
int32_t char_atom(ScriptState& s) {
    char c = s.prog[static_cast<size_t>(s.pos)];
    if (c == '\0') script_error(s, err_quote_expected);
    ++s.pos;
    if (s.prog[static_cast<size_t>(s.pos)] != '\'') script_error(s, err_quote_expected);
    ++s.pos;
    get_token(s);
    return static_cast<int8_t>(c);
}

// A name token that is a plain variable, known as such: its variable.
inline VarEntry* known_variable(const ScriptState& s, const CachedToken& t) {
    return (t.flags & (tf_nocall | tf_element)) == tf_nocall && t.var_epoch == s.local_epoch ? t.var : nullptr;
}

[[gnu::noinline]] int32_t other_atom(ScriptState& s, int32_t prior) {
    if (s.tok->type == tt_identifier) return name_atom(s, prior);
    if (s.tok->type == tt_delimiter) return tok_is(s, '\'') ? char_atom(s) : prior;  // no value, nothing read
    if (std::strcmp(s.tok->text, ")") == 0) return prior;
    script_error(s, err_syntax);  // a keyword, a string or a brace
}

// atom: builtin | function call | variable | number | '\'' char '\''
inline int32_t atom(ScriptState& s, int32_t prior) {
    const CachedToken& t = *s.tok;
    int32_t value;
    if (t.type == tt_number) {
        value = t.number;
    } else if (VarEntry* v = t.type == tt_identifier ? known_variable(s, t) : nullptr) {
        value = v->value;
    } else {
        return other_atom(s, prior);
    }
    get_token(s);
    return value;
}

// '(' assign_exp ')'
[[gnu::noinline]] int32_t paren_value(ScriptState& s, int32_t prior) {
    get_token(s);
    int32_t value = assign_value(s, prior);
    if (!tok_is(s, ')')) script_error(s, err_paren_expected);
    get_token(s);
    return value;
}

// unary_exp: ['+' | '-'] paren_exp      paren_exp: '(' assign_exp ')' | atom
inline int32_t unary_value(ScriptState& s, int32_t prior) {
    char op = s.tok->op;
    if (op == '+' || op == '-') get_token(s);
    int32_t value = tok_is(s, '(') ? paren_value(s, prior) : atom(s, prior);
    return op == '-' ? wrap_neg(value) : value;
}

int32_t divide(ScriptState& s, char op, int32_t value, int32_t rhs) {
    if (rhs == 0) script_error(s, err_syntax);  // division by zero ends the script
    int32_t q = wrap_div(value, rhs);
    return op == '/' ? q : wrap_sub(value, wrap_mul(q, rhs));
}

int32_t apply(ScriptState& s, char op, int32_t value, int32_t rhs) {
    switch (op) {
    case '*': return wrap_mul(value, rhs);
    case '/':
    case '%': return divide(s, op, value, rhs);
    case '+': return wrap_add(value, rhs);
    case '-': return wrap_sub(value, rhs);
    case rel_lt: return value < rhs;
    case rel_le: return value <= rhs;
    case rel_gt: return value > rhs;
    case rel_ge: return value >= rhs;
    case rel_eq: return value == rhs;
    default: return value != rhs;
    }
}

// The operators that follow a first operand `value`, from the level `least`
// up, each level binding tighter than the one below it:
//   relational_exp: additive_exp [relop additive_exp]     comparisons do not chain
//   additive_exp: multiplicative_exp {('+' | '-') multiplicative_exp}
//   multiplicative_exp: unary_exp {('*' | '/' | '%') unary_exp}
[[gnu::noinline]] int32_t operators(ScriptState& s, int32_t value, int least) {
    for (;;) {
        const int level = s.tok->prec;
        if (level < least || level == 0) return value;
        const char op = s.tok->op;
        get_token(s);
        int32_t rhs = unary_value(s, 0);
        if (s.tok->prec > level) rhs = operators(s, rhs, level + 1);
        value = apply(s, op, value, rhs);
        if (level == 1) return value;
    }
}

// An expression below assignment, from its first token.
inline int32_t relational_value(ScriptState& s, int32_t prior) {
    int32_t value = unary_value(s, prior);
    return s.tok->prec ? operators(s, value, 1) : value;
}

// The step forms x += n, x -= n, x++ and x--, the current token being the
// '+' or '-' after the name; false when it is none of them.
[[gnu::noinline]] bool step_form(ScriptState& s, CachedToken& name) {
    char op = s.tok->op;
    char next = s.prog[static_cast<size_t>(s.pos)];
    if (next == '=') {
        ++s.pos;
        step_assign(s, name, op);
    } else if (next == '+' || next == '-') {
        get_token(s);  // the second '+' or '-', a token of its own
        const int32_t by = next == '+' ? 1 : -1;
        if (VarEntry* v = name.flags & tf_element ? nullptr : scalar_of(s, name)) v->value = wrap_add(v->value, by);
        else assign_var_tok(s, name, wrap_add(find_var_tok(s, name), by));
    } else {
        return false;
    }
    finish_step(s);
    return true;
}

// var '=' assign_exp, the current token being the '='.
[[gnu::noinline]] int32_t assignment(ScriptState& s, CachedToken& name, int32_t prior) {
    get_token(s);
    const int32_t outer = s.assign_at;
    if (outer < 0) s.assign_at = name.next - name.len;
    int32_t value = assign_value(s, prior);
    s.assign_at = outer;
    assign_var_tok(s, name, value);
    return value;
}

// assign_exp for a name that is a variable (or an element), the token after
// it read; `done` when it was an assignment or a step form.
int32_t after_variable(ScriptState& s, CachedToken& name, int32_t prior, bool& done) {
    done = true;
    char op = s.tok->op;
    if (op == '=') return assignment(s, name, prior);
    if ((op == '+' || op == '-') && step_form(s, name)) return prior;  // a statement: no value of its own
    done = false;
    return prior;
}

// assign_exp: var '=' assign_exp | var ('+=' | '-=') operand | var ('++' | '--')
//           | relational_exp
// x += operand or x -= operand for a variable known as such, the current
// token being the '+' or '-' before the '='.
[[gnu::noinline]] void step_known(ScriptState& s, VarEntry* v, char op) {
    ++s.pos;
    get_token(s);
    const CachedToken& t = *s.tok;
    int32_t operand = t.type == tt_number                   ? t.number
                      : t.text[0] >= '0' && t.text[0] <= '9' ? parse_number(t.text)
                                                             : find_var_tok(s, *s.tok);
    v->value = op == '+' ? wrap_add(v->value, operand) : wrap_sub(v->value, operand);
    finish_step(s);
}

// The operators after a first operand `value`.  The most common form, a
// comparison with a number or a variable known as such that ends the
// expression (a loop's condition), is read here at once.
inline int32_t after_operand(ScriptState& s, int32_t value) {
    const CachedToken* t = s.tok;
    if (t->prec != 1) return t->prec ? operators(s, value, 1) : value;
    const CachedToken* r = t + 1;  // most often the token read next
    if (r->start != s.pos || !(r->type == tt_number || known_variable(s, *r)) || r[1].start != r->next ||
        r[1].prec != 0)
        return operators(s, value, 1);
    const int32_t rhs = r->type == tt_number ? r->number : r->var->value;
    get_token(s);  // the right operand
    get_token(s);  // what ends the expression
    return apply(s, t->op, value, rhs);
}

// assign_exp from a name that is not a variable known as such (or from any
// other token).
[[gnu::noinline]] int32_t assign_other(ScriptState& s, CachedToken* name, int32_t prior) {
    if (name->type != tt_identifier) return relational_value(s, prior);
    if (name->builtin >= 0 && !is_var_tok(s, *name)) {
        // A built-in (known as such) as the first operand, as its atom runs it.
        int32_t value = call_builtin(s, name->builtin);
        get_token(s);
        return s.tok->prec ? operators(s, value, 1) : value;
    }
    if (is_var_tok(s, *name)) {
        if (name->builtin == -2 || name->func == -2) {  // once: is it plain?
            builtin_of(s);
            func_of(s);
        }
        get_token(s);
        char op = s.tok->op;
        if (op == '=' || op == '+' || op == '-') {
            bool done;
            int32_t value = after_variable(s, *name, prior, done);
            if (done) return value;
        }
        if (VarEntry* v = known_variable(s, *name)) {
            // A plain variable is the expression's first operand: the token
            // after it is read already.
            return s.tok->prec ? operators(s, v->value, 1) : v->value;
        }
        if (name->flags & tf_nocall) {
            // An element or member: read where the atom would read it (the
            // token after it put back), then on from that token.
            CachedToken* after = s.tok;
            putback(s);
            int32_t value = read_element_tok(s, *name);
            s.tok = after;
            s.pos = after->next;
            return s.tok->prec ? operators(s, value, 1) : value;
        }
        putback(s);
        s.tok = name;
    }
    return relational_value(s, prior);
}

// assign_exp: var '=' assign_exp | var ('+=' | '-=') operand | var ('++' | '--')
//           | relational_exp
int32_t assign_value(ScriptState& s, int32_t prior) {
    Nest nest(s);
    CachedToken* name = s.tok;
    if (name->type == tt_number) {  // as relational_exp reads it
        const int32_t value = name->number;
        get_token(s);
        return s.tok->prec ? operators(s, value, 1) : value;
    }
    VarEntry* v = known_variable(s, *name);
    if (!v) return assign_other(s, name, prior);
    get_token(s);  // a variable known as such: what follows it
    const char op = s.tok->op;
    if (op == '+' || op == '-') {
        const char next = s.prog[static_cast<size_t>(s.pos)];
        if (next == '+' || next == '-') {  // x++, x--
            get_token(s);                 // the second '+' or '-', a token of its own
            v->value = wrap_add(v->value, next == '+' ? 1 : -1);
            finish_step(s);
            return prior;
        }
        if (next == '=') {
            step_known(s, v, op);
            return prior;
        }
    } else if (op == '=') {
        return assignment(s, *name, prior);
    }
    return after_operand(s, v->value);
}

// eval_exp: ';' (the value 0) | assign_exp, with the ending token put back
inline void expression(ScriptState& s, int32_t& value) {
    get_token(s);
    if (tok_empty(s)) script_error(s, err_no_exp);
    if (tok_is(s, ';')) {
        value = 0;
        return;
    }
    value = assign_value(s, value);
    putback(s);
}

}  // namespace

// Reading stops at the first character that is not a digit, and a text without digits gives 0. The
// sum is unsigned so that large numbers wrap: "4294967295" gives -1.
int32_t parse_number(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool neg = false;
    if (*p == '+' || *p == '-') neg = *p++ == '-';
    uint32_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) v = v * 10u + static_cast<uint32_t>(*p - '0');
    return static_cast<int32_t>(neg ? 0u - v : v);
}

// The host looks at the call (every so many statements), and a stop it
// asked for ends the script.
[[gnu::noinline]] void host_look(ScriptState& s) {
    s.look_countdown = std::max<uint32_t>(s.host.statements_per_look(), 1);
    s.host.on_statement();
}
[[noreturn, gnu::noinline, gnu::cold]] void stop_script() { throw ScriptAbort{}; }

// An expression statement: what eval_exp does, from the name already read.
// Its ';' is put back for the next read, except inside a block, whose next
// read would only pass over it.
void expression_statement(ScriptState& s, bool in_block) {
    (void)assign_value(s, 0);
    if (!tok_is(s, ';')) {
        putback(s);
        script_error(s, err_semi_expected);
    }
    if (!in_block) putback(s);
}

// A statement that is a string whose text is "break" breaks too.
[[gnu::noinline]] bool other_statement(ScriptState& s) {
    if (!(s.tok->flags & tf_break)) return false;
    s.leave = leave_break;
    return true;
}

// interp_block: statement | '{' {statement} '}'
void interp_block(ScriptState& s) {
    Nest nest(s);
    bool block = false;
    do {
        if (--s.look_countdown == 0) host_look(s);
        if (s.host.stop_requested()) stop_script();
        s.stmt_at = s.pos;
        switch (get_token(s)) {
        case tt_identifier: expression_statement(s, block); break;
        case tt_block:
            if (s.tok->text[0] == '}') return;
            block = true;
            break;
        case tt_keyword:
            if (s.tok->kw == kw_break) {
                s.leave = leave_break;
                return;
            }
            interp_statement_keyword(s);
            if (s.leave) return;
            break;
        default:  // numbers, strings, delimiters and the empty token pass
            if (other_statement(s)) return;
            break;
        }
    } while (s.tok->kw != kw_finished && block);
}

void eval_exp(ScriptState& s, int32_t& value) { expression(s, value); }

// call: name '(' args ')'  then the definition's parameters and block
void call_function(ScriptState& s) {
    int f = find_func_tok(s);
    if (f < 0) script_error(s, err_func_undef);
    int32_t base = s.lvartos;
    get_args(s);
    int32_t back = s.pos;
    if (s.functos >= kNumCalls) script_error(s, err_nest_func);
    s.call_stack[static_cast<size_t>(s.functos++)] = static_cast<int16_t>(base);
    locals_changed(s);
    // The calling statement's places for fopen come back with it.
    const int32_t stmt_at = s.stmt_at, assign_at = s.assign_at;
    const int loops = s.loops;
    s.assign_at = -1;
    s.loops = 0;
    s.pos = s.funcs[static_cast<size_t>(f)].pos;
    get_params(s);
    interp_block(s);
    s.leave = leave_none;  // return ends here, and a break outside a loop
    s.loops = loops;
    s.stmt_at = stmt_at;
    s.assign_at = assign_at;
    s.pos = back;
    if (s.functos == 0) script_error(s, err_ret_nocall);
    s.lvartos = s.call_stack[static_cast<size_t>(--s.functos)];
    locals_changed(s);
}

int32_t find_var(ScriptState& s, const char* name) {
    if (names_element(name)) return read_element(s, name);
    if (VarEntry* v = find_scalar(s, name)) return v->value;
    script_error(s, err_not_var);
}

void assign_var(ScriptState& s, const char* name, int32_t value) {
    if (names_element(name)) {
        write_element(s, name, value);
        return;
    }
    VarEntry* v = find_scalar(s, name);
    if (!v) script_error(s, err_not_var);
    v->value = value;
}

bool is_var_token(ScriptState& s, CachedToken& t) {
    return t.flags & tf_element ? names_global_tok(s, t) : scalar_of(s, t) != nullptr;
}

bool is_var(ScriptState& s, const char* name) {
    // Only the part before the first '.' or '[' is looked up, cut to the buffer's length: `rec.id`
    // asks for a global `rec`. Whether the index or member exists is not checked here.
    if (const char* p = std::strpbrk(name, ".[")) {
        char base[kNameSize];
        size_t n = static_cast<size_t>(p - name);
        if (n > kNameLen) n = kNameLen;
        std::memcpy(base, name, n);
        base[n] = '\0';
        return find_global(s, base) >= 0;
    }
    return find_scalar(s, name) != nullptr;
}

// decl_global: 'struct' ... | 'char' '*' list | type name[...] ... | type name ['=' init] {',' ...} ';'
void decl_global(ScriptState& s) {
    get_token(s);
    int type = s.tok->kw;
    if (type == kw_struct) {
        decl_struct(s);
        return;
    }
    // Looks past blanks for a '*' without reading a token. strchr also finds the terminating NUL
    // of its set, so the second test is needed to stop the scan at the end of the program.
    int32_t p = s.pos;
    while (std::strchr(" \t\r\n", s.prog[static_cast<size_t>(p)]) && s.prog[static_cast<size_t>(p)]) ++p;
    if (s.prog[static_cast<size_t>(p)] == '*') {
        s.pos = p + 1;
        decl_string_list(s);
        return;
    }
    // A look ahead: the name is put back because decl_array and the loop below both start at it,
    // while s.tok still holds its text for the '[' test.
    get_token(s);
    putback(s);
    if (std::strchr(s.tok->text, '[')) {
        decl_array(s, type);
        return;
    }
    do {
        get_token(s);
        // The slot is filled first and counted by gvar_index only after any initial value has been
        // read.
        VarEntry& v = next_global(s);
        fill_entry(v, s.tok->text, static_cast<int16_t>(type), 0);
        get_token(s);
        if (tok_is(s, '=')) {
            get_token(s);
            if (type == kw_char) {
                if (!tok_is(s, '\'')) script_error(s, err_quote_expected);
                while (is_blank(s.prog[static_cast<size_t>(s.pos)])) ++s.pos;
                char c = s.prog[static_cast<size_t>(s.pos)];
                if (c == '\0') script_error(s, err_quote_expected);
                v.value = static_cast<int8_t>(c);
                ++s.pos;
                if (s.prog[static_cast<size_t>(s.pos)] != '\'') script_error(s, err_quote_expected);
                ++s.pos;
            } else {
                v.value = parse_number(s.tok->text);
            }
            get_token(s);
        }
        ++s.gvar_index;
    } while (tok_is(s, ','));
    if (!tok_is(s, ';')) script_error(s, err_semi_expected);
}

}  // namespace qv::script
