// The listing view: drawing lines in each graphics mode, pages and their
// prompts, marking, the area prompt, the marked list and the SysOp's move.
#include <gtest/gtest.h>

#include "node/boards/menus.h"
#include "node/core/node.h"
#include "node/files/file_areas.h"
#include "node/files/listing.h"
#include "tests/files/files_fixtures.h"
#include "tests/mouse/mouse_fixture.h"

namespace qv {
namespace {

using test::install_areas;
using test::TestNode;

// n entry lines "FILEnn.ZIP ..." of one listing.
std::vector<std::string> entries(int count) {
    // Numbering starts at 1, so lines[0] is FILE01 and lines[29] is FILE30 with size 3000. The CR
    // LF is part of the line, which lets the same strings serve as the listing on disk and as the
    // expected output.
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "FILE%02d.ZIP         %4d  01-05-94  Number %d\r\n", i, i * 100, i);
        lines.push_back(buf);
    }
    return lines;
}

// Joins the half-open range [from, to), cut off at the end of the list. With nine lines a page,
// joined(lines, 9, 18) is the second page, FILE10 to FILE18.
std::string joined(const std::vector<std::string>& lines, size_t from = 0, size_t to = SIZE_MAX) {
    std::string s;
    for (size_t i = from; i < lines.size() && i < to; ++i) s += lines[i];
    return s;
}

constexpr const char* kPagePrompt = "(U)p, (D)own, (T)op, (E)nd, (M)ark, (V)iew, (H)elp, (Q)uit, (Enter)=more? ";
// The prompt after the last line offers neither (D)own nor (E)nd, and Enter quits here, where it
// turns the page at kPagePrompt.
constexpr const char* kEndPrompt = "End of File List. (U)p, (T)op, (M)ark, (V)iew, (H)elp, (Enter)=quit? ";

// The fixture for listings of area 1. A test may change the caller's flags or screen length first,
// then writes the listing, queues the keys and calls list(), which runs until a queued key ends
// the view. The keys must therefore be queued before list() is called.
class ListingView : public ::testing::Test {
protected:
    void SetUp() override {
        install_areas(t);
        // The starting caller has mono ANSI, "More" prompts and hotkeys, so a single letter such
        // as "q" answers a prompt without Enter. Enhanced ANSI is left out; the tests of backward
        // paging add it.
        t.n.call.user.flags = uf_ansi_mono | uf_more | uf_hotkeys;
        t.n.call.graphics = gfx_ansi_mono;
    }
    void listing(const std::vector<std::string>& lines) { t.dir.write("FILES/A1/files.bbs", joined(lines)); }
    // The strings arrive one second apart, the first at now + 1000 ms and the second at now + 2000
    // ms. Characters within one string arrive together, which is how a whole run of arrow keys is
    // sent to mark mode.
    void keys(std::initializer_list<std::string_view> each) {
        int64_t at = t.clock.now_ms();
        for (std::string_view k : each) t.type_at(at += 1000, k);
    }
    // The view is given the DOS path; it stands for FILES/A1/files.bbs in the test's directory,
    // the file that listing() writes.
    void list() { list_area(t.n, "C:\\FILES\\A1\\files.bbs"); }
    TestNode t;
};

