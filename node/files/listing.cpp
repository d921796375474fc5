// Choosing a file area and the scrolling view of its listing: pages forward
// and backward, the page, end and top prompts, the keys of the view and the
// mark mode.
#include "node/files/listing.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "formats/text.h"
#include "node/comm/console.h"
#include "node/comm/display.h"
#include "node/comm/keys.h"
#include "node/comm/mouse.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/comm/log.h"
#include "node/files/file_session.h"
#include "node/users/sysop_keys.h"
#include "node/files/archives.h"
#include "node/files/file_areas.h"
#include "node/files/listing_file.h"
#include "platform/file.h"

namespace qv {

namespace {

// Lets the caller choose a file area, pages through its listing in both directions and keeps the
// marked files. choose_file_area passes a number to select_area, which makes that area current and
// calls list_area; this loads the listing into a ListView and runs a Viewer on it. Viewer::run
// draws a line per pass, and the key handlers steer it by changing the cursor, the shown count and
// the direction. Marks are held twice: in the view's lines for drawing, and in n.files.marked,
// which outlasts the view and is what review_marked works on.
constexpr int kErrOpen = 4;
constexpr int kColorError = 12;
constexpr int kColorBright = 15;
constexpr int kColorNormal = 7;
constexpr int kEnter = 13;
constexpr int kSpace = 32;
constexpr int kFlistHelp = 8;
constexpr int64_t kEmptyPauseMs = 1000;
constexpr int64_t kAccessPauseMs = 2000;
constexpr int kAnswerMax = 3;
constexpr int kNameColumn = 1;   // File color 1 from this column
constexpr int kInfoColumn = 15;  // File color 2
constexpr int kDescColumn = 33;  // File color 3
constexpr int kFileColorMarked = 4, kFileColorPrompt = 5;
constexpr uint8_t kArrowUp = 24, kArrowDown = 25;

// Goes to the top left, inserts a row that pushes the page down, and homes again, so that a
// backward view can put the preceding line above the others.
constexpr const char* kInsertTop = "\033[1;1f\033[1L\033[1;1f";

constexpr const char* kPagePrompt = "(U)p, (D)own, (T)op, (E)nd, (M)ark, (V)iew, (H)elp, (Q)uit, (Enter)=more? ";
constexpr const char* kEndPrompt = "End of File List. (U)p, (T)op, (M)ark, (V)iew, (H)elp, (Enter)=quit? ";
constexpr const char* kTopPrompt = "Top of File List. (D)own, (E)nd, (V)iew, (H)elp, (Q)uit? ";
constexpr const char* kMousePagePrompt =
    "[ Quit ]  [ ? ]  [ \x18 ]  [ \x19 ]  [ Top ]  [ End ]  [ View ]  [ Mark ]  [ More ]";
constexpr const char* kMouseEndPrompt =
    "[ Quit ]  [ ? ]  [ \x18 ]          [ Top ]           [ View ]  [ Mark ]";
constexpr const char* kMouseTopPrompt =
    "[ Quit ]  [ ? ]          [ \x19 ]           [ End ]                      [ More ]";

// The page prompt's buttons by column.
constexpr std::array<ClickColumns, 9> kPageClicks = {{
    {1, 8}, {11, 15}, {18, 22}, {25, 30}, {32, 38}, {41, 47}, {50, 57}, {60, 67}, {70, 77},
}};
// The keys stand in the order of kPageClicks: a click in columns 41 to 47 falls in the sixth range
// and gives the sixth key, E. All three mouse prompts are read through this one table, so moving a
// button means changing the prompts, the ranges and this string together.
constexpr std::string_view kPageClickKeys = "QHUDTEVM\r";

// The DOS colors as ANSI foreground numbers.
constexpr std::array<int, 8> kAnsiFg = {30, 34, 32, 36, 31, 35, 33, 37};

bool more_on(const FileSession& n) { return n.call.user.flags & uf_more; }
// Without this flag U and E count as Enter, because a backward page is built by inserting rows at
// the top of the screen.
bool enhanced(const FileSession& n) { return n.call.user.flags & uf_enhanced; }

void prompt_text(FileSession& n, const char* keyboard, const char* mouse) {
    out_color_str(n, file_color(n, kFileColorPrompt), n.call.mouse_mode ? mouse : keyboard);
}

// A key of the caller or the SysOp as it stands: arrows and the rest of the
// line are not thrown away (mark mode reads the cursor keys).
int raw_key(FileSession& n) {
    for (;;) {
        // The caller's keys are taken before the local ones. A local key goes through sysop_key
        // first, and a result that is neither positive nor one of the two special codes sends the
        // loop back to waiting.
        wait_input(n);
        if (!n.call.connected) return kKeyLost;
        const int c = caller_key(n);
        if (c >= 0) return c;
        if (!local_key_waiting(n)) continue;
        const int raw = local_get_key(n);
        const int k = raw < 0 ? -1 : sysop_key(n, raw);
        if (k == kKeyDone || k == kKeyLost) return k;
        if (k > 0) return k;
    }
}

bool key_waiting(FileSession& n) {
    // The port is polled only when nothing is buffered yet; input already received is enough to
    // answer the question.
    if (rx_count(n) == 0) serial_poll_input(n);
    return caller_input_waiting(n) || local_key_waiting(n);
}

void clear_line(FileSession& n) {
    if (ansi_any(n.call.user)) out_str(n, "\033[K");
}

// ---- drawing -------------------------------------------------------------------

void draw_colored(FileSession& n, std::string_view line) {
    std::string out;
    int column = 0;
    for (char c : line) {
        ++column;
        // The color is set just before the characters in columns 1, 15 and 33 and holds until the
        // next of them, so a line shorter than 33 characters never reaches the third color.
        if (column == kNameColumn || column == kInfoColumn || column == kDescColumn) {
            set_color(n, file_color(n, column == kNameColumn ? 1 : column == kInfoColumn ? 2 : 3));
        }
        out_char(n, static_cast<unsigned char>(c));
    }
}

}  // namespace

int file_color(const FileSession& n, int which) {
    // The five file colors lie one after another from color_file_name. The clamp keeps the index
    // inside that run: 0 reads the first and 9 the fifth.
    return n.board().colors[color_file_name + std::clamp(which, 1, 5) - 1];
}

std::string read_answer(FileSession& n, int color, int max) {
    // One byte more than max, all zero, so that the text ends in a zero even when the caller fills
    // the whole field.
    std::vector<char> buf(static_cast<size_t>(max) + 1, '\0');
    const uint8_t was = n.term.line_upper;
    // Upper-case input is switched on for this one answer. The former setting is put back
    // afterwards, since n.term is shared with the other prompts of the call.
    n.term.line_upper = 1;
    get_line_color(n, color, buf.data(), max);
    n.term.line_upper = was;
    out_str(n, "\r\n");
    return std::string(buf.data());
}

std::string key_word(const FileSession& n) { return std::string(slot_text(n.call.key_label)); }

std::string dos_color_escape(int c) {
    // Colors outside 0 to 15 become 7. The upper eight are the lower eight with the bold
    // attribute: 12 is 8 + 4, so it gives 1;31, while 4 gives 0;31. The leading 0 also ends a bold
    // or inverse left on before.
    if (c < 0 || c > 15) c = 7;
    char seq[16];
    std::snprintf(seq, sizeof seq, "\033[%d;%dm", c >= 8 ? 1 : 0, kAnsiFg[static_cast<size_t>(c & 7)]);
    return seq;
}

void draw_list_line(FileSession& n, std::string_view line, bool marked) {
    const uint16_t flags = n.call.user.flags;
    // Mono is tested first, so it wins when both ANSI flags are set. A heading loses its first
    // character in either ANSI mode, but a caller without ANSI gets the line as it is stored.
    if (flags & uf_ansi_mono) {
        if (heading_line(line)) {
            out_str(n, line.substr(1));
        } else if (marked && !line.empty()) {
            out_str(n, "\033[7m");
            // The last character goes out after the attributes are reset, so the inverse bar
            // covers everything but that one.
            out_str(n, line.substr(0, line.size() - 1));
            out_str(n, "\033[0m");
            out_str(n, line.substr(line.size() - 1));
        } else {
            out_str(n, line);
        }
        return;
    }
    if (flags & uf_ansi_color) {
        if (marked) {
            out_str(n, dos_color_escape(file_color(n, kFileColorMarked)));
            out_str(n, line);
            reset_color(n);
        } else if (heading_line(line)) {
            out_color_str(n, kColorBright, line.substr(1));
        } else {
            draw_colored(n, line);
        }
        return;
    }
    out_str(n, line);
}

void show_area_screen(FileSession& n) { showa(n, scr_screens, n.call.mouse_mode ? "M_FILES" : "FILES"); }

// ---- marks ---------------------------------------------------------------------

bool toggle_mark(FileSession& n, ListLine& line) {
    FileAreas& fa = n.files;
    // Only file entries can be marked, not headings or other text. False means that nothing
    // changed, so the caller need not redraw the line.
    if (!entry_line(line.text) || !fa.marking) return false;
    if (line.marked) {
        line.marked = 0;
        // Entries are found by same_entry, on their first 13 characters, and whatever matches
        // goes. Unmarking comes before the limit check below, so a full list can still be made
        // shorter.
        std::erase_if(fa.marked, [&](const MarkedEntry& e) { return same_entry(e.line, line.text); });
        return true;
    }
    if (static_cast<int>(fa.marked.size()) >= kMaxMarked) return false;
    line.marked = 1;
    MarkedEntry e{};
    set_slot(e.line, line.text);
    // The area is stored with the line, because list_area sets the marks again only for entries
    // whose area is the one being shown.
    e.area = static_cast<int16_t>(fa.current);
    fa.marked.push_back(e);
    return true;
}

namespace {

// ---- the view ---------------------------------------------------------------------

class Viewer {
public:
    // Both arguments are kept as references: the session and the ListView must outlive the Viewer,
    // and list_area reads nothing back from the view after run.
    Viewer(FileSession& n, ListView& v) : n_(n), v_(v) {}
    void run();

private:
    // Whether the loop in run goes on or the view is closed.
    enum class Step { go, end };
    Step page_full();
    Step at_end();
    void draw(int index) { draw_list_line(n_, v_.lines[static_cast<size_t>(index)].text, v_.lines[static_cast<size_t>(index)].marked); }
    bool draw_next_more_off();
    bool draw_next();
    int key();
    int click_key();
    int key_down();
    int key_up();
    void key_help();
    void mark_mode();
    void view();
    bool can_mark() const;

