// A growable byte queue for the modem's buffers: append at the back, consume
// from the front, receive straight into its free space.  No zero-filling and
// no per-byte work, so a megabyte moves through it at memory speed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace qv::cable {

class ByteQueue {
public:
    ByteQueue() = default;
    ByteQueue(ByteQueue&& o) noexcept { take(o); }
    ByteQueue& operator=(ByteQueue&& o) noexcept {
        if (this != &o) take(o);
        return *this;
    }
    ByteQueue(const ByteQueue&) = delete;
    ByteQueue& operator=(const ByteQueue&) = delete;

    size_t size() const { return tail_ - head_; }
    bool empty() const { return tail_ == head_; }
    const uint8_t* data() const { return buf_.get() + head_; }

    void append(const void* p, size_t n) {
        if (n == 0) return;
        std::memcpy(prepare(n), p, n);
        tail_ += n;
    }
    void push(uint8_t c) {
        *prepare(1) = c;
        ++tail_;
    }
    // Free space for at least `n` bytes at the back; commit() what was filled.
    uint8_t* prepare(size_t n) {
        if (cap_ - tail_ < n) make_room(n);
        return buf_.get() + tail_;
    }
    void commit(size_t n) { tail_ += n; }

    void consume(size_t n) {
        head_ += n < size() ? n : size();
        if (head_ == tail_) head_ = tail_ = 0;
    }
    void clear() { head_ = tail_ = 0; }

private:
    void take(ByteQueue& o) {
        buf_ = std::move(o.buf_);
        cap_ = o.cap_;
        head_ = o.head_;
        tail_ = o.tail_;
        o.cap_ = o.head_ = o.tail_ = 0;
    }
    void make_room(size_t n) {
        size_t used = size();
        if (head_ > 0 && cap_ - used >= n && used <= cap_ / 2) {
            std::memmove(buf_.get(), buf_.get() + head_, used);  // slide to the front
        } else {
            size_t cap = cap_ ? cap_ : 4096;
            while (cap - used < n) cap *= 2;
            std::unique_ptr<uint8_t[]> grown(new uint8_t[cap]);
            if (used) std::memcpy(grown.get(), buf_.get() + head_, used);
            buf_ = std::move(grown);
            cap_ = cap;
        }
        head_ = 0;
        tail_ = used;
    }

    std::unique_ptr<uint8_t[]> buf_;
    size_t cap_ = 0;
    size_t head_ = 0;
    size_t tail_ = 0;
};

}  // namespace qv::cable
