// A stream of the DOS C library's kind for the file built-ins: the fopen
// modes (r, w, a, with + and b or t), text mode's CR LF and Ctrl-Z rules,
// and the end-of-file and error flags that feof, ferror and rewind see.
// Files are opened through platform/file.h in compatibility mode.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace qv::script {

enum SeekOrigin { seek_set = 0, seek_cur = 1, seek_end = 2 };

class DosStream {
public:
    // Opens `host_path` with a C library mode; false when the mode is not
    // one or the file cannot be opened.
    bool open(const std::string& host_path, std::string_view mode);
    int close();                               // 0, or -1 on failure

    int get_char();                            // 0-255, or -1 at end of file or on failure
    int put_char(int c);                       // the byte written, or -1
    size_t read(uint8_t* buf, size_t n);       // bytes read (text mode translated)
    size_t write(const uint8_t* buf, size_t n);  // bytes of `buf` written
    // fgets: at most max - 1 characters, up to and with the first line feed.
    // False when nothing could be read.
    bool get_line(std::string& line, int max);
    int put_text(std::string_view text);       // 0, or -1 on failure
    int seek(int64_t offset, SeekOrigin origin);  // 0, or -1
    int64_t tell() const { return pos_; }
    int flush() { return error_ ? -1 : 0; }
    void rewind();

    bool eof() const { return eof_; }
    bool error() const { return error_; }
    void clear_flags() { eof_ = error_ = false; }

private:
    int raw_get();
    int raw_peek();
    bool fill();
    bool raw_write(const uint8_t* buf, size_t n);

    plat::File file_;
    bool can_read_ = false, can_write_ = false, append_ = false, text_ = true;
    bool eof_ = false, error_ = false;
    int64_t pos_ = 0;                    // position in the file
    std::vector<uint8_t> rbuf_;          // read-ahead from rbuf_start_
    int64_t rbuf_start_ = 0;
};

}  // namespace qv::script
