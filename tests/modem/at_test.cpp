// The AT command reader, the command line executor and the result codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modem/at.h"

using namespace qv::modem;

namespace {

// Records what the command lines asked of the modem.
struct FakeHost : AtHost {
    // The calls in the order they were made, each as one string, so that a test can compare order
    // and arguments in one go through join.
    std::vector<std::string> calls;
    // at_execute passes on what the host returns: the A and O rows below expect -1 and the D rows
    // expect rc_no_carrier, where a plain command gives rc_ok.
    int answer_result = -1;
    void on_hook() override { calls.push_back("on_hook"); }
    void off_hook() override { calls.push_back("off_hook"); }
    int answer() override {
        calls.push_back("answer");
        return answer_result;
    }
    // The argument is everything after the D, including the T for tone dialing, so ATDT12 arrives
    // as T12.
    int dial(std::string_view n) override {
        calls.push_back("dial " + std::string(n));
        return rc_no_carrier;
    }
    int online() override {
        calls.push_back("online");
        return -1;
    }
};

// Feeds `in` to a reader; the command lines it completed.
std::vector<std::string> lines_of(AtReader& r, const AtSettings& s, const std::string& in, std::string* echo = nullptr) {
    // Completed lines are copied at once, because the reader goes on to collect the next one. An
    // overflowed line is recorded as a marker instead of its text. The echo of this call replaces
    // what *echo held before, which the echo test relies on for its second round.
    std::vector<std::string> out;
    std::string e;
    for (char c : in)
        if (r.take(static_cast<uint8_t>(c), s, e)) out.push_back(r.overflow() ? "<overflow>" : std::string(r.line()));
    if (echo) *echo = e;
    return out;
}

std::string join(const std::vector<std::string>& v) {
    std::string s;
    // The bar is added only once there is text before it. An empty first entry therefore leaves no
    // mark, and a list with one empty line joins to the same "" as an empty list.
    for (const auto& x : v) s += (s.empty() ? "" : "|") + x;
    return s;
}

}  // namespace

TEST(AtReader, CollectsCommandLines) {
    struct Case { const char* in; const char* lines; };
    // The reader takes off the AT and the blanks but keeps the case of the letters. Both backspace
    // and DEL remove the last character, even one such as the = after S0. The literals are split
    // after \x08 and \x7f because a hex escape would otherwise swallow the digit that follows.
    const Case cases[] = {
        {"AT\r", ""},
        {"ATZ\r", "Z"},
        {"at e0 v0\r", "e0v0"},                    // lower case, spaces do not count
        {"noise ATH0\r", "H0"},                    // anything before AT is ignored
        {"AAT&C1\r", "&C1"},
        {"ATS0=\x08" "1\r", "S01"},                // backspace edits
        {"ATQ0\r\nATV1\r", "Q0|V1"},               // the LF of a CR LF does not count
        {"ATE1\rA/", "E1|E1"},                     // A/ repeats at once
        {"A T\r", ""},                             // "A" "T" must be together
        {"\r\r\r", ""},
        {"ATDT555\x7f" "6\r", "DT556"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        AtReader r;
        AtSettings s;
        EXPECT_EQ(join(lines_of(r, s, c.in)), c.lines);
    }
}

TEST(AtReader, LongLineIsAnOverflowAtFortyOne) {
    AtSettings s;
    // The length leaves out the AT prefix. 40 is the last that fits and 41 the first that does
    // not, while 200 shows that a line far too long is still reported just once, at its CR.
    for (size_t len : {size_t(39), size_t(40), size_t(41), size_t(200)}) {
        SCOPED_TRACE(len);
        AtReader r;
        auto got = lines_of(r, s, "AT" + std::string(len, 'M') + "\r");
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], len <= kMaxCommandLine ? std::string(len, 'M') : "<overflow>");
    }
}

