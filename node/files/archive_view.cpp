// Looking inside an archive: the list tool's output shown page by page, and
// the Extract and Read commands on one member.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "formats/text.h"
#include "node/comm/console.h"
#include "node/comm/display.h"
#include "node/comm/mouse.h"
#include "node/comm/terminal.h"
#include "node/files/file_session.h"
#include "node/files/archives.h"
#include "node/files/file_areas.h"
#include "node/files/listing.h"
#include "node/files/listing_file.h"
#include "platform/file.h"

namespace qv {

namespace {

// Shows the caller what an archive holds and lets him extract or read single members. view_archive
// finds the archive, picks its tool set by extension and runs the list tool, whose captured output
// is read back from a temporary file into one Archive. show_contents then pages through that list,
// and its prompts hand keys to the extract and read commands, after which the list goes on. These
// steps share the work directory: the listing, the extracted members and the caller's own archive
// of extracted files lie there.
constexpr int kColorError = 12;
constexpr int kColorGood = 10;
constexpr int kColorAsk = 11;
constexpr int kColorRuler = 13;
constexpr int kColorPrompt = 14;
constexpr int kColorBright = 15;
constexpr int kColorNormal = 7;
constexpr int kEnter = 13;
constexpr int kNameMax = 13;
constexpr int kViewHelp = 9;
constexpr size_t kListLineMax = 80;
constexpr int64_t kNotFoundPauseMs = 1000;
// Must be the same name that tool_status in archives.cpp gives the captured output, or
// read_contents finds nothing.
constexpr const char* kTempList = "templist.tmp";

struct Archive {
    std::string name;      // name and extension, upper case
    std::string dos_path;  // where it lies
    ToolSet tools;
    std::string header;
    std::vector<std::string> lines;  // after the header; the first is the ruler
};

std::string strip_end(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
    return s;
}

// The list tool's output from its column header on.
void read_contents(FileSession& n, Archive& a) {
    std::string text;
    if (!plat::read_whole_file(n.paths.resolve(temp_dir(n) + kTempList), text)) return;
    // Indexed by ToolSet::format: 1 ZIP, 2 LZH, 3 PAK. Entry 0 only fills the place, since
    // view_archive turns format 0 away before the list is read.
    const char* marks[] = {"", " Length", "  Name", "Name"};
    const char* mark = marks[a.tools.format];
    bool in = false;
    for (const std::string& raw : split_text_lines(text, kListLineMax)) {
        const std::string line = strip_end(raw);
        if (!in) {
            // Whatever the tool prints above its column header, such as a banner, is dropped. The
            // line with the mark becomes the header and the line after it becomes lines[0], the
            // ruler.
            if (line.find(mark) != std::string::npos) {
                a.header = line;
                in = true;
            }
            continue;
        }
        a.lines.push_back(line);
    }
}

std::string ask_member(FileSession& n, const char* what) {
    out_color_str(n, kColorAsk, std::string("\r\n Compressed file to ") + what + ": ");
    return upper(read_answer(n, kColorBright, kNameMax));
}

// Extracts one member into the work directory; 1 when the tool ran well.
int extract_member(FileSession& n, const Archive& a, const std::string& member) {
    // The name goes into a tool's command line, so an empty one or one that is not a plain DOS
    // name stops here.
    if (member.empty() || !plain_dos_name(member)) return 0;
    const std::string work = temp_dir(n);
    // A file of that name already in the work directory is left alone; the result is then 0, as
    // when the tool fails.
    if (!find_in_dir(n, work, member).empty()) return 0;
    // The work directory with its trailing separator; the ZIP tool's line
    // names it without.
    std::string host_work = n.paths.resolve(work);
    if (host_work.empty() || host_work.back() != '/') host_work += '/';
    std::string bare = host_work;
    // The size check keeps a work directory of "/" from becoming an empty argument.
    if (bare.size() > 1 && bare.back() == '/') bare.pop_back();
    const std::string archive = n.paths.resolve(a.dos_path);
    std::string args;
    // Each tool wants the target in its own form. With archive /a/X, work directory /w/ and member
    // M.TXT, ZIP gets "/a/X /w M.TXT", LZH " e /a/X /w/ M.TXT" and PAK " e /a/X /w/M.TXT".
    switch (a.tools.format) {
    case 1: args = archive + " " + bare + " " + member; break;
    case 2: args = std::string(a.tools.extract_switch) + archive + " " + host_work + " " + member; break;
    default: args = std::string(a.tools.extract_switch) + archive + " " + host_work + member; break;
    }
    out_color_str(n, kColorBright, "\r\nExtracting " + member + " ");
    return run_tool(n, a.tools.extract_tool, args, false, work);
}

void extract_command(FileSession& n, const Archive& a) {
    const std::string member = ask_member(n, "Extract");
    // Checked here as well as in extract_member, because the add tool's command line and the
    // removal below use the name too.
    if (member.empty() || !plain_dos_name(member)) return;
    extract_member(n, a, member);
    const std::string work = temp_dir(n);
    const FileAreas& fa = n.files;
    out_color_str(n, kColorBright, "\r\nAdding " + member + " to " + fa.work_name + a.tools.ext);
    // The archive is named without an extension here; add_extracted_entry later looks it up as
    // work_name with any extension.
    const std::string args = std::string(a.tools.add_switch) + " " + n.paths.resolve(work + fa.work_name) + " " +
                             n.paths.resolve(work + member);
    run_tool(n, a.tools.add_tool, args, false, work);
    // Has to follow the add tool, because the entry takes the size and time of the archive as it
    // is on disk.
    add_extracted_entry(n);
    // The loose copy must go, or extract_member would refuse the same name the next time.
    const std::string host = find_in_dir(n, work, member);
    if (!host.empty()) (void)plat::remove_file(host);
    cls(n);
}

void read_command(FileSession& n, const Archive& a) {
    const std::string member = ask_member(n, "Read");
    if (!extract_member(n, a, member)) return;
    std::string found;
    // find_in_dir returns the host path and also stores the DOS path in `found`, which show takes.
    if (find_in_dir(n, temp_dir(n), member, &found).empty()) return;
    show(n, found);
    (void)plat::remove_file(n.paths.resolve(found));
}

// Lines go out with the CR LF they were read with (a tool that ends its lines
// with LF alone gets CR LF all the same).
void top_of_contents(FileSession& n, const Archive& a) {
    cls(n);
    out_color_str(n, kColorBright, "\rContents of " + a.name + "\r\n" + a.header + "\r\n");
    // There is no ruler when the listing could not be read or ended at its header.
    if (!a.lines.empty()) out_color_str(n, kColorRuler, a.lines.front() + "\r\n");
    set_color(n, kColorAsk);
}

// One of the prompt's keys; true when the display ends.
bool act(FileSession& n, const Archive& a, int k) {
    switch (k) {
    case 'E': extract_command(n, a); break;
    case 'R': read_command(n, a); break;
    case 'H':
        show_help(n, kViewHelp);
        cls(n);
        break;
    case 'Q': return true;
    default: break;
    }
    return false;
}

// The prompt's buttons for the mouse, by column.
constexpr std::array<ClickColumns, 5> kPromptClicks = {{{6, 16}, {22, 29}, {35, 42}, {48, 55}, {61, 70}}};

// The prompt after a page (`last` false) or after the last line; its key,
// upper case (a click gives the key of its button, or 0).
int prompt_key(FileSession& n, bool last) {
    // The button texts must stay in step with kPromptClicks: five blanks and "[ Extract ]" fill
    // columns 6-16, and the last button begins at column 61 whether it reads Relist or More.
    const bool mouse = n.call.mouse_mode;
    const std::string text =
        mouse ? std::string("     [ Extract ]     [ Read ]     [ Help ]     [ Quit ]     ") +
                    (last ? "[ Relist ]\r" : "[ More ]\r")
              : std::string(" (E)xtract, (R)ead, (H)elp, (Q)uit, ") + (last ? "(A)gain, (Enter)=quit? " : "(Enter)=more? ");
    out_color_str(n, kColorPrompt, text);
    int k = get_key(n);
    if (k == kKeyLost) return kKeyLost;
    // The fifth button gives 'A' at both prompts. After the last line that restarts the list;
    // after a page act does nothing with it, so the list simply goes on.
    if (k == kKeyMouse) k = read_mouse_report(n) ? choice_click(n, kPromptClicks, "ERHQA") : 0;
    // A mouse report that cannot be read counts as Enter: more after a page, quit after the last
    // line.
    if (k == 0) k = kEnter;
    out_char(n, '\r');
    return upper(k);
}

void show_contents(FileSession& n, const Archive& a) {
    // One screen line is kept for the prompt: 24 lines give pages of 23, and a setting below 10
    // gives 9.
    const int page = std::max(int{n.call.user.screen_lines}, 10) - 1;
    size_t i = 1;  // the ruler is line 0
    top_of_contents(n, a);
    int on_page = 0;
    while (test_cd(n)) {
        if (i < a.lines.size()) {
            out_str(n, a.lines[i++] + "\r\n");
            // Without uf_more the lines run on to the final prompt, and on_page is not counted.
            if ((n.call.user.flags & uf_more) && ++on_page >= page) {
                drain_output(n);
                const int k = prompt_key(n, false);
                on_page = 0;
                if (k == kKeyLost || act(n, a, k)) return;
            }
            continue;
        }
        const int k = prompt_key(n, true);
        if (k == kKeyLost || k == kEnter || k == 'Q') return;
        if (k == 'A') {
            i = 1;
            on_page = 0;
            top_of_contents(n, a);
            continue;
        }
        act(n, a, k);
        // After a command the tail is shown again. With pages of 23, i = 60 goes back 25 lines to
        // 35; a list with i at 25 or less starts again at 1, so the ruler is never shown as a
        // member.
        const size_t back = static_cast<size_t>(page + 2);
        i = i > back ? i - back : 1;
        on_page = 0;
    }
}

}  // namespace

void view_archive(FileSession& n, std::string_view given) {
    std::string name = upper(given);
    if (name.empty()) {
        out_str(n, "\r");
        if (n.call.user.flags & (uf_ansi_color | uf_ansi_mono)) out_str(n, "\033[K");
        out_color_str(n, kColorAsk, "Compressed file to View: (" + key_word(n) + ")=none? ");
        name = upper(read_answer(n, kColorBright, kNameMax));
        if (name.empty()) {
            cls(n);
            return;
        }
    }
    Archive a;
    const FileAreas& fa = n.files;
    // A name that begins with work_name means the caller's own archive in the work directory, not
    // a file of the areas. The check for empty matters, since an empty work_name would match every
    // name.
    if (!fa.work_name.empty() && name.compare(0, fa.work_name.size(), fa.work_name) == 0) {
        if (find_in_dir(n, temp_dir(n), name, &a.dos_path).empty()) return;
    } else if (find_file(n, name, 0)) {
        a.dos_path = fa.found_path;
    } else {
        out_color_str(n, kColorError, "\n\rFile not found!");
        wait_ms(n, kNotFoundPauseMs);
        cls(n);
        return;
    }
    // Keeps what follows the last separator or drive colon; without one, npos + 1 is 0 and the
    // whole path is the name.
    a.name = upper(a.dos_path.substr(a.dos_path.find_last_of("\\/:") + 1));
    a.tools = tool_set_for(a.name);
    if (a.tools.format == 0) {
        out_color_str(n, kColorError, "\r\nInvalid compression format: " + a.name.substr(a.name.rfind('.') == std::string::npos ? a.name.size() : a.name.rfind('.')) + "\r\n");
        return;
    }
    local_cls(n);
    out_color_str(n, kColorGood, "\r\033[KProcessing File - ");
    out_color_str(n, kColorBright, a.name);
    out_color_str(n, kColorNormal, "\r");
    // Capture is on, so the output replaces templist.tmp, which read_contents reads next.
    run_tool(n, a.tools.list_tool, std::string(a.tools.list_switch) + n.paths.resolve(a.dos_path), true);
    read_contents(n, a);
    show_contents(n, a);
    (void)plat::remove_file(n.paths.resolve(temp_dir(n) + kTempList));
    cls(n);
}

}  // namespace qv
