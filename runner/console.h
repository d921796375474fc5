// oslrun's console: the PC's own screen and keyboard in place of the caller's
// terminal.  Output is collected and written in blocks; a form feed clears
// the screen; colors are ANSI sequences; the status line is row 25.
#pragma once
#include <string>
#include <string_view>

#include "platform/tty.h"

namespace qv::runner {

// Bytes to the console and keys from it.
class ConsoleIo {
public:
    virtual ~ConsoleIo() = default;
    virtual void write(std::string_view bytes) = 0;
    // One key, waiting for it; -1 when the keyboard gives no more (end of input).
    virtual int read_key() = 0;
};

// The process's own terminal: keys without echo when stdin is a terminal
// (raw only while a key is read, so Ctrl-C still ends a script that loops),
// plain standard input otherwise.
class TerminalIo : public ConsoleIo {
public:
    TerminalIo();
    ~TerminalIo() override;
    void write(std::string_view bytes) override;
    int read_key() override;

private:
    plat::Tty tty_;
};

class Console {
public:
    explicit Console(ConsoleIo& io) : io_(io) {}
    ~Console() { flush(); }
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void out_char(int c);
    void out_str(std::string_view s);
    void set_color(int color);
    void out_color_str(int color, std::string_view s);
    // One key without echo; -1 at the end of input.
    int get_key();
    // A line of at most `max` characters into `buf` (max + 1 bytes), echoed;
    // backspace takes one back.  Returns false when input ran out.
    bool get_line(char* buf, int max);
    // The message on row 25; the cursor goes back where it was.
    void status_line(std::string_view message);
    void flush();

private:
    ConsoleIo& io_;
    std::string out_;
};

}  // namespace qv::runner