TEST(AtReader, EchoesOnlyWithEchoOn) {
    AtSettings s;
    AtReader r;
    std::string echo;
    // The x before AT is no part of a command but is echoed all the same: echo follows the
    // characters received, not the lines recognized.
    lines_of(r, s, "xATZ\r", &echo);
    EXPECT_EQ(echo, "xATZ\r");
    s.echo = false;
    lines_of(r, s, "ATZ\r", &echo);
    EXPECT_EQ(echo, "");
}

TEST(AtExecute, EachCommand) {
    struct Case {
        const char* line;
        int code;
        const char* calls;
        const char* text;
    };
    // A missing number counts as 0, so H acts as H0. Values out of range, such as E2, S0=256 or
    // S40, and unknown letters give rc_error with no host call. The A, D and O rows show that the
    // host's answer takes the place of rc_ok. Text such as the S7 value is returned apart from the
    // result code.
    const Case cases[] = {
        {"", rc_ok, "", ""},
        {"Z", rc_ok, "on_hook", ""},
        {"ZE0", rc_ok, "on_hook", ""},            // the rest after Z is not read
        {"E0", rc_ok, "", ""},
        {"E2", rc_error, "", ""},
        {"V0Q0", rc_ok, "", ""},
        {"Q2", rc_error, "", ""},
        {"H", rc_ok, "on_hook", ""},
        {"H0", rc_ok, "on_hook", ""},
        {"H1", rc_ok, "off_hook", ""},
        {"H2", rc_error, "", ""},
        {"A", -1, "answer", ""},
        {"DT5551234", rc_no_carrier, "dial T5551234", ""},
        {"E0DT12", rc_no_carrier, "dial T12", ""},
        {"O", -1, "online", ""},
        {"O0", -1, "online", ""},
        {"S0=1", rc_ok, "", ""},
        {"S7?", rc_ok, "", "\r\n050\r\n"},
        {"S0=256", rc_error, "", ""},
        {"S40=1", rc_error, "", ""},
        {"S=1", rc_error, "", ""},
        {"S0", rc_error, "", ""},
        {"X4X0", rc_ok, "", ""},
        {"X5", rc_error, "", ""},
        {"&C1&D2&K3&W", rc_ok, "", ""},
        {"&D4", rc_error, "", ""},
        {"&", rc_error, "", ""},
        {"M1L0B0N1T", rc_ok, "", ""},
        {"\\N3%C0", rc_ok, "", ""},
        {"I", rc_ok, "", "\r\nQuorvane virtual modem\r\n"},
        {"I4", rc_ok, "", "\r\nQuorvane virtual modem\r\n"},
        {"!", rc_error, "", ""},
        {"G", rc_error, "", ""},
        {"E0V0S0=0H0", rc_ok, "on_hook", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        AtSettings s;
        FakeHost h;
        std::string text;
        EXPECT_EQ(at_execute(s, c.line, h, text), c.code);
        EXPECT_EQ(join(h.calls), c.calls);
        EXPECT_EQ(text, c.text);
    }
}

TEST(AtExecute, CommandsChangeTheSettings) {
    AtSettings s;
    FakeHost h;
    std::string text;
    // One line carries all these commands and they take effect from left to right. S12 counts in
    // steps of 20 ms and S25 in steps of 10 ms, which is why 10 and 20 both come out as 200 ms
    // below.
    ASSERT_EQ(at_execute(s, "E0V0Q1X3&D0S0=2S12=10S25=20", h, text), rc_ok);
    EXPECT_FALSE(s.echo);
    EXPECT_FALSE(s.verbal);
    EXPECT_TRUE(s.quiet);
    EXPECT_EQ(s.x_level, 3);
    EXPECT_EQ(s.dtr_mode, 0);
    EXPECT_EQ(s.s[s_auto_answer], 2);
    EXPECT_EQ(s.guard_ms(), 200);
    EXPECT_EQ(s.dtr_delay_ms(), 200);
    // S-register values print in the current format.
    ASSERT_EQ(at_execute(s, "Q0S0?", h, text), rc_ok);
    EXPECT_EQ(text, "002\r\n");
    // Z and &F bring back the factory settings.
    ASSERT_EQ(at_execute(s, "Z", h, text), rc_ok);
    EXPECT_TRUE(s.echo);
    EXPECT_TRUE(s.verbal);
    EXPECT_EQ(s.s[s_escape], '+');
    EXPECT_EQ(s.s[s_guard], 50);
    EXPECT_EQ(s.s[s_auto_answer], 0);
    EXPECT_EQ(s.dtr_mode, 2);
    // Z has just turned verbal on again, so it is switched off by hand; without that, the check
    // after &F would pass even if &F did nothing.
    s.verbal = false;
    ASSERT_EQ(at_execute(s, "&F", h, text), rc_ok);
    EXPECT_TRUE(s.verbal);
}

TEST(AtResult, NumericVerbalAndQuiet) {
    AtSettings s;
    struct Case { int code; const char* verbal; const char* numeric; };
    // Verbal results have CR LF on both sides, numeric ones only a CR at the end.
    const Case cases[] = {
        {rc_ok, "\r\nOK\r\n", "0\r"},
        {rc_connect, "\r\nCONNECT\r\n", "1\r"},
        {rc_ring, "\r\nRING\r\n", "2\r"},
        {rc_no_carrier, "\r\nNO CARRIER\r\n", "3\r"},
        {rc_error, "\r\nERROR\r\n", "4\r"},
        {rc_no_dialtone, "\r\nNO DIALTONE\r\n", "6\r"},
        {rc_busy, "\r\nBUSY\r\n", "7\r"},
        {rc_no_answer, "\r\nNO ANSWER\r\n", "8\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        s.verbal = true;
        EXPECT_EQ(at_result(s, c.code), c.verbal);
        s.verbal = false;
        EXPECT_EQ(at_result(s, c.code), c.numeric);
    }
    s.verbal = true;
    // The third argument supplies the wording for a code such as 12 that depends on the speed. It
    // matters only in verbal form; numeric form sends the number and ignores it.
    EXPECT_EQ(at_result(s, 12, "CONNECT 9600"), "\r\nCONNECT 9600\r\n");
    s.verbal = false;
    EXPECT_EQ(at_result(s, 12, "CONNECT 9600"), "12\r");
    s.quiet = true;
    EXPECT_EQ(at_result(s, rc_ok), "");
    s.quiet = false;
    // The end character comes from the S register, not from a fixed CR, so 0 is now followed by #.
    // Quiet had to be switched off first, as it suppresses the whole result.
    s.s[s_cr] = '#';
    EXPECT_EQ(at_result(s, rc_ok), "0#");
}

TEST(AtResult, ResultSetFollowsX) {
    AtSettings s;
    struct Case { int x; int code; int shown; };
    // Each X level lets more codes through, and the others fall back to a basic one. Code 12
    // becomes a plain CONNECT at X0 and stays 12 from X1; no dialtone shows from X2 and busy from
    // X3, and below that both read as no carrier. OK and RING pass even at X0.
    const Case cases[] = {
        {0, 12, rc_connect}, {0, rc_busy, rc_no_carrier}, {0, rc_ok, rc_ok}, {0, rc_ring, rc_ring},
        {1, 12, 12},         {1, rc_busy, rc_no_carrier}, {1, rc_no_dialtone, rc_no_carrier},
        {2, rc_no_dialtone, rc_no_dialtone}, {2, rc_busy, rc_no_carrier},
        {3, rc_busy, rc_busy}, {4, rc_busy, rc_busy}, {4, 12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.code));
        s.x_level = static_cast<uint8_t>(c.x);
        EXPECT_EQ(shown_code(s, c.code), c.shown);
    }
}