// The cases differ in the caller's flags, the text and the mark, so the drawing mode has to come
// from the flags. Without ANSI a mark changes nothing, and a heading loses its leading dash only
// in the ANSI modes.
TEST(DrawListLine, EachGraphicsMode) {
    const std::string line = "GAME.ZIP          4800  01-05-94  A fun game\r\n";
    struct Case {
        const char* name;
        uint16_t flags;
        std::string text;
        bool marked;
        std::string out;
    };
    // In color the unmarked line is split in three: the first 14 characters (name and padding),
    // the next 18 (size and date), and the rest. A marked mono line ends its inverse between CR
    // and LF, while a marked color line resets after the LF.
    const Case cases[] = {
        {"ascii", 0, line, false, line},
        {"ascii marked", 0, line, true, line},
        {"ascii heading keeps its dash", 0, "-Games\r\n", false, "-Games\r\n"},
        {"mono heading", uf_ansi_mono, "-Games\r\n", false, "Games\r\n"},
        {"mono marked", uf_ansi_mono, line, true,
         "\033[7mGAME.ZIP          4800  01-05-94  A fun game\r\033[0m\n"},
        {"mono plain", uf_ansi_mono, line, false, line},
        {"color fields", uf_ansi_color, line, false,
         "\033[1;33;40mGAME.ZIP      \033[32;40m    4800  01-05-94\033[36;40m  A fun game\r\n"},
        {"color marked", uf_ansi_color, line, true, "\033[1;31m" + line + "\033[0m"},
        {"color heading", uf_ansi_color, "-Games\r\n", false, "\033[1;37;40mGames\r\n\033[0;37;40m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new node for each case keeps flags and colors of one case from reaching the next.
        TestNode t;
        t.n.call.user.flags = c.flags;
        draw_list_line(t.n, c.text, c.marked);
        t.expect_output(c.out);
    }
}

// With no ANSI flag the caller gets no page prompts and no marking: the screen is cleared by a
// form feed, the file runs through, and the one Enter typed ahead answers the closing "Any key"
// pause.
TEST_F(ListingView, AsciiCallerGetsTheFileShown) {
    t.n.call.user.flags = 0;
    listing(entries(2));
    t.type("\r");
    list();
    t.expect_output("\f" + joined(entries(2)) + "\r\nAny key to continue....\f");
}

TEST_F(ListingView, MissingAndEmptyListings) {
    list();
    EXPECT_NE(t.dir.read("COMMON/ERROR.LOG").find("opening file - C:\\FILES\\A1\\files.bbs"), std::string::npos);
    // Takes away what the first call printed, so that the check below sees the output of the empty
    // listing alone.
    t.output();
    t.dir.write("FILES/A1/files.bbs", "");
    list();
    t.expect_output("\r\nNo files listed in this directory.");
}

// A listing shorter than a screen: the page prompt comes after its last line.
TEST_F(ListingView, ShortListingPromptsAfterItsLastLine) {
    // Three lines fit on the screen, yet the page prompt still comes first. The first Enter erases
    // it and brings the end prompt, and the second Enter quits there.
    listing(entries(3));
    keys({"\r", "\r"});
    list();
    t.expect_output("\033[2J\033[H" + joined(entries(3)) + kPagePrompt + "\r\r\033[K" + "\r\033[K" + kEndPrompt + "\r");
    // Line counts are indexed from 0, so entry 0 belongs to area 1.
    EXPECT_EQ(t.n.files.line_count[0], 3);
}

TEST_F(ListingView, PagesForwardAndQuits) {
    t.n.call.user.screen_lines = 10;  // nine lines a page
    const std::vector<std::string> lines = entries(30);
    listing(lines);
    // Enter and "y" both go on, showing FILE01-09, FILE10-18 and FILE19-27; "q" then quits at the
    // third page prompt.
    keys({"\r", "y", "q"});
    list();
    // The Q's own CR is pending output, which quitting discards.
    t.expect_output("\033[2J\033[H" + joined(lines, 0, 9) + kPagePrompt + "\r\r\033[K" + joined(lines, 9, 18) + kPagePrompt +
                    "\r\r\033[K" + joined(lines, 18, 27) + kPagePrompt);
    // FILE28 to FILE30 were never drawn, but the count still covers the whole listing.
    EXPECT_EQ(t.n.files.line_count[0], 30);
}

// "E" and "U" need enhanced ANSI: without it they go on as Enter does.
TEST_F(ListingView, EndAndUpNeedEnhancedAnsi) {
    t.n.call.user.screen_lines = 10;
    const std::vector<std::string> lines = entries(30);
    listing(lines);
    // Both keys are accepted and turn one page forward, so the expected output is the same as for
    // Enter and "y" in the test above.
    keys({"e", "u", "q"});
    list();
    t.expect_output("\033[2J\033[H" + joined(lines, 0, 9) + kPagePrompt + "\r\r\033[K" + joined(lines, 9, 18) + kPagePrompt +
                    "\r\r\033[K" + joined(lines, 18, 27) + kPagePrompt);
}

// With enhanced ANSI, "E" goes to the end and pages backward, inserting each
// line at the top; "D" turns forward again.
TEST_F(ListingView, EndPagesBackwardWithEnhancedAnsi) {
    t.n.call.user.flags |= uf_enhanced;
    t.n.call.user.screen_lines = 10;
    const std::vector<std::string> lines = entries(30);
    listing(lines);
    keys({"e", "d", "q"});
    list();
    // Goes to the top left corner, inserts an empty line there, which pushes the page down, and
    // returns to the corner to draw into it.
    const std::string insert = "\033[1;1f\033[1L\033[1;1f";
    // A backward page is built from its bottom line up: FILE30 goes onto the cleared screen
    // without an insert, then FILE29 down to FILE22 (indexes 28 to 21) are inserted above it,
    // which makes nine lines.
    std::string back = lines[29];
    for (int i = 28; i >= 21; --i) back += insert + lines[static_cast<size_t>(i)];
    const std::string out = t.output();
    const std::string first = "\033[2J\033[H" + joined(lines, 0, 9) + kPagePrompt + "\r\033[2J\033[H" + back;
    // Only the beginning is compared exactly; what "D" draws afterwards is checked below by its
    // first step.
    ASSERT_EQ(out.substr(0, first.size()), first) << test::visible(out);
    // Going backward, the prompt stands in an inserted line at the top. "D" must first move the
    // cursor nine lines down, below the page, before drawing can go forward again.
    EXPECT_NE(out.find(insert + kPagePrompt + "\r\033[9B"), std::string::npos) << test::visible(out);
}

// Backward at the first line with nothing left to draw (a one-line listing
// sent to its end, or a key typed at the top prompt) the view waits for the
// caller's next key instead of running round.
TEST_F(ListingView, BackwardAtTheFirstLineWaitsForTheNextKey) {
    t.n.call.user.flags |= uf_enhanced;
    const std::vector<std::string> one = entries(1);
    listing(one);
    // "e" clears the screen, and nothing more is expected after that. The "q" must then be read as
    // the answer; a view that kept looping would never get to it.
    keys({"e", "q"});
    list();
    t.expect_output("\033[2J\033[H" + one[0] + kPagePrompt + "\r\033[2J\033[H");

    // Without "More" the three lines run straight to the end prompt, so "e" is typed there. "x" is
    // no command of the top prompt and adds no text, and "q" then leaves.
    t.n.call.user.flags &= static_cast<uint16_t>(~uf_more);
    const std::vector<std::string> three = entries(3);
    listing(three);
    keys({"e", "x", "q"});
    list();
    const std::string insert = "\033[1;1f\033[1L\033[1;1f";
    t.expect_output("\033[2J\033[H" + joined(three) + "\r\033[K" + kEndPrompt + "\r\033[2J\033[H" + insert + three[2] + insert +
                    three[1] + insert + three[0] + insert + "Top of File List. (D)own, (E)nd, (V)iew, (H)elp, (Q)uit? " +
                    "\r\r");
}

// Leaving mark mode at the top of a backward listing without "More" prompts
// says where the view stands, in color 12 sent as its escape.
TEST_F(ListingView, MarkModeAtTheTopRepeatsTheTopPromptInRed) {
    // Assigned as a whole, which drops the "More" flag set by the fixture. Keys then go: "e" to
    // page backward to the top, "m" to enter mark mode, Enter to leave it, "q" to quit.
    t.n.call.user.flags = uf_ansi_mono | uf_enhanced | uf_hotkeys;
    const std::vector<std::string> three = entries(3);
    listing(three);
    keys({"e", "m", "\r", "q"});
    list();
    const std::string out = t.output();
    const std::string tail = "\r\033[s\033[K\x18\x19 keys to scroll, spacebar to Mark or Unmark, (Enter) when done.\r"
                             "\033[u\033[K\033[K\033[1;31mTop of File List. (^D)own, (^E)nd, (M)ark, (Q)uit?\r\033[0;37m";
    // Needed before the subtraction below: sizes are unsigned, so with a shorter output the start
    // position would wrap round and substr would throw instead of the test failing plainly.
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(test::visible(out.substr(out.size() - tail.size())), test::visible(tail));
}

TEST_F(ListingView, TopStartsAgain) {
    t.n.call.user.screen_lines = 10;
    const std::vector<std::string> lines = entries(30);
    listing(lines);
    // "t" clears the screen and draws the first page anew, so FILE01 to FILE09 appear twice before
    // "q" quits.
    keys({"t", "q"});
    list();
    t.expect_output("\033[2J\033[H" + joined(lines, 0, 9) + kPagePrompt + "\r\033[2J\033[H" + joined(lines, 0, 9) + kPagePrompt);
}

// Mark mode: the arrows move over the page's lines, the space bar marks and
// unmarks; headings and empty lines are never marked.
TEST_F(ListingView, MarkingAndUnmarking) {
    std::vector<std::string> lines = entries(3);
    // The heading moves the entries up by one: lines[1] is now FILE01, lines[2] FILE02 and
    // lines[3] FILE03, with the empty line at index 4.
    lines.insert(lines.begin(), "-The files\r\n");
    lines.push_back("\r\n");
    listing(lines);
    keys({"m", "\033[A\033[A \033[A \033[A \033[A \033[A\033[B\033[B \r", "q"});
    list();
    const std::string help =
        "\033[s\033[K\x18\x19 keys to scroll, spacebar to Mark or Unmark, (Enter) when done.\r";
    // A toggled line is redrawn in place: CR to its start, the text in its new look, the LF that
    // ends it, then one line up again, so the cursor stays on the line just marked.
    const std::string mark3 = "\r\033[7mFILE03.ZIP          300  01-05-94  Number 3\r\033[0m\n\033[1A";
    const std::string mark2 = "\r\033[7mFILE02.ZIP          200  01-05-94  Number 2\r\033[0m\n\033[1A";
    const std::string mark1 = "\r\033[7mFILE01.ZIP          100  01-05-94  Number 1\r\033[0m\n\033[1A";
    const std::string plain2 = "\r" + lines[2] + "\033[1A";
    t.expect_output("\033[2J\033[HThe files\r\n" + joined(lines, 1) + kPagePrompt + "\r" + help +
                    // up twice to FILE03 (the empty line cannot be marked), mark it, up, mark
                    // FILE02, up, mark FILE01, up to the heading (nothing), up (the top: no move),
                    // down twice to FILE02 and unmark it
                    "\033[1A\033[1A" + mark3 + "\033[1A" + mark2 + "\033[1A" + mark1 + "\033[1A" +
                    "\033[1B\033[1B" + plain2 + "\033[u\033[K" + kPagePrompt);
    // Marks keep the order in which they were made. FILE03, FILE02 and FILE01 were marked in turn
    // and FILE02 was taken out again, which leaves FILE03 first and FILE01 second.
    ASSERT_EQ(t.n.files.marked.size(), 2u);
    EXPECT_EQ(std::string(slot_text(t.n.files.marked[0].line)), lines[3]);
    EXPECT_EQ(std::string(slot_text(t.n.files.marked[1].line)), lines[1]);
    EXPECT_EQ(t.n.files.marked[0].area, 0);
}

// Marks are rebuilt from the marked list when the listing is read again, and
// marking stops at 20 entries.
TEST_F(ListingView, MarksComeBackAndTheListHoldsTwenty) {
    const std::vector<std::string> lines = entries(3);
    listing(lines);
    // Fills the list to its limit. Entry 0 is FILE02 of the listed area and must show as marked
    // when the page is drawn; the others belong to area 2 and only take up room.
    for (int i = 0; i < kMaxMarked; ++i) {
        MarkedEntry e{};
        set_slot(e.line, i == 0 ? lines[1] : "OTHER" + std::to_string(i) + ".ZIP 1 01-01-94 x\r\n");
        e.area = static_cast<int16_t>(i == 0 ? 0 : 1);
        t.n.files.marked.push_back(e);
    }
    // From below the page, one arrow up reaches FILE03. The space bar then tries to mark it while
    // the list is full, so neither the list nor the line may change.
    keys({"m", "\033[A \r", "q"});
    list();
    const std::string out = t.output();
    EXPECT_NE(out.find("\033[7mFILE02.ZIP          200  01-05-94  Number 2\r\033[0m\n"), std::string::npos);
    EXPECT_EQ(t.n.files.marked.size(), static_cast<size_t>(kMaxMarked));  // FILE03 did not fit
    EXPECT_EQ(out.find("\033[7mFILE03"), std::string::npos);
}

TEST(ToggleMark, UnmarkingKeepsTheOtherAreasEntries) {
    TestNode t;
    install_areas(t);
    ListLine a{"SAME.ZIP 1 01-01-94 in area 1\r\n", 0};
    MarkedEntry other{};
    set_slot(other.line, "KEEP.ZIP 1 01-01-94 in area 2\r\n");
    other.area = 1;
    t.n.files.marked.push_back(other);
    // The same call marks and unmarks: the first adds an entry beside the one of area 2, the
    // second removes that entry again. It returns true when the mark was changed, and false for
    // headings and empty lines.
    ASSERT_TRUE(toggle_mark(t.n, a));
    EXPECT_EQ(t.n.files.marked.size(), 2u);
    ASSERT_TRUE(toggle_mark(t.n, a));
    ASSERT_EQ(t.n.files.marked.size(), 1u);
    EXPECT_EQ(t.n.files.marked[0].area, 1);
    ListLine heading{"-Heading\r\n", 0}, blank{"\r\n", 0};
    EXPECT_FALSE(toggle_mark(t.n, heading));
    EXPECT_FALSE(toggle_mark(t.n, blank));
    // Removes by position in the marked list, not by name or area.
    remove_marked(t.n, 0);
    EXPECT_TRUE(t.n.files.marked.empty());
}

TEST(ChooseFileArea, AnswersOfTheAreaPrompt) {
    TestNode t;
    // Area 3 now needs level 50, so the answers cover the refusals in turn: 9 is beyond 1-3, "x"
    // is no number, and 3 is closed to this caller. Each brings the prompt back; 2 is accepted,
    // and Enter leaves.
    install_areas(t, test::three_areas(true));
    t.n.call.user.flags = uf_level_lo;  // Expert: no area screen
    t.dir.write("FILES/A2/files.bbs", "");
    int64_t at = t.clock.now_ms();
    for (const char* k : {"9\r", "x\r", "3\r", "2\r", "\r"}) t.type_at(at += 3000, k);
    choose_file_area(t.n);
    const std::string prompt = "\r\nFile directories: (1-3), (L)ist, (Enter)=none? ";
    t.expect_output(prompt + "9\r\r\nEntry out of range!" + prompt + "X\r\r\nInvalid entry!" + prompt +
                    "3\r\r\nYou do not have access to that area!" + prompt +
                    "2\r\r\n\r\nNo files listed in this directory." + prompt + "\r\r\n");
    // The area chosen last stays current after Enter leaves the prompt. The index counts from 0,
    // so area 2 is 1.
    EXPECT_EQ(t.n.files.current, 1);
    EXPECT_EQ(t.n.term.cur_file_area_name, "Games");
}

// The mouse caller gets the area screen once a question, and a click on an
// area lists it; [ Quit ] (or Q) leaves.
TEST(ChooseFileArea, MouseCallerClicksAnArea) {
    TestNode t;
    install_areas(t);
    test::mouse_caller(t);
    test::install_mousecfg(t);
    // The area screen is a short marker text, so the output shows when it was drawn: once before
    // the click and once more after area 2 was listed, for the question that "q" answers.
    t.dir.write("BBS/SCREENS/M_FILES.ANC", "[AREAS]");
    t.dir.write("FILES/A2/files.bbs", "");
    int64_t at = t.clock.now_ms();
    for (const std::string& k : {test::left(3, 2), std::string("q")}) t.type_at(at += 3000, k);
    choose_file_area(t.n);
    const std::string out = t.output();
    EXPECT_EQ(out, "\033[2J\033[H[AREAS]\r\nNo files listed in this directory.\033[2J\033[H[AREAS]") << test::visible(out);
    EXPECT_EQ(t.n.files.current, 1);
}

// ---- the marked list --------------------------------------------------------------

void mark(TestNode& t, const std::string& line, int16_t area) {
    // Puts the entry straight into the marked list, past toggle_mark, so the line need not stand
    // in a listing. The area counts from 0.
    MarkedEntry e{};
    set_slot(e.line, line);
    e.area = area;
    t.n.files.marked.push_back(e);
}

// Runs both answers on a node of their own. "n" must leave everything as it was, while "y" lets
// the caller go, deletes the extracted archive in TEMP, empties the marked list and closes the
// files menu.
TEST(CheckMarkedFiles, AsksBeforeTheMarksAreLost) {
    for (const char* answer : {"n", "y"}) {
        SCOPED_TRACE(answer);
        TestNode t;
        install_areas(t);
        t.n.call.user.flags = uf_hotkeys;
        t.n.menus.files_open = true;
        set_slot(t.n.call.user.name, "JOHN DOE");
        load_file_areas(t.n, 1);
        t.dir.write("BBS/TEMP/JOHN.ZIP", "extracted");
        mark(t, "GAME.ZIP 10 01-01-94 A game\r\n", 1);
        t.type(answer);
        // Called with 1, the question speaks of logging off; the files menu's own question asks
        // about returning.
        const bool leaves = check_marked_files(t.n, 1);
        t.expect_output("\f\rYou have the following file(s) marked for processing.\r\n\n"
                        "GAME.ZIP 10 01-01-94 A game\r\n\r\nThis data will be lost if you proceed."
                        "\r\nDo you still want to Log Off (Enter)=no? ");
        EXPECT_EQ(leaves, answer[0] == 'y');
        EXPECT_EQ(t.dir.exists("BBS/TEMP/JOHN.ZIP"), answer[0] == 'n');
        EXPECT_EQ(t.n.menus.files_open, answer[0] == 'n');
        EXPECT_EQ(t.n.files.marked.empty(), answer[0] == 'y');
    }
}

TEST(ReviewMarked, DeletesAnEntryByItsName) {
    TestNode t;
    install_areas(t);
    t.n.call.user.flags = uf_hotkeys;
    mark(t, "ONE.ZIP 1 01-01-94 one\r\n", 0);
    mark(t, "TWO.ZIP 2 01-01-94 two\r\n", 1);
    int64_t at = t.clock.now_ms();
    // "tw" is enough to find TWO.ZIP, in either case. "x" then removes nothing and gets no
    // message, while "zzz" is answered with "Invalid file name!". The list is drawn again after
    // each try, and the final Enter quits.
    for (const char* k : {"d", "tw\r", "d", "x\r", "d", "zzz\r", "\r"}) t.type_at(at += 1000, k);
    review_marked(t.n);
    const std::string list2 = "\fONE.ZIP 1 01-01-94 one\r\nTWO.ZIP 2 01-01-94 two\r\n";
    const std::string list1 = "\fONE.ZIP 1 01-01-94 one\r\n";
    const std::string prompt = "\r\n(D)elete from list, (V)iew compressed file, (Enter)=quit? ";
    const std::string ask = "\n\rFile to delete from list (Enter)=none? ";
    t.expect_output(list2 + prompt + ask + "TW\r\r\n" + list1 + prompt + ask + "X\r\r\n" + list1 + prompt + ask +
                    "ZZZ\r\r\n\r\nInvalid file name!" + list1 + prompt);
    ASSERT_EQ(t.n.files.marked.size(), 1u);
}

// ---- moving marked files ------------------------------------------------------------

class MoveMarked : public ::testing::Test {
protected:
    // Sets up one entry for each outcome: ONE.ZIP can be moved, GONE.ZIP is marked but has no
    // file, ELSE.ZIP is marked in another area, and STAY.ZIP is not marked.
    void SetUp() override {
        install_areas(t);
        t.n.call.user.flags = uf_hotkeys;
        t.n.call.user.security_level = 100;
        t.dir.write("FILES/A1/one.zip", "one");  // the name as the disk holds it
        t.dir.write("FILES/A2/files.bbs", "OLD.ZIP 1 01-01-94 already here\r\n");
        view.lines = {{"-Uploads\r\n", 0},
                      {"ONE.ZIP 3 01-01-94 one\r\n", 1},
                      {"GONE.ZIP 3 01-01-94 gone\r\n", 1},
                      {"** MOVED ** earlier\r\n", 0},
                      {"STAY.ZIP 3 01-01-94 stays\r\n", 0}};
        // Must agree with the number of lines set above, since the view is filled by hand here and
        // not by reading a listing.
        view.count = 5;
        // The file on disk is written from the view's own lines, so both agree until a test
        // changes one of them.
        std::string listing;
        for (const ListLine& l : view.lines) listing += l.text;
        t.dir.write("FILES/A1/files.bbs", listing);
        mark(t, view.lines[1].text, 0);
        mark(t, view.lines[2].text, 0);
        mark(t, "ELSE.ZIP 3 01-01-94 elsewhere\r\n", 2);
    }
    TestNode t;
    qv::ListView view;
};

TEST_F(MoveMarked, MovesTheFilesAndRewritesBothListings) {
    t.n.call.user.flags |= uf_level_lo;
    int64_t at = t.clock.now_ms();
    // "2" names the target area, and Enter takes the default yes when asked whether to delete the
    // entry of the missing GONE.ZIP.
    for (const char* k : {"2\r", "\r"}) t.type_at(at += 1000, k);
    move_marked(t.n, view);
    const std::string out = t.output();
    EXPECT_NE(out.find("\r\nArea# to move files to (1-3), (L)ist, (Q)uit? 2\r\r\n"), std::string::npos);
    EXPECT_NE(out.find("\r\nMoving C:\\FILES\\A1\\ONE.ZIP to C:\\FILES\\A2\\ONE.ZIP"), std::string::npos);
    EXPECT_NE(out.find("\r\nGONE.ZIP not found\r\nDelete this entry, (Enter)=yes? Y\r\n"), std::string::npos);
    EXPECT_NE(out.find("\r\nELSE.ZIP is not in current file area, cannot move"), std::string::npos);
    EXPECT_NE(out.find("\r\nUpdating file listings\r\n"), std::string::npos);
    EXPECT_FALSE(t.dir.exists("FILES/A1/one.zip"));
    // The source was one.zip on disk; the moved file takes its name from the listing entry, in
    // capitals.
    EXPECT_EQ(t.dir.read("FILES/A2/ONE.ZIP"), "one");
    EXPECT_EQ(t.dir.read("FILES/A2/files.bbs"), "OLD.ZIP 1 01-01-94 already here\r\nONE.ZIP 3 01-01-94 one\r\n");
    // Besides ONE.ZIP and GONE.ZIP, the older "** MOVED **" line is dropped in the rewriting. The
    // heading and the unmarked entry keep their order.
    EXPECT_EQ(t.dir.read("FILES/A1/files.bbs"), "-Uploads\r\nSTAY.ZIP 3 01-01-94 stays\r\n");
    EXPECT_EQ(t.n.files.line_count[1], 1);
    EXPECT_TRUE(t.n.files.marked.empty());
}

// What another node appended to the listing while the SysOp looked at it
// stays when the listing is written back without the moved files.
TEST_F(MoveMarked, LinesAddedMeanwhileStay) {
    t.n.call.user.flags |= uf_level_lo;
    // LATE.ZIP is added to the file but not to the view. Writing the view's five lines back would
    // lose it, so the result has to be based on what the file holds now.
    t.dir.write("FILES/A1/files.bbs", t.dir.read("FILES/A1/files.bbs") + "LATE.ZIP 9 01-01-94 uploaded meanwhile\r\n");
    int64_t at = t.clock.now_ms();
    for (const char* k : {"2\r", "\r"}) t.type_at(at += 1000, k);
    move_marked(t.n, view);
    EXPECT_EQ(t.dir.read("FILES/A1/files.bbs"),
              "-Uploads\r\nSTAY.ZIP 3 01-01-94 stays\r\nLATE.ZIP 9 01-01-94 uploaded meanwhile\r\n");
    // The view shows where the moved and dropped entries were.
    EXPECT_EQ(view.lines[1].text, "** MOVED **\r\n");
    // Lines keep their places in the view: a moved or dropped entry is overwritten with the
    // marker, not erased, so STAY.ZIP is still at index 4.
    EXPECT_EQ(view.lines[2].text, "** MOVED **\r\n");
    EXPECT_EQ(view.lines[4].text, "STAY.ZIP 3 01-01-94 stays\r\n");
}

// Moving to the area the files are in logs an error; only the dropped entry
// leaves the listing.
TEST_F(MoveMarked, ToItsOwnAreaLogsAnError) {
    t.n.call.user.flags |= uf_level_lo;
    int64_t at = t.clock.now_ms();
    // Area 1 is both source and target. The "y" answers the question about GONE.ZIP, which comes
    // up even though the move of ONE.ZIP failed.
    for (const char* k : {"1\r", "y"}) t.type_at(at += 1000, k);
    move_marked(t.n, view);
    EXPECT_NE(t.dir.read("COMMON/ERROR.LOG").find("moving C:\\FILES\\A1\\ONE.ZIP to C:\\FILES\\A1\\ONE.ZIP"),
              std::string::npos);
    EXPECT_EQ(t.dir.read("FILES/A1/one.zip"), "one");
    // ONE.ZIP keeps its entry because its file was not moved; GONE.ZIP and the older "** MOVED **"
    // line are gone.
    EXPECT_EQ(t.dir.read("FILES/A1/files.bbs"), "-Uploads\r\nONE.ZIP 3 01-01-94 one\r\nSTAY.ZIP 3 01-01-94 stays\r\n");
}

TEST_F(MoveMarked, OnlyForTheSysopsLevelAndWithMarks) {
    // Level 99 is one short of what is needed. Marks are present, yet the call ends without a
    // word; at level 100 an empty marked list does get a message.
    t.n.call.user.security_level = 99;
    move_marked(t.n, view);
    t.expect_output("");
    t.n.call.user.security_level = 100;
    t.n.files.marked.clear();
    move_marked(t.n, view);
    t.expect_output("\r\nNo files marked for moving!");
}

}  // namespace
}  // namespace qv
