// DOS-style streams over platform files.
#include "script/stream.h"

namespace qv::script {

namespace {

// Gives scripts byte and line input and output with DOS text rules on top of a platform file.
// Reads pass from get_char through raw_get and raw_peek to a read-ahead buffer that fill loads at
// pos_, while writes go through raw_write straight to the file and drop that buffer. pos_ is the
// one position both directions share, and the platform file is moved to match it only when fill or
// raw_write runs. A failed read or write sets error_, which stays set until clear_flags, rewind or
// a successful open.
constexpr size_t kReadAhead = 512;
constexpr int kCtrlZ = 26;  // end of a text file

}  // namespace

// Mode letters as the C library takes them: r, w or a first, then any of
// "+", "b" and "t"; without "b" the stream is a text stream (DOS's default).
bool DosStream::open(const std::string& host_path, std::string_view mode) {
    if (mode.empty() || host_path.empty()) return false;
    // The search starts after the first letter, so the order of the rest is free: "r+b" and "rb+"
    // both give a binary stream for reading and writing.
    bool plus = mode.find('+', 1) != std::string_view::npos;
    text_ = mode.find('b', 1) == std::string_view::npos;
    plat::Create create;
    switch (mode[0]) {
    case 'r': create = plat::Create::no; can_read_ = true; can_write_ = plus; break;
    case 'w': create = plat::Create::truncate; can_write_ = true; can_read_ = plus; break;
    case 'a': create = plat::Create::if_missing; can_write_ = true; can_read_ = plus;
              append_ = true; break;
    default: return false;
    }
    plat::Access access = can_read_ && can_write_ ? plat::Access::read_write
                          : can_write_            ? plat::Access::write
                                                  : plat::Access::read;
    if (plat::open_file(file_, host_path, access, plat::Share::compat, create) != plat::IoErr::ok)
        return false;
    pos_ = 0;
    eof_ = error_ = false;
    rbuf_.clear();
    return true;
}

int DosStream::close() {
    bool ok = file_.is_open() && !error_;
    file_.close();
    return ok ? 0 : -1;
}

bool DosStream::fill() {
    rbuf_.resize(kReadAhead);
    if (file_.seek(pos_) != plat::IoErr::ok) {
        rbuf_.clear();
        error_ = true;
        return false;
    }
    long got = file_.read(rbuf_.data(), kReadAhead);
    if (got < 0) {
        rbuf_.clear();
        error_ = true;
        return false;
    }
    rbuf_.resize(static_cast<size_t>(got));
    rbuf_start_ = pos_;
    return got > 0;
}

int DosStream::raw_peek() {
    // The buffer serves positions from rbuf_start_ up to, but not including, rbuf_start_ plus its
    // size. With start 0 and 512 bytes, position 511 comes from memory and 512 causes a fill.
    if (pos_ < rbuf_start_ || pos_ >= rbuf_start_ + static_cast<int64_t>(rbuf_.size())) {
        if (!fill()) return -1;
    }
    return rbuf_[static_cast<size_t>(pos_ - rbuf_start_)];
}

int DosStream::raw_get() {
    int c = raw_peek();
    if (c >= 0) ++pos_;
    return c;
}

// Text mode reads CR LF as a line feed and stops at Ctrl-Z.
int DosStream::get_char() {
    if (!can_read_ || !file_.is_open()) {
        error_ = true;
        return -1;
    }
    int c = raw_get();
    if (c < 0) {
        eof_ = true;
        return -1;
    }
    if (!text_) return c;
    if (c == kCtrlZ) {
        // Stepping back leaves pos_ on the Ctrl-Z, so the next read meets it again instead of
        // running into the bytes behind it.
        --pos_;
        eof_ = true;
        return -1;
    }
    // A CR without a LF behind it is passed on unchanged. For a CR LF pair pos_ advances by two
    // although the caller gets one character.
    if (c == '\r' && raw_peek() == '\n') c = raw_get();
    return c;
}

size_t DosStream::read(uint8_t* buf, size_t n) {
    size_t got = 0;
    while (got < n) {
        int c = get_char();
        if (c < 0) break;
        buf[got++] = static_cast<uint8_t>(c);
    }
    return got;
}

bool DosStream::get_line(std::string& line, int max) {
    line.clear();
    if (max < 1) return false;
    while (static_cast<int>(line.size()) < max - 1) {
        int c = get_char();
        if (c < 0) break;
        line += static_cast<char>(c);
        if (c == '\n') break;
    }
    return !line.empty();
}

bool DosStream::raw_write(const uint8_t* buf, size_t n) {
    if (!can_write_ || !file_.is_open()) {
        error_ = true;
        return false;
    }
    // The write may change bytes that are held here, so the next read has to fetch them again.
    rbuf_.clear();
    if (append_) {
        int64_t end = file_.seek_end();
        if (end < 0) {
            error_ = true;
            return false;
        }
        pos_ = end;
    } else if (file_.seek(pos_) != plat::IoErr::ok) {
        error_ = true;
        return false;
    }
    if (file_.write(buf, n) != plat::IoErr::ok) {
        error_ = true;
        pos_ = file_.tell() >= 0 ? file_.tell() : pos_;
        return false;
    }
    pos_ += static_cast<int64_t>(n);
    return true;
}

// Text mode writes a line feed as CR LF.
size_t DosStream::write(const uint8_t* buf, size_t n) {
    // The result counts bytes of buf, not of the expanded text: a, LF, b puts four bytes in the
    // file and returns 3.
    if (!text_) return raw_write(buf, n) ? n : 0;
    std::string out;
    out.reserve(n + n / 8);
    for (size_t i = 0; i < n; ++i) {
        if (buf[i] == '\n') out += '\r';
        out += static_cast<char>(buf[i]);
    }
    return raw_write(reinterpret_cast<const uint8_t*>(out.data()), out.size()) ? n : 0;
}

int DosStream::put_char(int c) {
    uint8_t b = static_cast<uint8_t>(c);
    return write(&b, 1) == 1 ? b : -1;
}

int DosStream::put_text(std::string_view text) {
    if (text.empty()) return can_write_ ? 0 : -1;
    return write(reinterpret_cast<const uint8_t*>(text.data()), text.size()) == text.size() ? 0
                                                                                          : -1;
}

int DosStream::seek(int64_t offset, SeekOrigin origin) {
    int64_t base = 0;
    if (origin == seek_cur) {
        base = pos_;
    } else if (origin == seek_end) {
        base = file_.size();
        if (base < 0) return -1;
    }
    if (base + offset < 0) return -1;
    // Only pos_ moves here. A position past the end is accepted, and error_ is left as it was,
    // unlike in rewind.
    pos_ = base + offset;
    eof_ = false;
    return 0;
}

void DosStream::rewind() {
    pos_ = 0;
    clear_flags();
}

}  // namespace qv::script
