// A door on a pseudo-terminal: it reads what the caller types and writes
// back, raw, with the terminal as its own.
#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "platform/pty.h"
#include "platform/spawn.h"

using namespace qv::plat;

namespace {

// Reads from the pty until `want` arrived or it is gone; bounded by `ms` of clock time.
std::string read_until(Pty& p, const std::string& want, int64_t ms) {
    std::string got;
    Stopwatch sw;
    Waitable* src[] = {&p};
    while (got.find(want) == std::string::npos && sw.ms() < ms) {
        qv::plat::clock().wait(src, ms - sw.ms());
        uint8_t buf[256];
        long r = p.read(buf, sizeof buf);
        if (r < 0) break;
        got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(r));
    }
    return got;
}

}  // namespace

TEST(Pty, DoorTalksThroughItsTerminal) {
    Pty p;
    ASSERT_EQ(p.open(80, 24), IoErr::ok);
    SpawnSpec s = shell_spec("/bin/sh",
                             "test -t 0 && stty size; printf 'name? '; read x; printf 'hi %s\\r\\n' \"$x\"; exit 3", "");
    s.terminal = p.slave_path();
    Child c = spawn(s);
    ASSERT_TRUE(c.started());
    // The window size reached it, and output is not translated (no CR added to LF).
    EXPECT_EQ(read_until(p, "name? ", 5000), "24 80\nname? ");
    const std::string typed = "Joe\n";
    EXPECT_EQ(p.write(reinterpret_cast<const uint8_t*>(typed.data()), typed.size()), 4);
    EXPECT_EQ(read_until(p, "hi Joe\r\n", 5000), "hi Joe\r\n");  // nothing echoed
    EXPECT_EQ(c.wait(), 3);
    uint8_t b;
    EXPECT_EQ(p.read(&b, 1), -1);  // the door has gone
}

TEST(Pty, HangingUpEndsTheDoorSession) {
    Pty p;
    ASSERT_EQ(p.open(), IoErr::ok);
    SpawnSpec s = shell_spec("/bin/sh", "sleep 30", "");
    s.terminal = p.slave_path();
    Child c = spawn(s);
    ASSERT_TRUE(c.started());
    c.end_group(1000);
    EXPECT_EQ(c.status(), kSignalStatusBase + SIGTERM);
}
