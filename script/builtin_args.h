// How the built-ins read their arguments from the script text, and the
// handlers of each group, for the name table.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "script/data_area.h"
#include "script/errors.h"
#include "script/reader.h"
#include "script/state.h"

namespace qv::script {

// The next token is `c` (error `err` otherwise).
[[noreturn]] void not_the_token(ScriptState& s, int err);
inline void expect_token(ScriptState& s, char c, int err) {
    get_token(s);
    if (!tok_is(s, c)) not_the_token(s, err);
}
// '(' (error 12)
inline void open_paren(ScriptState& s) { expect_token(s, '(', err_paren_expected); }
// ')' (error 12)
inline void close_paren(ScriptState& s) { expect_token(s, ')', err_paren_expected); }
// ',' between arguments (error 0)
inline void comma(ScriptState& s) { expect_token(s, ',', err_syntax); }
// A ';' must follow (error 6); it is left for the statement.
inline void need_semicolon(ScriptState& s) {
    expect_token(s, ';', err_semi_expected);
    putback(s);
}
// Passes over the text up to and past the next ')'.
void skip_to_close(ScriptState& s);
// A text argument (string_arg of the next token).
TextRef text_arg(ScriptState& s);
std::string text_arg_copy(ScriptState& s, size_t max = std::string::npos);
// A decimal number, or a variable's value.
int32_t literal_or_local(ScriptState& s);
// The place a name designates as a member (a name with '.') or an element;
// false when a name without '.' is no array.
bool member_or_element(ScriptState& s, const char* name, TextRef& out);
// Text with the escapes of puts: \r \n \t; a backslash before any other
// character gives a NUL there.
std::string convert_escapes(std::string_view text);
// Compares words without regard to case.
bool word_is(const char* text, const char* word);

using Handler = int32_t (*)(ScriptState&);

// Strings (one handler for all nine, told which) and printf.
enum class StrOp { copy, cat, cmpi, cmp, len, upper, lower, ncopy, ncmpi };
int32_t string_builtin(ScriptState& s, StrOp op);
template <StrOp Op>
int32_t bi_string(ScriptState& s) {
    return string_builtin(s, Op);
}
int32_t bi_printf(ScriptState& s);
// Files.
int32_t bi_fopen(ScriptState& s);
int32_t bi_fclose(ScriptState& s);
int32_t bi_fcloseall(ScriptState& s);
int32_t bi_fputs(ScriptState& s);
int32_t bi_fgets(ScriptState& s);
int32_t bi_fputc(ScriptState& s);
int32_t bi_fgetc(ScriptState& s);
int32_t bi_fread(ScriptState& s);
int32_t bi_fwrite(ScriptState& s);
int32_t bi_rewind(ScriptState& s);
int32_t bi_fseek(ScriptState& s);
int32_t bi_ftell(ScriptState& s);
int32_t bi_feof(ScriptState& s);
int32_t bi_fflush(ScriptState& s);
int32_t bi_ferror(ScriptState& s);
// DOS services.
int32_t bi_exist(ScriptState& s);
int32_t bi_fileinfo(ScriptState& s);
int32_t bi_navdir(ScriptState& s);
int32_t bi_doscmd(ScriptState& s);
int32_t bi_unlink(ScriptState& s);

}  // namespace qv::script
