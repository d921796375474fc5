// Paging the SysOp: the paging hours, the pages per call, the bell's rings in
// clock time, the SysOp's answer or refusal, the caller's abort, and the
// waiting screen's offer that sends nothing on the line.
#include <gtest/gtest.h>

#include <string>

#include "node/comm/console.h"
#include "node/comm/serial.h"
#include "node/users/chat.h"
#include "node/users/page.h"
#include "tests/chat/chat_fixture.h"

namespace qv::test {
namespace {

const std::string kPaging = "\r\nPaging SysOp (Enter)=abort";
const std::string kNotAvailable = "\r\nSysop is not available for chat.";
const std::string kHello = "\r\nHello TEST, this is the Sysop.\r\n";
constexpr int64_t kRingMs = 530;  // the five tones and the silence after them
constexpr int64_t kDumpMs = 50;   // emptying the receive buffer lets the line settle

using PageTest = ChatTest;

TEST_F(PageTest, EachRingIsADotAndABellForThePageBellTime) {
    struct Case {
        int bell_secs;
        int rings;
    };
    for (const Case c : {Case{4, 6}, Case{10, 15}, Case{1, 1}, Case{0, 0}}) {
        SCOPED_TRACE(c.bell_secs);
        n.board().page_bell_secs = static_cast<int16_t>(c.bell_secs);
        const uint32_t bells = n.screen.bells;
        const int64_t from = t.clock.now_ms();
        const int64_t waited = t.clock.waited_ms(), slept = t.clock.slept_ms();
        EXPECT_EQ(page_sysop(n), 0);
        EXPECT_EQ(t.clock.now_ms() - from, kDumpMs + c.rings * kRingMs);
        // The rings pass in waits that any key would end.
        EXPECT_EQ(t.clock.waited_ms() - waited, c.rings * kRingMs);
        EXPECT_EQ(t.clock.slept_ms() - slept, kDumpMs);
        EXPECT_EQ(n.screen.bells - bells, static_cast<uint32_t>(c.rings));
        EXPECT_EQ(received(), kPaging + std::string(static_cast<size_t>(c.rings), '.'));
    }
}

TEST_F(PageTest, TheSysOpSeesThePageOnTheLocalScreen) {
    n.board().page_bell_secs = 1;
    EXPECT_EQ(page_sysop(n), 0);
    bool shown = false;
    for (int row = 1; row <= 24; ++row)
        shown |= t.screen_row(row) == "SysOp page. Press Enter to respond or ESC to abort.";
    EXPECT_TRUE(shown);
}

TEST_F(PageTest, ALocalKeyAnswersEscRefusesAndTheCallerAborts) {
    struct Case {
        const char* what;
        bool sysop;
        int key;
        const char* typed;
        int64_t at_ms;
        int result;
        int dots;
    };
    const Case cases[] = {
        {"Enter answers in the second ring", true, kEnter, "", 700, 1, 2},
        {"any key answers", true, 'x', "", 100, 1, 1},
        {"a function key answers", true, kKeyF1, "", 3000, 1, 6},
        {"ESC refuses", true, kEsc, "", 1700, 0, 4},
        {"the caller's key aborts", false, 0, "x", 1200, -1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int64_t from = t.clock.now_ms();
        if (c.sysop)
            key_at(from + c.at_ms, c.key);
        else
            caller_at(from + c.at_ms, c.typed);
        EXPECT_EQ(page_sysop(n), c.result);
        // The answer is seen at once, not at the end of the ring; an abort
        // empties the receive buffer.
        EXPECT_EQ(t.clock.now_ms() - from, c.at_ms + (c.result == -1 ? kDumpMs : 0));
        EXPECT_EQ(received(), kPaging + std::string(static_cast<size_t>(c.dots), '.'));
        EXPECT_EQ(rx_count(n), 0);
        EXPECT_EQ(local_get_key(n), -1);
    }
}

TEST_F(PageTest, ACallerWhoHangsUpEndsThePage) {
    line.hang_up_at(start + 2000);
    const int waits = t.clock.waits();
    EXPECT_EQ(page_sysop(n), -1);
    EXPECT_GE(elapsed(), 2000);
    EXPECT_LT(elapsed(), 2500);
    EXPECT_LT(t.clock.waits() - waits, 20);  // a wait or two per ring, nothing spun
}

TEST(LocalPage, TheSysOpCannotBePagedOnALocalCall) {
    TestSession local(TestNodeOptions{.local_call = true});
    local.n.call.user.flags = uf_ansi_color;
    EXPECT_EQ(page_sysop(local.n), -1);
    EXPECT_EQ(local.clock.now_ms() - kTestStartMs, 1000);
    EXPECT_NE(local.screen_row(2).find("Cannot Page SysOp in local mode"), std::string::npos)
        << local.screen_row(2);
    EXPECT_EQ(local.n.screen.bells, 0u);
}

// Between calls nobody is on the line: the offer rings for the SysOp alone.
TEST_F(PageTest, TheWaitingScreensOfferSendsNothingOnTheLine) {
    n.call.sysop_next = 2;
    n.board().page_bell_secs = 2;  // 3 rings
    caller_at(start + 100, "2\r");  // the modem's words between calls
    EXPECT_EQ(page_sysop(n), 0);
    EXPECT_EQ(elapsed(), kDumpMs + 3 * kRingMs);
    EXPECT_EQ(n.screen.bells, 3u);
    EXPECT_EQ(received(), "");
    bool shown = false;
    for (int row = 1; row <= 24; ++row) shown |= t.screen_row(row).find("SysOp page") != std::string::npos;
    EXPECT_FALSE(shown);
}

// ---- the page command ------------------------------------------------------------

TEST_F(PageTest, APageTheSysOpAnswersStartsTheChat) {
    key_at(start + 1000, kEnter);
    look_at(start + 500, [this] {
        // While the bell rings, the status line shows the page.
        EXPECT_NE(t.screen_row(25).find("  *Chat*"), std::string::npos) << t.screen_row(25);
        EXPECT_EQ(n.call.chat_mark, 1);
    });
    key_at(start + 3000, kEsc);
    chat(n, 0);
    EXPECT_EQ(received(), kPaging + ".." + kHello + "\f");
    EXPECT_EQ(n.call.pages_this_call, 1);
    EXPECT_EQ(n.call.chat_mark, 0);
    EXPECT_EQ(t.screen_row(25).find("*Chat*"), std::string::npos) << t.screen_row(25);
    EXPECT_EQ(count_of(node_log(), " Sysop paged.\r\n"), 1) << node_log();
}

TEST_F(PageTest, NobodyAnswersTheSysopIsNotAvailable) {
    n.board().page_bell_secs = 2;
    chat(n, 0);
    EXPECT_EQ(received(), kPaging + "..." + kNotAvailable);
    EXPECT_EQ(elapsed(), kDumpMs + 3 * kRingMs + 500);
    EXPECT_EQ(n.call.chat_mark, 0);
    EXPECT_EQ(n.call.in_chat, 0);
    // The SysOp's own screen is shown instead of the text when there is one.
    t.dir.write("BBS/SCREENS/NOTAVAIL.ASC", "Gone fishing.");
    key_at(t.clock.now_ms() + 100, kEsc);
    chat(n, 0);
    EXPECT_EQ(received(), kPaging + ".\fGone fishing.");
    EXPECT_EQ(n.call.pages_this_call, 2);
}

TEST_F(PageTest, ACallerWhoAbortsIsToldNothingMore) {
    caller_at(start + 800, " ");
    chat(n, 0);
    EXPECT_EQ(received(), kPaging + "..");
    EXPECT_EQ(n.call.chat_mark, 0);
    EXPECT_EQ(n.call.pages_this_call, 1);
}

TEST_F(PageTest, OutsideThePagingHoursThePageIsRefused) {
    set_slot(n.board().page_hours, "08:00-17:00");
    struct Case {
        int hour, minute;
        bool allowed;
    };
    // Hours and minutes are compared apart: 17:45 is inside, 18:00 is not.
    for (const Case c : {Case{17, 45, true}, Case{18, 0, false}, Case{7, 59, false}, Case{8, 0, true}}) {
        SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute));
        t.clock.set((kTestStartMs / 86400000) * 86400000 + (c.hour * 60 + c.minute) * 60000LL);
        const int16_t pages = n.call.pages_this_call;
        n.board().page_bell_secs = 1;
        chat(n, 0);
        const std::string got = received();
        if (c.allowed) {
            EXPECT_EQ(got, kPaging + "." + kNotAvailable);
            EXPECT_EQ(n.call.pages_this_call, pages + 1);
        } else {
            EXPECT_EQ(got, "\r\nPaging hours are 08:00-17:00");
            EXPECT_EQ(n.call.pages_this_call, pages);
        }
        EXPECT_EQ(n.call.chat_mark, 0);
        n.call.pages_this_call = 0;
    }
    EXPECT_EQ(count_of(node_log(), "Sysop paged."), 2);
}

TEST_F(PageTest, TheNoPageScreenIsShownOutsideTheHoursWhenThereIsOne) {
    set_slot(n.board().page_hours, "01:00-02:00");
    t.dir.write("BBS/SCREENS/NOPAGE.ASC", "Not now.");
    chat(n, 0);
    EXPECT_EQ(received(), "\fNot now.");
}

TEST_F(PageTest, TheThirdPageOfACallIsRefusedWithTwoAllowed) {
    n.board().max_pages = 2;
    n.board().page_bell_secs = 1;
    chat(n, 0);
    chat(n, 0);
    EXPECT_EQ(received(), kPaging + "." + kNotAvailable + kPaging + "." + kNotAvailable);
    const int64_t from = t.clock.now_ms();
    chat(n, 0);
    EXPECT_EQ(received(), "\r\nYou may only page the Sysop 2 times per call.");
    EXPECT_EQ(t.clock.now_ms() - from, 2000);
    EXPECT_EQ(n.call.pages_this_call, 2);
    EXPECT_EQ(n.call.chat_mark, 0);
    EXPECT_EQ(count_of(node_log(), "Sysop paged."), 2);
    // The SysOp's MAXPAGE screen instead of the text.
    t.dir.write("BBS/SCREENS/MAXPAGE.ASC", "Enough.");
    chat(n, 0);
    EXPECT_EQ(received(), "\fEnough.");
}

// A sub-board that allows fewer pages than the caller already made refuses
// the next one as well.
TEST_F(PageTest, MorePagesThanTheBoardAllowsAreRefused) {
    n.call.pages_this_call = 5;
    n.board().max_pages = 3;
    chat(n, 0);
    EXPECT_EQ(received(), "\r\nYou may only page the Sysop 3 times per call.");
    EXPECT_EQ(n.call.pages_this_call, 5);
}

TEST(LocalPage, APageOnALocalCallEndsAtTheRefusal) {
    TestSession local(TestNodeOptions{.local_call = true});
    chat(local.n, 0);
    EXPECT_EQ(local.n.call.pages_this_call, 1);
    EXPECT_EQ(local.n.call.chat_mark, 0);
    bool refused = false, unavailable = false;
    for (int row = 1; row <= 24; ++row) {
        refused |= local.screen_row(row) == "Cannot Page SysOp in local mode";
        unavailable |= local.screen_row(row).find("not available") != std::string::npos;
    }
    EXPECT_TRUE(refused);
    EXPECT_FALSE(unavailable);
}

}  // namespace
}  // namespace qv::test