    FileSession& n_;
    ListView& v_;
};

void Viewer::run() {
    // Forward, the cursor is the index of the next line to draw; backward, it is the next line to
    // put on top. shown counts the lines drawn on the current page.
    v_.cursor = v_.shown = 0;
    v_.backward = false;
    v_.first_back = true;
    cls(n_);
    if (ansi_color(n_.call.user)) out_str(n_, "\033[1m");
    for (;;) {
        if (!test_cd(n_)) return;
        // Keys are looked for before every line, so a caller can break into a page while it is
        // being drawn. Here only S and Q end the view; N does so at the page prompt.
        if (key_waiting(n_)) {
            const int r = key();
            if (r == kKeyLost) return;
            if (r == kEnter) out_char(n_, '\r');
            if (r == 'S' || r == 'Q') {
                dumpXbuf(n_);
                return;
            }
        }
        // The full page is tested before the end of the list. With 10 lines and a page of 10, the
        // caller first gets the page prompt, and after Enter the end prompt.
        if (v_.shown >= v_.page_len && more_on(n_)) {
            if (page_full() == Step::end) return;
            continue;
        }
        // Without page stops the count just starts again, and the end of each page serves as the
        // point where the output is allowed to drain.
        if (!more_on(n_) && v_.shown >= v_.page_len) {
            drain_output(n_);
            v_.shown = 0;
        }
        if (!v_.backward && v_.cursor >= v_.count) {
            if (at_end() == Step::end) return;
            continue;
        }
        // Backward at the first line (at the top prompt, or sent there by a
        // key) there is nothing to draw until the caller types.
        const bool drew = more_on(n_) ? draw_next() : draw_next_more_off();
        if (!drew) wait_input(n_);
    }
}

Viewer::Step Viewer::page_full() {
    if (!v_.backward) {
        drain_output(n_);
        prompt_text(n_, kPagePrompt, kMousePagePrompt);
    } else if (v_.cursor > 0) {
        if (v_.first_back) {
            out_str(n_, kInsertTop);
        } else {
            v_.first_back = true;
            out_char(n_, '\r');
        }
        drain_output(n_);
        prompt_text(n_, kPagePrompt, kMousePagePrompt);
    } else {
        // The backward view has reached the first line. The terminal cursor goes down to the foot
        // of the page and the view turns forward, with the line after the first page as the next
        // one to draw.
        for (int i = 0; i < v_.page_len - 1; ++i) out_str(n_, "\033[1B");
        clear_line(n_);
        prompt_text(n_, kPagePrompt, kMousePagePrompt);
        v_.cursor = v_.page_len;
        v_.backward = false;
    }
    const int r = key();
    dumpRbuf(n_);
    if (r == kKeyLost || r == 'N' || r == 'S' || r == 'Q') {
        dumpXbuf(n_);
        // A backward view has its prompt above the lines, so the screen is cleared before other
        // text follows.
        if (v_.backward) cls(n_);
        return Step::end;
    }
    // Only these answers start a new page here. After a key that returns 0, such as M, shown is
    // still full, so run comes straight back and the prompt is printed again.
    if (r == 'Y' || r == kEnter) {
        out_str(n_, "\r");
        clear_line(n_);
        v_.shown = 0;
    }
    return Step::go;
}

Viewer::Step Viewer::at_end() {
    drain_output(n_);
    out_char(n_, '\r');
    clear_line(n_);
    prompt_text(n_, kEndPrompt, kMouseEndPrompt);
    int r = key();
    dumpRbuf(n_);
    // At the end Enter has nothing more to show and closes the view. Keys that move the cursor
    // back return to run, which draws from there.
    if (r == kEnter) r = 'Q';
    if (r == kKeyLost || r == 'S' || r == 'Q') {
        if (v_.backward) cls(n_);
        return Step::end;
    }
    return Step::go;
}

// True when a line was drawn.
bool Viewer::draw_next() {
    if (!v_.backward) {
        if (v_.cursor >= v_.count || v_.shown >= v_.page_len) return false;
        draw(v_.cursor++);
        ++v_.shown;
        return true;
    }
    if (v_.cursor <= 0 || v_.shown >= v_.page_len) return false;
    if (v_.shown > 0) out_str(n_, kInsertTop);
    draw(v_.cursor--);
    ++v_.shown;
    if (v_.cursor == 0) {
        out_str(n_, kInsertTop);
        draw(0);
        v_.shown = v_.page_len;
    }
    return true;
}

// True when a line was drawn; reaching the first line backward ends with the
// top prompt.
bool Viewer::draw_next_more_off() {
    if (!v_.backward) {
        if (v_.cursor >= v_.count) return false;
        draw(v_.cursor++);
        ++v_.shown;
        return true;
    }
    if (v_.cursor <= 0) return false;
    out_str(n_, kInsertTop);
    draw(v_.cursor--);
    if (v_.cursor == 0) {
        out_str(n_, kInsertTop);
        draw(0);
        out_str(n_, kInsertTop);
        // With page stops off page_full is not called, so the top prompt is printed here. Later
        // passes draw nothing and wait for a key.
        prompt_text(n_, kTopPrompt, kMouseTopPrompt);
    }
    return true;
}

// ---- keys -------------------------------------------------------------------------

int Viewer::click_key() {
    const int button = read_mouse_report(n_);
    if (button == 0) return 0;
    return choice_click(n_, kPageClicks, kPageClickKeys);
}

int Viewer::key_down() {
    if (!v_.backward) return kEnter;
    std::string down = "\033[" + std::to_string(v_.page_len) + "B";
    out_str(n_, down);
    int step = v_.page_len + 1;
    if (more_on(n_) && v_.shown >= v_.page_len) step = v_.page_len;
    if (!more_on(n_) && v_.cursor == 0) step = v_.page_len - 1;
    v_.cursor = std::min(v_.cursor + step, v_.count);
    v_.shown = 0;
    v_.backward = false;
    return 'D';
}

int Viewer::key_up() {
    if (v_.backward || !enhanced(n_)) return kEnter;
    // Nothing lies above the first page, so U goes on like Enter. Past this test the cursor is at
    // least page_len + 1, and neither subtraction below goes under 0.
    if (v_.cursor <= v_.page_len) return kEnter;
    if (!more_on(n_)) {
        v_.cursor -= v_.page_len + 1;
    } else {
        v_.cursor -= v_.page_len;
        out_str(n_, "\033[1;1f");
    }
    v_.cursor = std::max(v_.cursor, 0);
    v_.shown = 0;
    v_.backward = true;
    v_.first_back = true;
    return 'U';
}

void Viewer::key_help() {
    show_help(n_, kFlistHelp);
    cls(n_);
    // The help text has replaced the page, so the cursor goes back to where the page began: a page
    // up for a forward view, a page down for a backward one, held inside the list.
    if (!v_.backward) {
        v_.cursor = std::max(v_.cursor - v_.page_len, 0);
    } else {
        v_.cursor = std::min(v_.cursor + v_.page_len, std::max(v_.count - 1, 0));
    }
    v_.shown = 0;
}

void Viewer::view() {
    if (n_.call.user.security_level < n_.view_security) return;
    out_str(n_, "\033[s");
    view_archive(n_, {});
    // The page is drawn again from its first line.
    cls(n_);
    if (!v_.backward) v_.cursor = std::max(v_.cursor - v_.shown, 0);
    v_.shown = 0;
}

int Viewer::key() {
    int k = get_key(n_);
    if (k == kKeyLost) return kKeyLost;
    // No key, or a key that the SysOp functions have dealt with, counts as Enter.
    if (k == 0 || k == kKeyDone) k = kEnter;
    out_char(n_, '\r');
    if (k == kKeyMouse) {
        n_.term.mouse_clicked = 0;
        k = click_key();
        if (k == 0) return 0;
    }
    switch (upper(k)) {
    case kEnter:
        if (!v_.backward && v_.cursor >= v_.count) v_.shown = 0;
        return kEnter;
    case 'D': return key_down();
    case 'E':
        if (!enhanced(n_)) return kEnter;
        cls(n_);
        // Starts from the last line and fills the page upwards, so the list's final page appears
        // without drawing what comes before it.
        v_.cursor = std::max(v_.count - 1, 0);
        v_.shown = 0;
        v_.backward = true;
        v_.first_back = true;
        return 'E';
    case 'T':
        cls(n_);
        v_.cursor = 0;
        v_.shown = 0;
        v_.backward = false;
        return 'T';
    case 'U': return key_up();
    case 'M':
        mark_mode();
        return 0;
    case '*':
        move_marked(n_, v_);
        return 0;
    case 'H':
        key_help();
        return 'H';
    // Waits for one more key and returns it as it comes: a pause that any key ends.
    case 'P': return get_key(n_);
    case 'V':
        view();
        return 'V';
    case 'Y':
        v_.shown = 0;
        return 'Y';
    case 'N': case 'Q': case 'S': return upper(k);
    default:
        // Any other key works like Enter and starts a new page, and the rest of the typed input is
        // thrown away.
        v_.shown = 0;
        dumpRbuf(n_);
        return kEnter;
    }
}

// ---- mark mode --------------------------------------------------------------------

bool Viewer::can_mark() const {
    if (!n_.files.marking) return false;
    // A forward view without page stops that has drawn nothing yet has no line to put the cursor
    // on.
    return !(!v_.backward && v_.cursor == 0 && !more_on(n_));
}

// The cursor starts on the prompt row; the arrows move it over the lines of
// the page and the space bar marks or unmarks the line under it.
void Viewer::mark_mode() {
    if (!can_mark()) return;
    out_str(n_, "\033[s");
    clear_line(n_);
    const std::string help = std::string(1, static_cast<char>(kArrowUp)) + static_cast<char>(kArrowDown) +
                             " keys to scroll, spacebar to Mark or Unmark, (Enter) when done.\r";
    out_color_str(n_, file_color(n_, kFileColorPrompt), help);
    // Rows are counted from the prompt row: forward the lines lie above it,
    // backward below it.
    const int above = v_.backward ? 0 : std::min(v_.page_len, v_.cursor);
    const int below = v_.backward ? std::max(0, std::min(v_.page_len, v_.count - 1 - v_.cursor)) : 0;
    const int lowest = -above, highest = below;
    int offset = 0;  // negative: rows above the prompt row
    for (;;) {
        const int k = raw_key(n_);
        if (k == kKeyLost) return;
        if (k == kEnter) break;
        if (k == kKeyUp && offset > lowest) {
            --offset;
            out_str(n_, "\033[1A");
        } else if (k == kKeyDown && offset < highest) {
            ++offset;
            out_str(n_, "\033[1B");
        } else if (k == kSpace && offset != 0) {
            const int index = v_.cursor + offset;
            if (index < 0 || index >= v_.count) continue;
            ListLine& line = v_.lines[static_cast<size_t>(index)];
            if (!toggle_mark(n_, line)) continue;
            out_char(n_, '\r');
            draw(index);
            // Drawing the line leaves the terminal cursor a row lower; it goes back up so that the
            // row and offset still agree.
            out_str(n_, "\033[1A");
        }
    }
    out_str(n_, "\033[u");
    clear_line(n_);
    // In this state run only waits for a key and prints nothing, so the top prompt that the help
    // line wrote over has to be put back here.
    if (v_.backward && !more_on(n_) && v_.cursor == 0) {
        clear_line(n_);
        out_str(n_, dos_color_escape(kColorError));
        out_str(n_, "Top of File List. (^D)own, (^E)nd, (M)ark, (Q)uit?\r");
        out_str(n_, dos_color_escape(kColorNormal));
    }
}

// ---- choosing an area ----------------------------------------------------------

// The answer of the area prompt: a key word, a number, or nothing.
void select_area(FileSession& n, int area) {
    FileAreas& fa = n.files;
    // Checked here for typed numbers and clicks alike; a refused area leaves the current one
    // unchanged.
    if (!area_visible(n, area)) {
        out_color_str(n, kColorError, "You do not have access to that area!");
        wait_ms(n, kAccessPauseMs);
        return;
    }
    // Must be set before list_area, which uses the current area to store the line count and to
    // pick the marks that belong to this listing.
    fa.current = area;
    n.term.cur_file_area_name = std::string(slot_text(fa.table[static_cast<size_t>(area)].title));
    list_area(n, area_path(n, area) + "files.bbs");
}

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void choose_file_area(FileSession& n) {
    // With the mouse the screen comes with every question.
    if (prompt_level(n.call.user) == PromptLevel::regular && !n.call.mouse_mode) show_area_screen(n);
    while (test_cd(n)) {
        if (n.call.mouse_mode) {
            show_area_screen(n);
            const int item = list_click(n, ClickList::file_areas);
            if (item == kClickQuit) return;
            // A click that hits no area is ignored, and the next pass shows the screen again.
            if (item >= 0 && item < area_count(n)) select_area(n, item);
            continue;
        }
        const std::string prompt =
            "\r\nFile directories: (1-" + std::to_string(area_count(n)) + "), (L)ist, (" + key_word(n) + ")=none? ";
        out_color_str(n, n.call.prompt_color, prompt);
        const std::string a = upper(read_answer(n, n.board().colors[color_input], kAnswerMax));
        if (a.empty() || a == "Q") return;
        if (a == "L") {
            show_area_screen(n);
            continue;
        }
        // This keeps std::stoi from throwing on text. The answer is limited to three characters,
        // so the number cannot overflow either.
        if (!all_digits(a)) {
            out_color_str(n, kColorError, "Invalid entry!");
            continue;
        }
        const int number = std::stoi(a);
        if (number < 1 || number > area_count(n)) {
            out_color_str(n, kColorError, "Entry out of range!");
            continue;
        }
        // Areas are numbered from 1 on the screen and from 0 in the table.
        select_area(n, number - 1);
    }
}

void list_area(FileSession& n, const std::string& listing) {
    FileAreas& fa = n.files;
    fa.page_len = n.call.user.screen_lines - 1;
    plat::File f;
    // This first open only tells a missing listing, which is logged, from an empty one, which the
    // caller is told about. The text is read by path further down.
    if (plat::open_file(f, n.paths.resolve(listing), plat::Access::read, plat::Share::deny_none) !=
        plat::IoErr::ok) {
        errlog(n, kErrOpen, listing);
        return;
    }
    const int64_t size = f.size();
    if (size <= 0) {
        out_color_str(n, kColorError, "\r\nNo files listed in this directory.");
        wait_ms(n, kEmptyPauseMs);
        return;
    }
    f.close();
    // The viewer depends on cursor movement, so a caller without ANSI gets the listing as plain
    // text, without marks.
    if (!ansi_any(n.call.user)) {
        show(n, listing);
        return;
    }
    std::string text;
    if (!plat::read_whole_file(n.paths.resolve(listing), text)) {
        errlog(n, kErrOpen, listing);
        return;
    }
    ListView v;
    for (std::string& line : split_text_lines(text, kListingLineMax)) v.lines.push_back({std::move(line), 0});
    v.count = static_cast<int>(v.lines.size());
    if (fa.current >= 0 && fa.current < area_count(n))
        fa.line_count[static_cast<size_t>(fa.current)] = static_cast<uint16_t>(std::min(v.count, 0xFFFF));
    // The view is built anew on each visit, so the marks made earlier are carried over from the
    // caller's list.
    for (const MarkedEntry& e : fa.marked) {
        if (e.area != fa.current) continue;
        for (ListLine& l : v.lines)
            if (same_entry(slot_text(e.line), l.text)) l.marked = 1;
    }
    // A screen length below 10 is taken as 10 in page arithmetic.
    const int page = std::max(int{n.call.user.screen_lines}, 10) - 1;
    // A list shorter than the screen is one page of its own length. A 25-line screen gives 24;
    // with 6 lines in the list the page is 6, and a screen length of 5 gives 9.
    v.page_len = std::min(v.count, page);
    Viewer(n, v).run();
}

// ---- the marked list ----------------------------------------------------------------

void remove_marked(FileSession& n, int index) {
    std::vector<MarkedEntry>& m = n.files.marked;
    // An index outside the list is ignored. Removing an entry moves the later ones down by one, so
    // indexes held from before are no longer valid.
    if (index < 0 || index >= static_cast<int>(m.size())) return;
    m.erase(m.begin() + index);
}

void show_marked(FileSession& n) {
    for (const MarkedEntry& e : n.files.marked) draw_list_line(n, slot_text(e.line), false);
    out_str(n, "\r\n");
}

namespace {

void delete_from_list(FileSession& n) {
    constexpr int kDeleteMax = 14;
    out_color_str(n, n.call.prompt_color, "\n\rFile to delete from list (" + key_word(n) + ")=none? ");
    const std::string a = upper(read_answer(n, n.call.input_color, kDeleteMax));
    // An empty answer or a single character deletes nothing, as one letter would match too many
    // names.
    if (a.size() < 2) return;
    FileAreas& fa = n.files;
    // An answer that begins with the caller's work name also concerns his archive of extracted
    // files, so that is dropped first; the list is searched afterwards in any case.
    if (!fa.work_name.empty() && a.compare(0, fa.work_name.size(), fa.work_name) == 0) drop_work_archive(n);
    for (size_t i = 0; i < fa.marked.size(); ++i) {
        // The answer is compared with the start of each entry, and only the first match is
        // removed: AB takes out the first entry that begins with AB.
        if (upper(slot_text(fa.marked[i].line).substr(0, a.size())) == a) {
            remove_marked(n, static_cast<int>(i));
            return;
        }
    }
    out_color_str(n, kColorError, "\r\nInvalid file name!");
}

}  // namespace

void review_marked(FileSession& n) {
    while (test_cd(n)) {
        // The list is drawn afresh on every pass, so it shows the result of a deletion and comes
        // back after an archive has been viewed.
        cls(n);
        for (const MarkedEntry& e : n.files.marked) draw_list_line(n, slot_text(e.line), false);
        out_color_str(n, n.call.prompt_color,
                      n.call.mouse_mode ? "\r\n[ View ]    [ Delete from list ]    [ Quit ]\r"
                                        : "\r\n(D)elete from list, (V)iew compressed file, (Enter)=quit? ");
        int k = get_key(n);
        if (k == kKeyLost) return;
        if (k == 0) k = kEnter;
        if (k == kKeyMouse) {
            static constexpr std::array<ClickColumns, 3> kClicks = {{{1, 8}, {13, 32}, {37, 44}}};
            // The ranges match the button line above, in the order of the keys: columns 13 to 32
            // are the delete button and give D. A report without a button counts as a miss.
            k = read_mouse_report(n) ? choice_click(n, kClicks, "VDQ") : 0;
            if (k == 0) {
                out_color_str(n, kColorError, "\r\nInvalid mouse input!");
                continue;
            }
        }
        k = upper(k);
        if (k == kEnter || k == 'Q') return;
        if (k == 'D') delete_from_list(n);
        if (k == 'V') view_archive(n, {});
    }
}

}  // namespace qv
