// The call-back verifier on a scripted modem: the code files and the dial
// string they give, the dialling with its pauses, the returned call and its
// password tries, a number that does not answer, a caller who rings while the
// node waits to call back, and the files that are missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "node/comm/console.h"
#include "node/users/callback.h"
#include "tests/chat/timed_line.h"
#include "tests/modemctl/hayes_line.h"
#include "node/users/session.h"
#include "tests/support/support.h"

namespace qv::test {
namespace {

// These are pieces of the expected caller output, joined in the order a run sends them. A try is
// kAsk, one star per typed character and a line break, then kWrong or kDone.
const std::string kReturned = "\f\r\nQuorvane Test BBS call-back verification.\r\n";
const std::string kAsk = "\r\nEnter your Password: ";
const std::string kWrong = "\r\nIncorrect, try again.";
const std::string kDone = "\r\nVerification completed.\r\n\n ";

// ---- the numbers ------------------------------------------------------------------

TEST(CallbackCodes, ALineGivesItsCodeAndItsMark) {
    struct Case {
        const char* line;
        bool listed;
        const char* code;
        bool one;
    };
    // A leading 1 counts as the mark only when three more digits follow: "1555" gives code 555
    // with the mark, while "155x" gives code 155 without it. What comes after the code is not
    // checked, so "55555" is 555, but fewer than three digits or a leading space lists nothing.
    const Case cases[] = {
        {"555", true, "555", false},     {"1555", true, "555", true},   {"555\r", true, "555", false},
        {"1555\r", true, "555", true},   {"123", true, "123", false},   {"1123", true, "123", true},
        {"12", false, "", false},        {"", false, "", false},        {"5a5", false, "", false},
        {" 555", false, "", false},      {"55555", true, "555", false}, {"155x", true, "155", false},
        {"1555 only five count", true, "555", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(visible(c.line));
        const auto got = code_of_line(c.line);
        // ASSERT ends the test on a mismatch, so the result is read below only when it holds a
        // value; a line expected to list nothing goes on to the next case.
        ASSERT_EQ(got.has_value(), c.listed);
        if (!got) continue;
        EXPECT_EQ(got->first, c.code);
        EXPECT_EQ(got->second, c.one);
    }
}

TEST(CallbackCodes, TheFileIsSearchedLineByLineInAnyPieces) {
    struct Case {
        const char* text;
        const char* code;
        bool listed, one;
    };
    // The first line with the code decides, so "555" ahead of "1555" gives no mark. "1234567"
    // reads as the mark and 234. The literal after \x1a is split in two because the hex escape
    // would otherwise take the digits 555 into itself.
    const Case cases[] = {
        {"201\r\n1555\r\n312\r\n", "555", true, true},
        {"201\r\n1555\r\n312\r\n", "312", true, false},
        {"201\r\n1555\r\n312", "312", true, false},          // no line break at the end
        {"201\r\n\x1a" "555\r\n", "555", false, false},      // after the end-of-file mark
        {"555\r\n1555\r\n", "555", true, false},             // the first line decides
        {"1234567\r\n", "234", true, true},
        {"\r\n\r\n", "555", false, false},
        {"", "555", false, false},
        {"201\n555\n", "555", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(visible(c.text) + " " + c.code);
        CodeSearch whole(c.code);
        whole.feed(c.text);
        // The last line may have no line break, as in the case ending in "312", so the result is
        // asked for only after finish().
        const CodeMatch w = whole.finish();
        EXPECT_EQ(w.listed, c.listed);
        EXPECT_EQ(w.dial_one, c.one);
        // The same text one byte at a time must give the same answer, which holds only if the
        // search keeps an unfinished line, and the CR or the end-of-file mark it has met, from one
        // feed to the next.
        CodeSearch bytes(c.code);
        for (const char* p = c.text; *p; ++p) bytes.feed(std::string_view(p, 1));
        const CodeMatch b = bytes.finish();
        EXPECT_EQ(b.listed, c.listed);
        EXPECT_EQ(b.dial_one, c.one);
    }
}

TEST(CallbackCodes, OnlyANumberOfDigitsInThreePartsCanBeCalled) {
    struct Case {
        const char* phone;
        bool ok;
    };
    // Area and exchange need exactly three digits, while the last part may be shorter, as "45"
    // shows, but not empty. The characters | and ~ must be refused because they have a meaning in
    // the dial string, which itself ends in "~~|".
    const Case cases[] = {
        {"555-123-4567", true}, {"555-123-45", true},    {"555 123 4567", false}, {"5551234567", false},
        {"55-123-4567", false}, {"555-12-4567", false},  {"555-123-", false},     {"555-123-45|67", false},
        {"555-123-4~67", false}, {"555-123-4567;", false}, {"a55-123-4567", false}, {"555-123-4567-1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phone);
        const auto p = split_phone(c.phone);
        EXPECT_EQ(p.has_value(), c.ok);
    }
    const auto p = split_phone("555-123-4567");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->area, "555");
    EXPECT_EQ(p->exchange, "123");
    EXPECT_EQ(p->number, "4567");
}

// The area code's mark outranks the exchange's: with it the string is 1, area, exchange and
// number, whatever the second mark says. With the exchange's mark alone it is 1, exchange and
// number, without the area; with neither, exchange and number.
TEST(CallbackCodes, TheDialStringByTheMarks) {
    const PhoneParts p{"555", "123", "4567"};
    EXPECT_EQ(dial_string("ATDT", p, true, false), "ATDT15551234567~~|");
    EXPECT_EQ(dial_string("ATDT", p, true, true), "ATDT15551234567~~|");
    EXPECT_EQ(dial_string("ATDT", p, false, true), "ATDT11234567~~|");
    EXPECT_EQ(dial_string("ATDT", p, false, false), "ATDT1234567~~|");
    EXPECT_EQ(dial_string("", p, false, false), "1234567~~|");
}

// ---- the verification -------------------------------------------------------------

// A scripted modem that, like a real one, takes what it is sent while
// carrier is up as data for the other end, and only commands without it.
class Modem : public TimedLine<HayesLine> {
public:
    long write(const uint8_t* data, size_t n) override {
        // Carrier is looked at on each write, so the same call carries a dial command while the
        // line is down and the greeting once the other end has answered.
        const long took = carrier() ? FakeLine::write(data, n) : HayesLine::write(data, n);
        // Only the bytes taken are recorded, so a write that fails or takes nothing leaves no
        // entry for written_at to find.
        if (took > 0) sent_.emplace_back(plat::clock().now_ms(), std::string(reinterpret_cast<const char*>(data),
                                                                          static_cast<size_t>(took)));
        return took;
    }
    // Every write of the node with its clock time, data and commands alike.
    const std::vector<std::pair<int64_t, std::string>>& sent() const { return sent_; }

private:
    std::vector<std::pair<int64_t, std::string>> sent_;
};

class Callback : public ::testing::Test {
protected:
    Callback() {
        setenv("TZ", "UTC", 1);
        tzset();
        // The start time is read after the node is on its port; the moments given to caller_at and
        // modem.at in the tests count from it.
        put_on_port(t, modem, true);
        start = t.clock.now_ms();
        set_slot(n.call.user.phone, "555-123-4567");
        set_slot(n.call.user.password, "secret");
        t.dir.write("BBS/AREACODE.DAT", "201\r\n1555\r\n");
        t.dir.write("BBS/EXCHANGE.DAT", "123\r\n");
        t.dir.write("BBS/SCREENS/CALLBACK.ASC", "We call you back.");
        t.dir.write("BBS/SCREENS/NOCALL.ASC", "We cannot call you.");
    }
    // The number answers `after_ms` after the dial command's CR.
    void answers(const std::string& dial, int64_t after_ms = 5000) {
        // The third value raises carrier along with the reply; the test of a number that does not
        // answer leaves it out.
        modem.answer(dial, {{"12\r", after_ms, true}});
    }
    void caller_at(int64_t ms, std::string_view text) { modem.feed_at(start + ms, text); }
    int run() {
        // A value that is neither success (1) nor failure (0), so a verifier that ends the node
        // instead of returning cannot pass for either result.
        int r = -1;
        EXPECT_EQ(t.exit_level([&] { r = callback_verify(n); }), -1);
        return r;
    }
    // Taking the output also empties it, so a test that checks it more than once keeps the text in
    // a variable.
    std::string received() {
        t.flush();
        return modem.take_output();
    }
    std::string node_log() { return t.dir.read("BBS/NODE.LOG"); }
    // The clock time of the node's first write that contains `what`; -1 when none.
    int64_t written_at(std::string_view what) {
        // Each write is searched by itself: text that the node sends in two writes is not found,
        // even though it stands together in the output.
        for (const auto& [at, bytes] : modem.sent())
            if (bytes.find(what) != std::string::npos) return at;
        return -1;
    }
    bool on_screen(std::string_view text) {
        // Row 25 is left out because it is the status line, not the session's text.
        for (int row = 1; row <= 24; ++row)
            if (t.screen_row(row).find(text) != std::string::npos) return true;
        return false;
    }

    // Declared before the session so that it is destroyed after it, since the node holds the line
    // until its own end.
    Modem modem;
    TestSession t;
    Session& n = t.n;
    int64_t start = 0;
};

TEST_F(Callback, TheNumberIsCalledBackAndThePasswordProvesIt) {
    answers("ATDT15551234567");
    // The stored password is "secret"; the answer in capitals shows that case does not matter. By
    // 30 s the call is up: the dial goes out at about 15 s, its CR a second later, and the answer
    // takes 5 s more.
    caller_at(30000, "SECRET\r");
    bool waiting = false;
    modem.at(start + 8000, [&] {
        waiting = on_screen("Waiting 15 seconds before initiating call back.");
        EXPECT_FALSE(modem.carrier());
    });
    EXPECT_EQ(run(), 1);
    // The checks at 8 s run only if the node's wait reaches that moment, and this flag shows that
    // they did.
    EXPECT_TRUE(waiting);
    EXPECT_EQ(visible(received()), visible("\fWe call you back.ATDT15551234567\r" + kReturned + kAsk + "******\r\n" +
                                           kDone));
    // The line was dropped before the dial, and the dial's CR came a second
    // after the number.
    EXPECT_EQ(modem.dtr_drops(), 1);
    const int64_t digits = written_at("ATDT15551234567");
    const int64_t cr = written_at("\r");  // the first CR of all
    ASSERT_GE(digits, 0);
    EXPECT_GE(digits - start, 15000);  // CALLBACK shown 5 s, the line kept free 10 s
    EXPECT_EQ(cr - digits, 1000);
    EXPECT_NE(node_log().find(" Call back verification successful.\r\n"), std::string::npos) << node_log();
    // The password must not reach the log in the form in which it is stored.
    EXPECT_EQ(node_log().find("secret"), std::string::npos);
}

TEST(CallbackFiles, TheDialStringFollowsTheMarksOfTheCodeFiles) {
    struct Case {
        const char* areas;
        const char* exchanges;
        const char* dial;
    };
    // The four cases are the combinations of the two marks. The last has both and dials the same
    // number as the first, since the area code's mark decides.
    const Case cases[] = {
        {"1555\r\n", "123\r\n", "ATDT15551234567"},
        {"555\r\n", "1123\r\n", "ATDT11234567"},
        {"555\r\n", "123\r\n", "ATDT1234567"},
        {"1555\r\n", "1123\r\n", "ATDT15551234567"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dial);
        Modem line;
        TestSession tn;
        put_on_port(tn, line, true);
        set_slot(tn.n.call.user.phone, "555-123-4567");
        set_slot(tn.n.call.user.password, "pw");
        tn.dir.write("BBS/AREACODE.DAT", c.areas);
        tn.dir.write("BBS/EXCHANGE.DAT", c.exchanges);
        // The modem answers only the expected dial string, so a wrong one brings no call back, and
        // the verification fails as well as the command check.
        line.answer(c.dial, {{"12\r", 3000, true}});
        line.feed_at(tn.clock.now_ms() + 30000, "pw\r");
        EXPECT_EQ(callback_verify(tn.n), 1);
        // Stops the test here when nothing was dialled, as back() on an empty list is undefined.
        ASSERT_FALSE(line.commands().empty());
        EXPECT_EQ(line.commands().back(), c.dial);
    }
}

TEST_F(Callback, ThePasswordIsRightOnTheSecondTry) {
    answers("ATDT15551234567");
    caller_at(30000, "wrong\r");
    caller_at(40000, "secret\r");
    EXPECT_EQ(run(), 1);
    const std::string got = received();
    // The stars follow the length of what was typed, five for "wrong" and six for "secret", so the
    // two tries can be told apart in the output.
    EXPECT_NE(got.find(kReturned + kAsk + "*****\r\n" + kWrong + kAsk + "******\r\n" + kDone), std::string::npos)
        << visible(got);
}

TEST_F(Callback, ThreeWrongPasswordsFailTheVerification) {
    answers("ATDT15551234567");
    caller_at(30000, "one\r");
    caller_at(40000, "two\r");
    caller_at(50000, "three\r");
    EXPECT_EQ(run(), 0);
    const std::string got = received();
    // The third refusal still says "try again", but the result is 0 and no completion text
    // follows.
    EXPECT_NE(got.find(kReturned + kAsk + "***\r\n" + kWrong + kAsk + "***\r\n" + kWrong + kAsk + "*****\r\n" +
                       kWrong),
              std::string::npos)
        << visible(got);
    EXPECT_EQ(got.find(kDone), std::string::npos);
    EXPECT_NE(node_log().find(" Call back verification unsuccessful.\r\n"), std::string::npos) << node_log();
}

TEST_F(Callback, ATryIsAlwaysGiven) {
    // A setting of no tries still lets the caller enter the password once; without that minimum no
    // call back could succeed.
    n.cfg.max_pw_tries = 0;
    answers("ATDT15551234567");
    caller_at(30000, "secret\r");
    EXPECT_EQ(run(), 1);
}

TEST_F(Callback, ANumberThatDoesNotAnswerWithinAMinuteFails) {
    // The modem's reply at 45 s does not cut the wait short: the node goes on watching for carrier
    // until the full minute after the CR has passed.
    modem.answer("ATDT15551234567", {{"3\r", 45000}});  // NO CARRIER, and no carrier at all
    EXPECT_EQ(run(), 0);
    const int64_t cr = written_at("\r");
    // Without a CR the time would be -1, and the differences below would mean nothing.
    ASSERT_GE(cr, 0);
    EXPECT_GE(t.clock.now_ms() - cr, 60000);
    EXPECT_LT(t.clock.now_ms() - cr, 61000);
    EXPECT_EQ(received().find(kReturned), std::string::npos);
    EXPECT_NE(node_log().find(" Call back verification unsuccessful.\r\n"), std::string::npos);
}

TEST_F(Callback, ACallerWhoRingsMeanwhileIsTurnedAway) {
    modem.answer("ATA", {{"12\r", 500, true}});
    answers("ATDT15551234567");
    // The ring falls between the CALLBACK screen's 5 s and the dial at 15 s, while the node keeps
    // the line free. The password comes at 40 s instead of 30 s because turning the caller away
    // can delay the dial.
    modem.at(start + 9000, [this] { modem.set_ring(true); });
    modem.at(start + 9200, [this] { modem.set_ring(false); });
    caller_at(40000, "secret\r");
    EXPECT_EQ(run(), 1);
    const std::string got = received();
    // The first CR ends the ATA command; the CR LF after it begins the message to the caller.
    const size_t away = got.find("ATA\r\r\nSystem unavailable, please call back later");
    ASSERT_NE(away, std::string::npos) << visible(got);
    // The search starts at the refusal, which proves that the dial came after it and that the ring
    // did not cancel the call back.
    EXPECT_NE(got.find("ATDT15551234567\r", away), std::string::npos) << visible(got);
    const int64_t ata = written_at("ATA");
    // The modem's 500 ms to answer and one further second before the text is sent.
    EXPECT_EQ(written_at("System unavailable") - ata, 1500);
    EXPECT_GE(modem.dtr_drops(), 2);  // the hang-up before the wait and the one after the refusal
}

TEST(CallbackFiles, ANumberThatMayNotBeCalledShowsNoCall) {
    struct Case {
        const char* what;
        const char* areas;
        const char* exchanges;  // nullptr: no EXCHANGE.DAT at all
        const char* phone;
    };
    // The second case has no EXCHANGE.DAT and still expects no error: an area code that is not
    // listed settles the matter before the exchange file is needed. The last case has a | that
    // would act as a control character in the dial string.
    const Case cases[] = {
        {"exchange not listed", "555\r\n", "124\r\n", "555-123-4567"},
        {"area code not listed", "556\r\n", nullptr, "555-123-4567"},
        {"no three parts", "555\r\n", "123\r\n", "555 123 4567"},
        {"a number that is not digits", "555\r\n", "123\r\n", "555-123-45|7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Modem line;
        TestSession tn;
        put_on_port(tn, line, true);
        set_slot(tn.n.call.user.phone, c.phone);
        tn.dir.write("BBS/AREACODE.DAT", c.areas);
        if (c.exchanges) tn.dir.write("BBS/EXCHANGE.DAT", c.exchanges);
        tn.dir.write("BBS/SCREENS/NOCALL.ASC", "We cannot call you.");
        const int64_t from = tn.clock.now_ms();
        EXPECT_EQ(callback_verify(tn.n), 0);
        tn.flush();
        EXPECT_EQ(visible(line.take_output()), visible("\fWe cannot call you."));
        // The screen stays up for at least 5 s before the verifier returns, which gives the caller
        // time to read it.
        EXPECT_GE(tn.clock.now_ms() - from, 5000);
        EXPECT_TRUE(line.commands().empty());
        EXPECT_EQ(line.dtr_drops(), 0);  // the caller stays on
        EXPECT_FALSE(tn.dir.exists("COMMON/ERROR.LOG"));
    }
}

TEST(CallbackFiles, MissingCodeFilesStopTheVerifierWithAnError) {
    struct Case {
        const char* what;
        bool areas, exchanges;
    };
    // Each case leaves out one of the two files. For the missing EXCHANGE.DAT the area code is
    // listed, so the search gets as far as that file.
    for (const Case c : {Case{"no AREACODE.DAT", false, true}, Case{"no EXCHANGE.DAT", true, false}}) {
        SCOPED_TRACE(c.what);
        Modem line;
        TestSession tn;
        put_on_port(tn, line, true);
        set_slot(tn.n.call.user.phone, "555-123-4567");
        if (c.areas) tn.dir.write("BBS/AREACODE.DAT", "555\r\n");
        if (c.exchanges) tn.dir.write("BBS/EXCHANGE.DAT", "123\r\n");
        // A missing file returns 0 like a failed verification, so the two are told apart by the
        // logs: an entry in ERROR.LOG and no call-back result in NODE.LOG.
        EXPECT_EQ(callback_verify(tn.n), 0);
        EXPECT_NE(tn.dir.read("COMMON/ERROR.LOG").find("Error starting callback verifier!"), std::string::npos)
            << tn.dir.read("COMMON/ERROR.LOG");
        EXPECT_TRUE(line.commands().empty());
        EXPECT_EQ(tn.dir.read("BBS/NODE.LOG").find("Call back"), std::string::npos);
    }
}

}  // namespace
}  // namespace qv::test
