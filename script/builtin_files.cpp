// The file built-ins and the file table of 10 handles.  A script names a file
// by a handle name, the variable its fopen was assigned to.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "script/builtin_args.h"
#include "script/builtins.h"
#include "script/eval.h"

namespace qv::script {

namespace {

constexpr int kFerrorFlag = 16;  // what ferror returns when the error flag is set
constexpr int kFeofFlag = 32;    // what feof returns at the end of the file
constexpr size_t kSkipChunk = 4096;

// handle: the name of an open file (error 19 when no slot has it).
DosStream& handle_arg(ScriptState& s) {
    get_token(s);
    for (FileSlot& f : s.files)
        if (f.name[0] && f.stream && same_name(f.name, s.tok->text)) return *f.stream;
    script_error(s, err_bad_file);
}

// fopen's handle name: the variable its result is assigned to (the target
// of the statement's outermost assignment), or else the statement's first
// word, read as the token it is (fp=fopen(...) needs no blanks).
void handle_name(ScriptState& s, char (&name)[kNameSize]) {
    const int32_t pos = s.pos;
    CachedToken* const tok = s.tok;
    s.pos = s.assign_at >= 0 ? s.assign_at : s.stmt_at;
    get_token(s);
    set_name(name, s.tok->text);
    s.pos = pos;
    s.tok = tok;
}

// size and count of fread and fwrite: the bytes asked for.
int64_t item_bytes(int32_t size, int32_t count) {
    return size > 0 && count > 0 ? static_cast<int64_t>(size) * count : 0;
}

}  // namespace

int close_all_files(ScriptState& s) {
    int closed = 0;
    for (FileSlot& f : s.files) {
        if (f.stream) {
            f.stream->close();
            f.stream.reset();
            ++closed;
        }
        f.name[0] = '\0';
    }
    return closed;
}

// fopen: handlename = fopen '(' path ',' mode ')'
int32_t bi_fopen(ScriptState& s) {
    FileSlot* slot = nullptr;
    for (FileSlot& f : s.files)
        if (f.name[0] == '\0') {
            slot = &f;
            break;
        }
    if (!slot) script_error(s, err_too_many_files);
    if (slot->stream) script_error(s, err_file_in_use);
    handle_name(s, slot->name);

    open_paren(s);
    std::string path = text_arg_copy(s);
    comma(s);
    get_token(s);
    std::string mode = s.tok->text;
    if (mode.empty() || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a'))
        script_error(s, err_access_mode);
    close_paren(s);

    auto stream = std::make_unique<DosStream>();
    if (!stream->open(s.host.resolve(path), mode)) {
        slot->name[0] = '\0';
        return 0;
    }
    slot->stream = std::move(stream);
    return 1;
}

// fclose: '(' handle ')'   a name that is not open is no error
int32_t bi_fclose(ScriptState& s) {
    open_paren(s);
    get_token(s);
    int32_t result = -1;
    for (FileSlot& f : s.files) {
        if (f.name[0] && f.stream && same_name(f.name, s.tok->text)) {
            result = f.stream->close();
            f.stream.reset();
            f.name[0] = '\0';
            break;
        }
    }
    close_paren(s);
    return result;
}

int32_t bi_fcloseall(ScriptState& s) {
    open_paren(s);
    close_paren(s);
    return close_all_files(s);
}

// fputs: '(' text ',' handle ')'   the text as it is
int32_t bi_fputs(ScriptState& s) {
    open_paren(s);
    std::string text = text_arg_copy(s);
    comma(s);
    DosStream& f = handle_arg(s);
    close_paren(s);
    return f.put_text(text);
}

// fgets: '(' buffer ',' count ',' handle ')'   one line, cut at its CR or LF
int32_t bi_fgets(ScriptState& s) {
    open_paren(s);
    TextRef buf = text_arg(s);
    comma(s);
    int32_t count = number_arg(s);
    comma(s);
    DosStream& f = handle_arg(s);
    close_paren(s);
    std::string line;
    if (!f.get_line(line, std::min(count, buf.cap))) return 0;
    store_text(buf, line.substr(0, line.find_first_of("\r\n")));
    return 1;
}

// fputc: '(' exp ',' handle ')'
int32_t bi_fputc(ScriptState& s) {
    open_paren(s);
    int32_t value = 0;
    eval_exp(s, value);
    comma(s);
    DosStream& f = handle_arg(s);
    close_paren(s);
    return f.put_char(value);
}

int32_t bi_fgetc(ScriptState& s) {
    open_paren(s);
    DosStream& f = handle_arg(s);
    close_paren(s);
    return f.get_char();
}

// fread: '(' buffer ',' size ',' count ',' handle ')'   the items read.  What
// does not fit in the buffer is read from the file and dropped, so the file
// position and the count are those of the whole request.
int32_t bi_fread(ScriptState& s) {
    open_paren(s);
    TextRef buf = text_arg(s);
    comma(s);
    int32_t size = number_arg(s);
    comma(s);
    int32_t count = number_arg(s);
    comma(s);
    DosStream& f = handle_arg(s);
    close_paren(s);
    int64_t want = item_bytes(size, count);
    int64_t into = std::min<int64_t>(want, std::max(buf.cap, 0));
    int64_t got = static_cast<int64_t>(f.read(reinterpret_cast<uint8_t*>(buf.p), static_cast<size_t>(into)));
    if (got == into) {
        std::vector<uint8_t> drop(kSkipChunk);
        while (got < want) {
            size_t part = static_cast<size_t>(std::min<int64_t>(want - got, kSkipChunk));
            size_t n = f.read(drop.data(), part);
            got += static_cast<int64_t>(n);
            if (n < part) break;
        }
    }
    return size > 0 ? static_cast<int32_t>(got / size) : 0;
}

// fwrite: '(' buffer ',' size ',' count ',' handle ')'   the items written
int32_t bi_fwrite(ScriptState& s) {
    open_paren(s);
    TextRef buf = text_arg(s);
    comma(s);
    int32_t size = number_arg(s);
    comma(s);
    int32_t count = number_arg(s);
    comma(s);
    DosStream& f = handle_arg(s);
    close_paren(s);
    int64_t bytes = std::min<int64_t>(item_bytes(size, count), std::max(buf.readable, 0));
    size_t put = f.write(reinterpret_cast<const uint8_t*>(buf.p), static_cast<size_t>(bytes));
    return size > 0 ? static_cast<int32_t>(static_cast<int64_t>(put) / size) : 0;
}

int32_t bi_rewind(ScriptState& s) {
    open_paren(s);
    DosStream& f = handle_arg(s);
    close_paren(s);
    f.rewind();
    return 0;
}

// fseek: '(' handle ',' offset ',' SEEK_SET|SEEK_CUR|SEEK_END ')'
int32_t bi_fseek(ScriptState& s) {
    open_paren(s);
    DosStream& f = handle_arg(s);
    comma(s);
    int32_t offset = number_arg(s);
    comma(s);
    get_token(s);
    SeekOrigin origin;
    if (word_is(s.tok->text, "seek_set")) origin = seek_set;
    else if (word_is(s.tok->text, "seek_cur")) origin = seek_cur;
    else if (word_is(s.tok->text, "seek_end")) origin = seek_end;
    else script_error(s, err_seek_origin);
    close_paren(s);
    return f.seek(offset, origin);
}

int32_t bi_ftell(ScriptState& s) {
    open_paren(s);
    DosStream& f = handle_arg(s);
    close_paren(s);
    return static_cast<int32_t>(f.tell());
}

int32_t bi_feof(ScriptState& s) {
    open_paren(s);
    DosStream& f = handle_arg(s);
    close_paren(s);
    return f.eof() ? kFeofFlag : 0;
}

int32_t bi_fflush(ScriptState& s) {
    open_paren(s);
    DosStream& f = handle_arg(s);
    close_paren(s);
    return f.flush();
}

int32_t bi_ferror(ScriptState& s) {
    open_paren(s);
    DosStream& f = handle_arg(s);
    close_paren(s);
    int32_t flag = f.error() ? kFerrorFlag : 0;
    if (flag && s.dialect.ferror_clears) f.clear_flags();
    return flag;
}

}  // namespace qv::script
