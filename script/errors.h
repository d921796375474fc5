// Script errors: every error in a script is reported to the caller with its
// number (oslrun: its text), the line count and the place, and ends the script.
#pragma once
#include "script/state.h"

namespace qv::script {

enum ScriptErrorNum {
    err_syntax = 0,
    err_unbal_parens = 1,
    err_no_exp = 2,
    err_equals_expected = 3,
    err_not_var = 4,
    err_param = 5,
    err_semi_expected = 6,
    err_unbal_braces = 7,
    err_func_undef = 8,
    err_type_expected = 9,
    err_nest_func = 10,
    err_ret_nocall = 11,
    err_paren_expected = 12,
    err_while_expected = 13,
    err_quote_expected = 14,
    err_not_str = 15,
    err_too_many_lvars = 16,
    err_too_many_files = 17,
    err_star_required = 18,
    err_bad_file = 19,
    err_file_in_use = 20,
    err_open_brace = 21,
    err_close_brace = 22,
    err_string_expected = 23,
    err_access_mode = 24,
    err_seek_origin = 25,
    err_sizeof = 26,
    err_dos_mode = 27,
    err_bad_path = 28,
    kNumScriptErrors = 29,
};

// The text oslrun shows for an error number.
const char* error_text(int num);

// Reports error `num` at the read position and abandons the script.
[[noreturn]] void script_error(ScriptState& s, int num);

}  // namespace qv::script
