// A pseudo-terminal for a child program that talks to the caller (a door or a
// protocol driver while the line is a virtual modem's): the child gets the
// slave side as its terminal, and the node relays between the master side and
// the line while it watches carrier.  The slave side is raw: bytes pass as
// they are both ways, nothing is echoed or translated.  The SysOp's shell on
// a console's terminal gets one in the mode of an ordinary terminal instead
// (lines edited and echoed, Ctrl-C an interrupt).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file.h"
#include "platform/waitable.h"

namespace qv::plat {

class Pty : public Waitable {
public:
    Pty() : writable_(*this) {}
    ~Pty() override { close(); }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    enum class Mode { raw, terminal };
    // Opens a new pair with a window of `cols` x `rows`.
    IoErr open(int cols = 80, int rows = 25, Mode mode = Mode::raw);
    void close();
    bool is_open() const { return master_ >= 0; }
    // Path of the slave side: SpawnSpec::terminal for the child.
    const std::string& slave_path() const { return slave_path_; }
    int master_fd() const { return master_; }

    // What the child wrote, without waiting: the count, 0 when nothing, -1 when
    // the child side is closed (every program on it has ended).
    long read(uint8_t* buf, size_t n);
    // Gives the child up to `n` bytes without waiting: the count taken, 0 when
    // the terminal takes nothing now, -1 when it is gone.
    long write(const uint8_t* data, size_t n);
    void set_size(int cols, int rows);

    // Readable when the child wrote something (or its side closed).
    int wait_fd() const override { return master_; }
    // Ready when write() would take bytes.
    Waitable* writable() { return &writable_; }

private:
    struct Writable : Waitable {
        explicit Writable(Pty& p) : pty(p) {}
        int wait_fd() const override { return pty.master_; }
        bool wait_for_write() const override { return true; }
        Pty& pty;
    };
    int master_ = -1;
    std::string slave_path_;
    Writable writable_;
};

}  // namespace qv::plat
