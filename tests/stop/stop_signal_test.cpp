// SIGTERM and SIGHUP as an event of the waits: the handler only notes the
// signal and makes the pipe readable; a wait wakes for it; once taken, the
// waits block again; SIGINT is not a stop; removing puts the old handlers back.
#include <gtest/gtest.h>

#include <signal.h>

#include <span>

#include "platform/clock.h"
#include "platform/stop_signal.h"

namespace qv::test {
namespace {

int64_t wait_ms(plat::Waitable* w, int64_t timeout_ms) {
    auto real = plat::make_real_clock(nullptr, nullptr);
    const int64_t start = real->now_ms();
    (void)real->wait(std::span<plat::Waitable* const>(&w, 1), timeout_ms);
    return real->now_ms() - start;
}

TEST(StopSignal, TermAndHupWakeTheWaitUntilTaken) {
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        plat::StopSignal stop;
        ASSERT_TRUE(stop.install());
        EXPECT_EQ(stop.signal(), 0);
        stop.take();  // nothing to take yet: the wait still wakes for a stop to come
        EXPECT_GE(wait_ms(&stop, 50), 45) << "woke with no signal";
        ASSERT_EQ(::raise(sig), 0);
        EXPECT_EQ(stop.signal(), sig);
        EXPECT_LT(wait_ms(&stop, 2000), 1000);
        EXPECT_LT(wait_ms(&stop, 2000), 1000) << "readable until taken";
        stop.take();
        EXPECT_EQ(stop.wait_fd(), -1);
        EXPECT_EQ(stop.signal(), sig) << "the request stays";
    }
}

TEST(StopSignal, InterruptIsNoStop) {
    plat::StopSignal stop;
    ASSERT_TRUE(stop.install());
    struct sigaction old {}, ignore {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGINT, &ignore, &old), 0);
    ASSERT_EQ(::raise(SIGINT), 0);
    EXPECT_EQ(stop.signal(), 0);
    EXPECT_GE(wait_ms(&stop, 50), 45);
    ::sigaction(SIGINT, &old, nullptr);
}

TEST(StopSignal, OneAtATimeAndTheOldHandlersComeBack) {
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &before), 0);
    {
        plat::StopSignal a, b;
        ASSERT_TRUE(a.install());
        EXPECT_FALSE(b.install());
        struct sigaction now {};
        ::sigaction(SIGTERM, nullptr, &now);
        EXPECT_NE(now.sa_handler, before.sa_handler);
    }
    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    plat::StopSignal again;
    EXPECT_TRUE(again.install()) << "free again once the first is gone";
    EXPECT_EQ(again.signal(), 0);
}

}  // namespace
}  // namespace qv::test
