// Alt-D: the DOS shell of the editors.  The command interpreter runs on the
// console's terminal with the editor's directory as its own; the editor's
// screen, cursor and directory are as they were when it ends (a child cannot
// change the editor's directory, and the editor never changes it).
#include <vector>

#include "forms/forms.h"
#include "node/comm/console_host.h"
#include "platform/spawn.h"

namespace qv {

namespace {

constexpr const char* kDefaultShell = "/bin/sh";
// The shell's prompt asks for EXIT on one line and shows the directory on the
// next, for interpreters that read PROMPT.
constexpr const char* kShellPrompt = "Type EXIT to return to QUORCON$_$p$g";

struct SavedScreen {
    std::vector<Cell> cells;
    int col = 1, row = 1;
    uint8_t attr = Screen::kNormalAttr;
    CursorShape cursor = CursorShape::underline;
};

SavedScreen save_screen(const FormConsole& f) {
    return SavedScreen{std::vector<Cell>(f.screen.cells.begin(), f.screen.cells.end()), f.screen.cur_col,
                       f.screen.cur_row, f.text_attr, f.cursor};
}

void restore_screen(FormConsole& f, const SavedScreen& s) {
    std::copy(s.cells.begin(), s.cells.end(), f.screen.cells.begin());
    f.screen.cur_col = s.col;
    f.screen.cur_row = s.row;
    f.text_attr = s.attr;
    f.screen.local_attr = s.attr;
    f.cursor = s.cursor;
}

}  // namespace

void shell_out(FormConsole& f) {
    const SavedScreen saved = save_screen(f);
    set_attr(f, 7, 0);
    clear_screen(f);
    cursor_on(f);

    plat::SpawnSpec spec;
    spec.program = f.shell.empty() ? kDefaultShell : f.shell;
    spec.argv = {spec.program};
    spec.working_dir = f.current_dir;
    spec.env = {{"PROMPT", kShellPrompt}};
    ConsoleHost* h = f.host && f.host->is_open() ? f.host.get() : nullptr;
    if (h) h->suspend(f.screen, f.cursor);
    (void)plat::run_on_console(spec);  // a shell that cannot start simply returns
    restore_screen(f, saved);
    if (h) {
        h->resume();
        form_flush(f);
    }
}

}  // namespace qv
