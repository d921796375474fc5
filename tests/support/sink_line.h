// SinkLine: the line of the fuzz targets and benchmarks.  It takes every byte
// the node writes at once and counts them, and gives the caller's keys: all
// that are typed at once, or (type_after) one key per read once the node has
// sent a given number of bytes, as a caller answers what he has read.  Its
// carrier stays up, or with Carrier::until_read drops once every typed key has
// been read, so that a fuzzed call ends when its input does.
#pragma once
#include <cstdint>
#include <string>

#include "platform/line_device.h"

namespace qv::test {

class SinkLine : public plat::LineDevice {
public:
    enum class Carrier { always, until_read };
    explicit SinkLine(std::string typed = {}, Carrier carrier = Carrier::always)
        : typed_(std::move(typed)), carrier_(carrier) {}

    // The caller types `keys`, one per read, once `after` more bytes were sent.
    void type_after(std::string keys, int64_t after);

    int64_t writes = 0;  // write calls
    int64_t bytes = 0;   // bytes written

    long write(const uint8_t* data, size_t n) override;
    long read(uint8_t* data, size_t n) override;
    plat::ModemStatus status() override;
    void set_dtr(bool) override {}
    void set_rts(bool) override {}
    void set_speed(long) override {}
    bool drain(int64_t) override { return true; }
    Waitable* writable() override { return &writable_; }
    bool ready_now() override;

private:
    struct Always : plat::Waitable {
        bool wait_for_write() const override { return true; }
        bool ready_now() override { return true; }
    };
    bool keys_due() const { return pos_ < typed_.size() && bytes >= answer_after_; }

    std::string typed_;
    size_t pos_ = 0;
    Carrier carrier_;
    int64_t answer_after_ = 0;  // keys are given once this many bytes were sent
    bool one_per_read_ = false;
    Always writable_;
};

}  // namespace qv::test
