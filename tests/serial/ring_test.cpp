// The ring buffer rules of the serial driver.
#include <gtest/gtest.h>

#include "node/comm/serial.h"

namespace qv {
namespace {

// Pins down the byte queue under the serial driver, using a ring of four slots so that filling and
// wrapping take few steps. Bytes go in at the tail and come out at the head, oldest first, and a
// full ring refuses more instead of overwriting. Each case checks count, head and tail together,
// since an empty ring must return to one fixed state.
struct SmallRing {
    uint8_t store[4] = {};
    Ring r{0, -1, -1, 4, store};
};

// The head is the slot of the oldest byte and the tail that of the newest, not the next free one,
// so a ring holding one byte has them equal.
void expect_state(const Ring& r, int count, int head, int tail) {
    EXPECT_EQ(r.count, count);
    EXPECT_EQ(r.head, head);
    EXPECT_EQ(r.tail, tail);
}

TEST(Ring, GetOnEmptyGivesMinusOne) {
    SmallRing s;
    EXPECT_EQ(ring_get(s.r), -1);
    expect_state(s.r, 0, -1, -1);
}

TEST(Ring, PutOnFullFails) {
    SmallRing s;
    for (uint8_t c : {'a', 'b', 'c', 'd'}) EXPECT_TRUE(ring_put(s.r, c));
    expect_state(s.r, 4, 0, 3);
    EXPECT_FALSE(ring_put(s.r, 'e'));
    // A refused put leaves the state untouched, and the gets below find the bytes intact.
    expect_state(s.r, 4, 0, 3);
    for (int c : {'a', 'b', 'c', 'd'}) EXPECT_EQ(ring_get(s.r), c);
    EXPECT_EQ(ring_get(s.r), -1);
}

TEST(Ring, WrapsFromLastSlotToFirst) {
    SmallRing s;
    for (uint8_t c : {'a', 'b', 'c'}) ASSERT_TRUE(ring_put(s.r, c));
    EXPECT_EQ(ring_get(s.r), 'a');
    EXPECT_EQ(ring_get(s.r), 'b');
    expect_state(s.r, 1, 2, 2);
    ASSERT_TRUE(ring_put(s.r, 'd'));  // slot 3, the last
    expect_state(s.r, 2, 2, 3);
    ASSERT_TRUE(ring_put(s.r, 'e'));  // wraps to slot 0
    expect_state(s.r, 3, 2, 0);
    ASSERT_TRUE(ring_put(s.r, 'f'));
    EXPECT_FALSE(ring_put(s.r, 'g'));
    // The byte f took slot 1, right behind the head at 2, which makes the ring full.
    expect_state(s.r, 4, 2, 1);
    std::string got;
    for (int c; (c = ring_get(s.r)) != -1;) got += static_cast<char>(c);
    EXPECT_EQ(got, "cdef");
    expect_state(s.r, 0, -1, -1);
}

TEST(Ring, EmptiedRingHasHeadAndTailMinusOneAndRestartsAtZero) {
    SmallRing s;
    ASSERT_TRUE(ring_put(s.r, 'a'));
    ASSERT_TRUE(ring_put(s.r, 'b'));
    EXPECT_EQ(ring_get(s.r), 'a');
    expect_state(s.r, 1, 1, 1);
    EXPECT_EQ(ring_get(s.r), 'b');
    expect_state(s.r, 0, -1, -1);
    ASSERT_TRUE(ring_put(s.r, 'c'));
    // Slot 0, not slot 2 after the last byte used: emptying forgets the old position.
    expect_state(s.r, 1, 0, 0);
}

TEST(Ring, PeekAndDropAcrossTheWrap) {
    SmallRing s;
    for (uint8_t c : {'a', 'b', 'c'}) ASSERT_TRUE(ring_put(s.r, c));
    ring_get(s.r);
    ring_get(s.r);
    for (uint8_t c : {'d', 'e', 'f'}) ASSERT_TRUE(ring_put(s.r, c));  // c d | e f
    uint8_t out[8] = {};
    ASSERT_EQ(ring_peek(s.r, out, 8), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), "cdef");
    // Peeking removes nothing, so the bytes are still there for a second look and for the drop.
    EXPECT_EQ(ring_peek(s.r, out, 3), 3);
    ring_drop(s.r, 3);
    // The bytes c, d, e, f lie in slots 2, 3, 0, 1; dropping three moves the head from 2 across
    // the wrap to 1.
    expect_state(s.r, 1, 1, 1);
    EXPECT_EQ(ring_get(s.r), 'f');
    ASSERT_TRUE(ring_put(s.r, 'g'));
    ring_drop(s.r, 10);  // more than held: empties it
    expect_state(s.r, 0, -1, -1);
}

TEST(Ring, ResetEmpties) {
    SmallRing s;
    ring_put(s.r, 'a');
    ring_put(s.r, 'b');
    ring_reset(s.r);
    expect_state(s.r, 0, -1, -1);
    EXPECT_EQ(ring_get(s.r), -1);
}

TEST(Ring, DriverRingsHaveTheirSizes) {
    SerialPort p;
    EXPECT_EQ(p.rx.size, 2000);
    EXPECT_EQ(p.tx.size, 4000);
    // Each ring must point into its own port's storage.
    EXPECT_EQ(p.rx.data, p.rx_store);
    EXPECT_EQ(p.tx.data, p.tx_store);
    expect_state(p.rx, 0, -1, -1);
    expect_state(p.tx, 0, -1, -1);
}

}  // namespace
}  // namespace qv
