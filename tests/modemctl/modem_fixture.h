// A node between calls with a Hayes modem on its port: the fixture of the
// modem control tests.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "tests/modemctl/hayes_line.h"
#include "node/comm/comm.h"
#include "tests/support/support.h"

namespace qv::test {

inline constexpr int64_t kSec = 1000;

class ModemTest : public ::testing::Test {
protected:
    ModemTest() { attach(t, modem); }

    int64_t now() { return t.clock.now_ms(); }
    int64_t since_start() { return t.clock.now_ms() - kTestStartMs; }
    // Local screen rows 1-24 as one text, rows separated by "|".
    std::string screen_text() {
        std::string s;
        for (int row = 1; row <= 24; ++row) {
            if (row > 1) s += "|";
            s += t.screen_row(row);
        }
        return s;
    }
    bool screen_has(const std::string& text) { return screen_text().find(text) != std::string::npos; }

    TestTerminal t;
    HayesLine modem;
};

}  // namespace qv::test
