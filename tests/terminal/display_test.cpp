// Display files: the variant for the caller's graphics mode, paging, the stop,
// pause and abort keys, the viewer's refusals and limits, menu screens with hot
// keys, and the welcome sequence.  What the caller receives is compared byte
// for byte.
#include <gtest/gtest.h>

#include "node/comm/display.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/comm/comm.h"
#include "tests/support/support.h"
#include "tests/terminal/deadline_clock.h"

namespace qv {
namespace {

using test::DeadlineClock;
using test::kTestStartMs;
using test::TestTerminal;
using test::visible;

constexpr int64_t kSec = 1000;

// Keeps the two records of the mode in step: call.graphics and the two ANSI bits in the user's
// flags. Both bits are cleared first, so switching from color to mono leaves just uf_ansi_mono,
// and gfx_ascii leaves neither.
void set_graphics(Terminal& n, Graphics g) {
    n.call.graphics = g;
    n.call.user.flags &= static_cast<uint16_t>(~(uf_ansi_color | uf_ansi_mono));
    if (g == gfx_ansi_color) n.call.user.flags |= uf_ansi_color;
    if (g == gfx_ansi_mono) n.call.user.flags |= uf_ansi_mono;
}

// "L01\r\n" ... : `count` numbered lines.
std::string numbered_lines(int from, int to) {
    std::string s;
    char line[16];
    for (int i = from; i <= to; ++i) {
        std::snprintf(line, sizeof line, "L%02d\r\n", i);
        s += line;
    }
    return s;
}

// A line that takes 100 bytes every 10 ms, so that a big screen takes a while
// and a key can come in the middle of it.
void slow_line(TestTerminal& t) { t.line.set_write_limit(100, 10); }

// ---- variants ----------------------------------------------------------------

TEST(Showa, VariantByGraphicsMode) {
    struct Case {
        const char* name;
        Graphics graphics;
        std::vector<const char*> present;
        const char* shown;  // nullptr: nothing
        // 1 when a file was shown. With nothing to show, the result depends on the caller: 0 for
        // color and mono, 3 for ASCII.
        int result;
    };
    // A color caller gets .ANS before .ANC before .ASC, a mono caller passes over .ANS, and an
    // ASCII caller gets .ASC or nothing. So .ANS with .ASC gives the mono caller .ASC, while .ANS
    // alone gives that caller nothing.
    const Case cases[] = {
        {"color caller, all three", gfx_ansi_color, {".ANS", ".ANC", ".ASC"}, ".ANS", 1},
        {"color caller, only .ANC", gfx_ansi_color, {".ANC", ".ASC"}, ".ANC", 1},
        {"color caller with only .ASC", gfx_ansi_color, {".ASC"}, ".ASC", 1},
        {"color caller, none", gfx_ansi_color, {}, nullptr, 0},
        {"mono caller skips .ANS", gfx_ansi_mono, {".ANS", ".ASC"}, ".ASC", 1},
        {"mono caller, only .ANS", gfx_ansi_mono, {".ANS"}, nullptr, 0},
        {"ASCII caller with only .ANS sees nothing", gfx_ascii, {".ANS"}, nullptr, 3},
        {"ASCII caller, only .ANC", gfx_ascii, {".ANC"}, nullptr, 3},
        {"ASCII caller, .ASC", gfx_ascii, {".ANS", ".ASC"}, ".ASC", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestTerminal t;
        set_graphics(t.n, c.graphics);
        for (const char* ext : c.present)
            t.dir.write(std::string("BBS/SCREENS/NEWS") + ext, std::string("news") + ext);
        EXPECT_EQ(showa(t.n, scr_screens, "NEWS"), c.result);
        // The screen is cleared even when no variant is found, so this is expected in every case.
        // ASCII callers get a form feed, the ANSI modes an erase and a cursor home.
        const char* clear = c.graphics == gfx_ascii ? "\f" : "\033[2J\033[H";
        // A color reset follows a shown file for color callers alone; a mono caller gets none, and
        // neither does a color caller for whom nothing was found.
        const char* reset = c.shown && c.graphics == gfx_ansi_color ? "\033[0m" : "";
        t.expect_output(std::string(clear) + (c.shown ? std::string("news") + c.shown : "") + reset);
    }
}

TEST(Showa, DirectoryByType) {
    struct Case {
        int type;
        const char* dir;
    };
    const Case cases[] = {
        {scr_screens, "BBS/SCREENS/"}, {scr_bulletins, "BBS/BULLETIN/"}, {scr_helps, "BBS/HELP/"},
        {scr_menus, "BBS/MENUS/"},     {scr_main_screens, "MAIN/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TestTerminal t;
        t.n.main_screens = "C:\\MAIN\\";  // the Main board's screens at start-up
        t.dir.write(std::string(c.dir) + "PAGE.ASC", "here");
        EXPECT_EQ(showa(t.n, c.type, "PAGE"), 1);
        t.expect_output("\fhere");
    }
}

TEST(Showa, FileNamesMatchIgnoringCase) {
    TestTerminal t;
    t.dir.write("BBS/SCREENS/news.asc", "lower");
    EXPECT_EQ(showa(t.n, scr_screens, "NEWS"), 1);
    t.expect_output("\flower");
}

TEST(Showa, EmptyFileShowsNothing) {
    TestTerminal t;
    t.dir.write("BBS/SCREENS/EMPTY.ASC", "");
    showa(t.n, scr_screens, "EMPTY");
    t.expect_output("\f");
}

// ---- the paged display -------------------------------------------------------

TEST(PagedDisplay, ControlBytes) {
    struct Case {
        const char* name;
        std::string file;
        const char* sent;
    };
    // A control code takes the byte after it as its letter. In "[\x06\x06]" the second Ctrl-F is
    // the letter of the first, so just the brackets are left. Literals such as "\x1a" "b" are
    // split because a hex escape would otherwise take the b as another digit.
    const Case cases[] = {
        {"form feed shows as a space", "a\fb", "a b"},
        {"Ctrl-Z is never sent", "a\x1a" "b", "ab"},
        {"a trailing Ctrl-F", "abc\x06", "abc"},
        {"a trailing Ctrl-K", "abc\x0b", "abc"},
        {"a code and an unknown letter", "a\x06" "1b\x0b" "?c", "abc"},
        {"a code's letter is never shown", "[\x06\x06]", "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestTerminal t;
        paged_display(t.n, c.file);
        t.expect_output(c.sent);
    }
}

// Text after Ctrl-A is dropped: "after" must not show up even though a key was pressed. The key
// goes into abort_key as typed, lower case here, unlike S and A during a display, which are stored
// in upper case.
TEST(PagedDisplay, CtrlAWaitsForAKeyAndEndsTheDisplay) {
    TestTerminal t;
    t.type_at(kTestStartMs + 3 * kSec, "k");
    t.dir.write("BBS/SCREENS/HALT.ASC", "before\x01" "after");
    showa(t.n, scr_screens, "HALT");
    t.expect_output("\fbefore\r\nAny key to continue....");
    EXPECT_EQ(t.n.call.abort_key, 'k');
    EXPECT_GE(t.clock.now_ms(), kTestStartMs + 3 * kSec);
}

TEST(PagedDisplay, MorePromptAfter24LinesOfA25LineScreen) {
    TestTerminal t;
    t.n.call.user.screen_lines = 25;
    t.n.call.user.flags |= uf_more | uf_hotkeys;
    t.type_at(kTestStartMs + 5 * kSec, "n");
    paged_display(t.n, numbered_lines(1, 30));
    t.expect_output(numbered_lines(1, 24) + "More  (Enter)=yes? ");
}

// Both y and Enter mean yes. A carriage return is then sent to go back to the start of the
// prompt's line and the line count starts again, so 60 lines split into 24, 24 and 12, with no
// prompt after the last part.
TEST(PagedDisplay, MorePromptYesGoesOnWithAFreshPage) {
    TestTerminal t;
    t.n.call.user.screen_lines = 25;
    t.n.call.user.flags |= uf_more | uf_hotkeys;
    t.type_at(kTestStartMs + 5 * kSec, "y");
    t.type_at(kTestStartMs + 10 * kSec, "\r");
    paged_display(t.n, numbered_lines(1, 60));
    t.expect_output(numbered_lines(1, 24) + "More  (Enter)=yes? \r" + numbered_lines(25, 48) +
                    "More  (Enter)=yes? \r" + numbered_lines(49, 60));
}

TEST(PagedDisplay, MorePromptAbortAndStop) {
    struct Case {
        const char* key;
        uint8_t abort_key;
        const char* after;
    };
    const Case cases[] = {{"a", 'A', ""}, {"s", 'S', "\f"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        TestTerminal t;
        t.n.call.user.screen_lines = 25;
        t.n.call.user.flags |= uf_more | uf_hotkeys;
        // Typed while the page was leaving: the key is taken as the answer.
        t.line.set_write_limit(50, 10);
        // The page is 24 lines of 5 bytes, 120 in all; at 50 bytes per 10 ms it is still leaving
        // when the key comes at 5 ms.
        t.type_at(kTestStartMs + 5, c.key);
        paged_display(t.n, numbered_lines(1, 30));
        EXPECT_EQ(t.n.call.abort_key, c.abort_key);
        // The "(Enter)=yes?" part is missing because a waiting key is taken before the question is
        // asked.
        t.expect_output(numbered_lines(1, 24) + "More " + c.after);
    }
}

TEST(PagedDisplay, ShortScreenRecordCountsAsTenLines) {
    TestTerminal t;
    // Three lines would leave pages of two. The record is taken as ten lines instead, so the
    // prompt comes after 9.
    t.n.call.user.screen_lines = 3;
    t.n.call.user.flags |= uf_more | uf_hotkeys;
    t.type_at(kTestStartMs + 5 * kSec, "n");
    paged_display(t.n, numbered_lines(1, 20));
    t.expect_output(numbered_lines(1, 9) + "More  (Enter)=yes? ");
}

TEST(PagedDisplay, WithoutMorePromptsEverythingIsShown) {
    TestTerminal t;
    t.n.call.user.screen_lines = 25;
    paged_display(t.n, numbered_lines(1, 80));
    t.expect_output(numbered_lines(1, 80));
}

TEST(PagedDisplay, StopAndAbortKeys) {
    struct Case {
        const char* key;
        uint8_t abort_key;
    };
    const Case cases[] = {{"S", 'S'}, {"s", 'S'}, {"A", 'A'}, {"a", 'A'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        TestTerminal t;
        slow_line(t);
        const std::string text(20000, 'x');
        // At 100 bytes per 10 ms the 20000 bytes need about 2 seconds, so at 200 ms roughly 2000
        // have left and the rest is still held.
        t.type_at(kTestStartMs + 200, c.key);
        paged_display(t.n, text);
        EXPECT_EQ(t.n.call.abort_key, c.abort_key);
        std::string got = t.output();
        ASSERT_FALSE(got.empty());
        // Here both S and A end with a clear, whereas A at the More prompt sends none.
        EXPECT_EQ(got.back(), '\f');
        EXPECT_LT(got.size(), text.size());
        EXPECT_EQ(got.find_first_not_of('x'), got.size() - 1);
    }
}

TEST(PagedDisplay, OtherKeysAreDropped) {
    TestTerminal t;
    slow_line(t);
    const std::string text(20000, 'x');
    t.type_at(kTestStartMs + 200, "qqq");
    paged_display(t.n, text);
    EXPECT_EQ(t.n.call.abort_key, 0);
    EXPECT_EQ(rx_count(t.n), 0);
    t.expect_output(text);
}

TEST(PagedDisplay, StopLockHoldsUntilAFileAllowsStopAgain) {
    TestTerminal t;
    slow_line(t);
    const std::string body(20000, 'x');
    // Ctrl-K X: S is ignored in this display and the ones after it.
    t.type_at(kTestStartMs + 200, "S");
    // The lock is kept in the terminal and outlives the call. The X belongs to the code and is not
    // shown, so the output equals body alone.
    paged_display(t.n, "\x0bX" + body);
    EXPECT_EQ(t.n.term.stop_locked, 1);
    EXPECT_EQ(t.n.call.abort_key, 0);
    t.expect_output(body);

    t.type_at(t.clock.now_ms() + 200, "S");
    paged_display(t.n, body);
    EXPECT_EQ(t.n.call.abort_key, 0);
    t.expect_output(body);

    // Ctrl-K W: S stops again.
    t.type_at(t.clock.now_ms() + 200, "S");
    paged_display(t.n, "\x0bW" + body);
    EXPECT_EQ(t.n.term.stop_locked, 0);
    EXPECT_EQ(t.n.call.abort_key, 'S');
    EXPECT_LT(t.output().size(), body.size());
}

TEST(PagedDisplay, AbortWorksWhileStopIsLocked) {
    TestTerminal t;
    slow_line(t);
    t.n.term.stop_locked = 1;
    t.type_at(kTestStartMs + 200, "A");
    paged_display(t.n, std::string(20000, 'x'));
    EXPECT_EQ(t.n.call.abort_key, 'A');
}

// A pause that no key ends is inactivity: the output held by the pause goes,
// the notice after it, and the line is hung up.
TEST(PagedDisplay, APauseNoKeyEndsIsInactivity) {
    TestTerminal t;
    t.n.cfg.inactivity_secs = 120;
    slow_line(t);
    t.type_at(kTestStartMs + 200, "P");
    // An hour is far beyond the bound checked below; ASSERT_NO_THROW reports a wait that runs on
    // to this deadline as a failure instead of letting the test spin.
    DeadlineClock clock(kTestStartMs + 3600 * kSec);
    ASSERT_NO_THROW(paged_display(t.n, std::string(20000, 'x')));
    EXPECT_EQ(t.n.call.connected, 0);
    EXPECT_EQ(int{t.n.call.user.bad_exits}, 1);
    EXPECT_LT(clock.now_ms(), kTestStartMs + 240 * kSec);
    const std::string got = t.line.output();
    const std::string notice = "\r\nUser inactivity, dropping carrier.\r\n\n";
    ASSERT_GT(got.size(), notice.size());
    EXPECT_EQ(got.substr(got.size() - notice.size()), notice);
    EXPECT_EQ(got.find_first_not_of('x'), got.size() - notice.size());
}

TEST(PagedDisplay, LostCallerEndsTheDisplay) {
    TestTerminal t;
    slow_line(t);
    t.line.hang_up_after(3000);
    std::string text;
    while (text.size() < 30000) text += std::string(78, 'x') + "\r\n";
    paged_display(t.n, text);
    EXPECT_EQ(t.n.call.connected, 0);
    EXPECT_LT(t.clock.now_ms(), kTestStartMs + 60 * kSec);
}

// Output leaves in blocks: each page goes out in one write (a display waits
// for its page to leave before the next one), never a write per character.
TEST(PagedDisplay, OutputInBlocks) {
    TestTerminal t;
    std::string text;
    int lines = 0;
    // Lines are 80 bytes, so the loop stops at 102400 bytes, exactly 1280 lines.
    for (; text.size() < 100 * 1024; ++lines) text += std::string(78, 'x') + "\r\n";
    t.dir.write("BBS/SCREENS/BIG.ASC", text);
    EXPECT_EQ(showa(t.n, scr_screens, "BIG"), 1);
    EXPECT_EQ(t.output(), "\f" + text);
    // Whole pages, rounded up by the added one. With 25 screen lines this is 1280 / 24 + 1 = 54.
    const int pages = lines / (t.n.call.user.screen_lines - 1) + 1;
    EXPECT_LE(t.line.write_calls(), pages + 1);
    EXPECT_GE(t.line.largest_write(), 80u * static_cast<size_t>(t.n.call.user.screen_lines - 1));
    EXPECT_EQ(t.line.empty_writes(), 0);
}

// ---- show, the viewer ----------------------------------------------------------

TEST(Show, RefusedPaths) {
    // readme.exe.txt is refused although it ends in .txt, so the test on names is not limited to
    // the last extension. Names in lower and in upper case are both refused.
    for (const char* path : {"C:\\BBS\\readme.exe.txt", "C:\\BBS\\FILES.ZIP", "C:\\BBS\\pic.gif",
                             "C:\\BBS\\PRIVATE.BBS", "C:\\BBS\\node.cfg", "C:\\BBS\\a.lzh",
                             "C:\\BBS\\b.arc", "C:\\BBS\\c.pak", "C:\\BBS\\d.zoo",
                             "C:\\BBS\\e.sys", "C:\\BBS\\f.com"}) {
        SCOPED_TRACE(path);
        TestTerminal t;
        // Just this one path exists on disk. The others get the same message rather than the bare
        // clear of a missing file, so the name is checked before the file is opened.
        t.dir.write("BBS/readme.exe.txt", "never shown");
        show(t.n, path);
        t.expect_output("\fThat is not a readable file!\f");
        EXPECT_EQ(t.clock.now_ms(), kTestStartMs + 2 * kSec);
    }
}

TEST(Show, ShowsAFileThenWaitsForAKey) {
    TestTerminal t;
    t.dir.write("BBS/README.TXT", "hello\r\nworld\r\n");
    t.type_at(kTestStartMs + kSec, "k");
    show(t.n, "C:\\BBS\\readme.txt");
    t.expect_output("\fhello\r\nworld\r\n\r\nAny key to continue....\f");
}

TEST(Show, SizeLimit) {
    struct Case {
        size_t size;
        bool shown;
    };
    const Case cases[] = {{64000, true}, {64001, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        TestTerminal t;
        t.dir.write("BBS/LONG.TXT", std::string(c.size, 'z'));
        t.type_at(kTestStartMs + kSec, "k");
        show(t.n, "C:\\BBS\\LONG.TXT");
        std::string got = t.output();
        if (c.shown) {
            EXPECT_EQ(got, "\f" + std::string(c.size, 'z') + "\r\nAny key to continue....\f");
        } else {
            // A refused file gets neither the key prompt nor the closing clear, so the message
            // stays on the screen.
            EXPECT_EQ(got, "\f\r\nFile too large to read\r\n");
        }
    }
}

TEST(Show, MissingFileIsLogged) {
    TestTerminal t;
    show(t.n, "C:\\BBS\\nothere.txt");
    t.expect_output("\f");
    std::string log = t.dir.read("COMMON/ERROR.LOG");
    EXPECT_NE(log.find("Error opening file -"), std::string::npos) << log;
    EXPECT_NE(log.find(" C:\\BBS\\NOTHERE.TXT\r\n"), std::string::npos) << log;
}

TEST(Show, EmptyFileShowsNothing) {
    TestTerminal t;
    t.dir.write("BBS/EMPTY.TXT", "");
    show(t.n, "C:\\BBS\\EMPTY.TXT");
    t.expect_output("\f");
}

// ---- menu screens ----------------------------------------------------------------

const MenuKey kMenu[] = {{'M', 0}, {'F', 0}, {'X', 50}};

// The result is the index of the chosen entry in kMenu: f matches 'F' at index 1, without regard
// to case. The level 0 of that entry lets the caller through.
TEST(ShowMenuScreen, AHotKeyCutsTheScreenShort) {
    TestTerminal t;
    slow_line(t);
    t.n.call.user.flags |= uf_hotkeys;
    const std::string body(20000, 'm');
    t.dir.write("BBS/MENUS/MAIN.ASC", body);
    t.type_at(kTestStartMs + 200, "f");
    EXPECT_EQ(show_menu_screen(t.n, "MAIN", kMenu), 1);
    std::string got = t.output();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.substr(0, 1), "\f");
    EXPECT_EQ(got.back(), 'f');  // the key goes straight to the line, after what had left
    EXPECT_LT(got.size(), body.size());
    EXPECT_EQ(rx_count(t.n), 0);
}

TEST(ShowMenuScreen, KeysThatSelectNothing) {
    struct Case {
        const char* name;
        const char* key;
        uint16_t flags;
        int result;
    };
    // X needs level 50 and this caller is at a lower level (the welcome tests show him the screen
    // for level 10), so x counts as a key of no command and the screen runs on. Underscore returns
    // its own character code, not an index.
    const Case cases[] = {
        {"a command above the caller's level", "x", uf_hotkeys, -1},
        {"a key of no command", "q", uf_hotkeys, -1},
        {"underscore ends the screen", "_", uf_hotkeys, '_'},
        {"no hot keys: the screen is shown whole", "f", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestTerminal t;
        slow_line(t);
        t.n.call.user.flags |= c.flags;
        const std::string body(20000, 'm');
        t.dir.write("BBS/MENUS/MAIN.ASC", body);
        t.type_at(kTestStartMs + 200, c.key);
        EXPECT_EQ(show_menu_screen(t.n, "MAIN", kMenu), c.result);
        std::string got = t.output();
        if (c.result == -1) {
            EXPECT_EQ(got, "\f" + body);
        }
    }
}

TEST(ShowMenuScreen, AsciiCallersGetSpacesForHighBytes) {
    struct Case {
        Graphics graphics;
        std::string sent;
    };
    // The length is passed because the text starts with a NUL, at which a plain string literal
    // would end. The pieces are split because A and B would be read as hex digits of the escape
    // before them.
    const std::string file("\x00" "A\xC9" "B\x80\xFF", 6);
    // For ASCII the NUL becomes a space as well, so 00 A C9 B 80 FF is sent as space, A, space, B
    // and two spaces. The color caller gets the six bytes unchanged and, unlike with showa, no
    // reset after them.
    const Case cases[] = {
        {gfx_ascii, "\f A B  "},
        {gfx_ansi_color, std::string("\033[2J\033[H") + file},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.graphics);
        TestTerminal t;
        set_graphics(t.n, c.graphics);
        t.dir.write("BBS/MENUS/BOX.ASC", file);
        EXPECT_EQ(show_menu_screen(t.n, "BOX"), -1);
        t.expect_output(c.sent);
    }
}

TEST(ShowMenuScreen, MissingScreenIsLoggedForAnsiCallersOnly) {
    {
        TestTerminal t;
        set_graphics(t.n, gfx_ansi_color);
        EXPECT_EQ(show_menu_screen(t.n, "NOPE"), -1);
        std::string log = t.dir.read("COMMON/ERROR.LOG");
        EXPECT_NE(log.find("Error opening file -"), std::string::npos) << log;
        EXPECT_NE(log.find(" C:\\BBS\\MENUS\\NOPE.ASC\r\n"), std::string::npos) << log;
    }
    {
        TestTerminal t;
        EXPECT_EQ(show_menu_screen(t.n, "NOPE"), -1);
        EXPECT_FALSE(t.dir.exists("COMMON/ERROR.LOG"));
    }
}

// ---- the welcome sequence -------------------------------------------------------

TEST(ShowWelcome, ScreensThenTheLevelScreen) {
    TestTerminal t;
    t.dir.write("BBS/SCREENS/WELCOME1.ASC", "one");
    t.dir.write("BBS/SCREENS/WELCOME2.ASC", "two");
    t.dir.write("BBS/SCREENS/WELCOME4.ASC", "four");  // after a gap: not shown
    t.dir.write("BBS/SCREENS/10.ASC", "ten");
    t.dir.write("BBS/SCREENS/20.ASC", "twenty");
    show_welcome(t.n);
    t.expect_output("\f\r\n(S)top, (P)ause, (A)bort.\fone\ftwo\ften");
    // Nothing here slows the line or types a key, so this half second comes from show_welcome
    // itself.
    EXPECT_GE(t.clock.now_ms(), kTestStartMs + 500);
}

TEST(ShowWelcome, LevelScreenForAnAnsiCaller) {
    TestTerminal t;
    set_graphics(t.n, gfx_ansi_color);
    t.dir.write("BBS/SCREENS/WELCOME1.ANS", "one");
    t.dir.write("BBS/SCREENS/10.ANS", "ten");
    t.n.term.cur_bright = 0;
    show_welcome(t.n);
    // The hint is sent in bright red and the color put back. One reset comes before the first
    // screen and another between the welcome screen and the level screen, besides the reset that
    // showa sends after a color screen.
    t.expect_output(
        "\033[2J\033[H\033[1;31;40m\r\n(S)top, (P)ause, (A)bort.\033[0;37;40m"
        "\033[0m\033[2J\033[Hone\033[0m"
        "\033[0m"
        "\033[2J\033[Hten\033[0m");
}

TEST(ShowWelcome, WithoutWelcomeScreensOnlyTheLevelScreen) {
    TestTerminal t;
    t.dir.write("BBS/SCREENS/10.ASC", "ten");
    // The first clear opens the sequence, the second belongs to the level screen. Without WELCOME1
    // the key hint is left out.
    show_welcome(t.n);
    t.expect_output("\f\ften");
}

// Any file WELCOMEn.* keeps the sequence going, also one that is no variant.
TEST(ShowWelcome, AnyExtensionCountsAsAWelcomeScreen) {
    TestTerminal t;
    t.dir.write("BBS/SCREENS/WELCOME1.ASC", "one");
    t.dir.write("BBS/SCREENS/welcome2.txt", "not a screen");
    t.dir.write("BBS/SCREENS/WELCOME3.ASC", "three");
    // Number 2 has no variant to show, which leaves the bare clear between "one" and the clear of
    // "three". The lower-case name is matched too.
    show_welcome(t.n);
    t.expect_output("\f\r\n(S)top, (P)ause, (A)bort.\fone\f\fthree");
}

TEST(ShowWelcome, NineScreensAtMost) {
    TestTerminal t;
    std::string expected = "\f\r\n(S)top, (P)ause, (A)bort.";
    for (int i = 1; i <= 10; ++i) {
        t.dir.write("BBS/SCREENS/WELCOME" + std::to_string(i) + ".ASC", "w" + std::to_string(i));
        if (i <= 9) expected += "\fw" + std::to_string(i);
    }
    // Ten files exist and nine are shown. No level screen file was written, and no clear for one
    // follows "w9".
    show_welcome(t.n);
    t.expect_output(expected);
}

TEST(ShowWelcome, AbortSkipsTheRestOfTheWelcome) {
    TestTerminal t;
    slow_line(t);
    t.dir.write("BBS/SCREENS/WELCOME1.ASC", std::string(20000, 'x'));
    t.dir.write("BBS/SCREENS/WELCOME2.ASC", "two");
    t.dir.write("BBS/SCREENS/10.ASC", "ten");
    t.type_at(kTestStartMs + 1000, "A");
    show_welcome(t.n);
    std::string got = t.output();
    EXPECT_EQ(got.find("two"), std::string::npos);
    // Abort ends the welcome screens but not the level screen that follows them.
    EXPECT_NE(got.find("ten"), std::string::npos);
}

TEST(ShowWelcome, StopGoesOnWithTheNextScreen) {
    TestTerminal t;
    slow_line(t);
    t.dir.write("BBS/SCREENS/WELCOME1.ASC", std::string(20000, 'x'));
    t.dir.write("BBS/SCREENS/WELCOME2.ASC", "two");
    t.type_at(kTestStartMs + 1000, "S");
    show_welcome(t.n);
    std::string got = t.output();
    EXPECT_LT(got.size(), 20000u);
    EXPECT_EQ(got.substr(got.size() - 4), "\ftwo");
}

}  // namespace
}  // namespace qv
