// The command tables of the main, message and files menus.  Each command is
// one small handler; it returns true when it leaves its menu.
#include <array>
#include <string>

#include "node/comm/display.h"
#include "node/boards/bulletins.h"
#include "node/boards/doors.h"
#include "node/users/logoff.h"
#include "node/boards/menu_internal.h"
#include "node/boards/menus.h"
#include "node/boards/subs.h"
#include "node/comm/console.h"
#include "node/comm/terminal.h"
#include "node/boards/board_session.h"
#include "node/files/archives.h"
#include "node/files/listing.h"
#include "node/files/search.h"
#include "node/files/transfer.h"
#include "node/msgs/entering.h"
#include "node/msgs/newscan.h"
#include "node/msgs/reading.h"
#include "node/users/chat.h"
#include "node/users/user_config.h"
#include "node/users/userfile.h"
#include "platform/paths.h"
#include "platform/spawn.h"

namespace qv {

namespace {

constexpr int kMainHelp = 0;
constexpr int kMessageHelp = 1;
constexpr int kFilesHelp = 2;
// This value and the next are indexes into kMainCommands, where 5 is enter_files_menu and 8 is
// enter_message_menu. Renumbering those entries means changing these too, as the order check on
// the tables does not look at them.
constexpr int kMainFilesCommand = 5;    // pending command: the files menu
constexpr int kMainMessageCommand = 8;  // pending command: the message menu
constexpr const char* kSysopProgram = "SYSOP.EXE";

// A host path as one word of a shell command line.
std::string shell_word(const std::string& s) {
    std::string w = "'";
    // Single quotes keep blanks, dollar signs and the like literal. An embedded quote has to end
    // the quoted run, stand escaped, and start a new run.
    for (char c : s) w += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return w + "'";
}

// ---- main menu ----------------------------------------------------------------

bool main_help(BoardSession& n) {
    show_help(n, kMainHelp);
    return false;
}

bool bulletins(BoardSession& n) {
    bulletin_menu(n);
    return false;
}

// The message base is opened and closed around the comment.
bool comment_outside(BoardSession& n) {
    // When the base does not open, nothing is closed and the caller stays in the menu. The files
    // menu uses this handler too, while the message menu has message_comment, which leaves the
    // open base alone.
    if (!open_message_base(n)) return false;
    comment_to_sysop(n);
    close_message_base(n);
    return false;
}

bool script_menu(BoardSession& n) {
    // The script name is appended with no separator, so scripts_path has to end in its own.
    run_node_script(n, std::string(slot_text(n.board().scripts_path)) + "mainmenu.osl");
    return false;
}

bool list_users(BoardSession& n) {
    user_list(n);
    return false;
}

// The files menu runs inside this call. False keeps the main menu going afterwards, which
// files_to_messages needs for its pending command to be taken up there.
bool enter_files_menu(BoardSession& n) {
    files_menu(n);
    return false;
}

bool main_goodbye(BoardSession& n) {
    // A declined confirmation stays in the menu; true is returned only once logoff has run.
    if (!confirm_logoff(n)) return false;
    logoff(n);
    return true;
}

bool join_conference(BoardSession& n) {
    join_sub_board(n);
    return false;
}

bool return_to_main_board(BoardSession& n) {
    leave_sub_board(n);
    return false;
}

bool enter_message_menu(BoardSession& n) {
    message_menu(n);
    return false;
}

// SYSOP.EXE is the SysOp's own program: started from the node's working
// directory (found there or along the search path, as the command interpreter
// finds it) on the local console, and waited for.
bool remote_applications(BoardSession& n) {
    const std::string found = plat::find_on_search_path(n.paths, kSysopProgram);
    // Only a found path is quoted, since it may hold blanks. The bare name is a constant without
    // special characters and is left for the shell to look up.
    const std::string command = found.empty() ? std::string(kSysopProgram) : shell_word(found);
    // The console is given up before the program starts and taken back after it ends. The result
    // of run_shell is not looked at, so the console is resumed after a failed start as well.
    console_suspend(n);
    plat::run_shell(n.shell, command, n.paths.current_dir());
    console_resume(n);
    return false;
}

// This handler, page_the_sysop and configure serve all three menus under different numbers:
// prompt_levels is 12 in the main menu, 10 in the message menu and 14 in the files menu.
bool prompt_levels(BoardSession& n) {
    choose_prompt_level(n);
    return false;
}

bool doors(BoardSession& n) {
    door_menu(n);
    return false;
}

bool page_the_sysop(BoardSession& n) {
    chat(n, 0);
    return false;
}

bool configure(BoardSession& n) {
    user_config(n);
    return false;
}

constexpr std::array<MenuCommand, kMainMenuKeys> kMainCommands = {{
    {0, main_help},
    {1, bulletins},
    {2, comment_outside},
    {3, script_menu},
    {4, list_users},
    {5, enter_files_menu},
    {6, main_goodbye},
    {7, join_conference},
    {8, enter_message_menu},
    {9, remote_applications},
    {10, doors},
    {11, page_the_sysop},
    {12, prompt_levels},
    {13, configure},
    {14, return_to_main_board},
}};

// ---- message menu -------------------------------------------------------------

bool message_help(BoardSession& n) {
    show_help(n, kMessageHelp);
    return false;
}

bool message_goodbye(BoardSession& n) {
    if (!confirm_logoff(n)) return false;
    // The base is closed only after the caller confirms, because a refusal returns to a menu that
    // still works on it, and before logoff, so that the call does not end with it open.
    close_message_base(n);
    logoff(n);
    return true;
}

// Leaving the message menu has to close the base. message_to_files goes through here for that
// reason, and message_goodbye does its own close.
bool message_return(BoardSession& n) {
    close_message_base(n);
    return true;
}

bool change_area(BoardSession& n) {
    choose_area(n);
    return false;
}

bool message_comment(BoardSession& n) {
    comment_to_sysop(n);
    return false;
}

bool delete_messages(BoardSession& n) {
    delete_message(n, false);
    return false;
}

bool enter_a_message(BoardSession& n) {
    new_message(n);
    return false;
}

bool message_new_scan(BoardSession& n) {
    new_scan(n);
    return false;
}

bool read_area(BoardSession& n) {
    read_messages(n);
    return false;
}

bool scan_area(BoardSession& n) {
    scan_messages(n);
    return false;
}

bool configure_new_scan(BoardSession& n) {
    new_scan_config(n);
    return false;
}

// The files menu is entered from the main menu, so the way there passes
// through it.
bool message_to_files(BoardSession& n) {
    // Command 5 is left for the main menu, then the message menu ends with its base closed; the
    // main menu's entry 5 opens the files menu.
    n.menus.pending_command = kMainFilesCommand;
    return message_return(n);
}

constexpr std::array<MenuCommand, kMessageMenuKeys> kMessageCommands = {{
    {0, message_help},
    {1, change_area},
    {2, message_comment},
    {3, delete_messages},
    {4, enter_a_message},
    {5, message_goodbye},
    {6, message_new_scan},
    {7, page_the_sysop},
    {8, message_return},
    {9, read_area},
    {10, prompt_levels},
    {11, configure},
    {12, scan_area},
    {13, configure_new_scan},
    {14, message_to_files},
}};

// ---- files menu ---------------------------------------------------------------

bool files_help(BoardSession& n) {
    show_help(n, kFilesHelp);
    return false;
}

bool files_goodbye(BoardSession& n) {
    if (!confirm_logoff(n)) return false;
    // Both questions must pass before logoff, the confirmation first. A refusal at either keeps
    // the caller in the files menu with the call still up.
    if (!check_marked_files(n, 1)) return false;
    logoff(n);
    return true;
}

bool files_to_messages(BoardSession& n) {
    // The check comes before the pending command is set. In the other order, a caller who stays
    // here would leave command 8 waiting and be sent to the message menu on a later return.
    if (!check_marked_files(n, 0)) return false;
    n.menus.pending_command = kMainMessageCommand;
    return true;
}

// The answer of the marked-files check is itself the decision to leave: false keeps the files menu
// open.
bool files_return(BoardSession& n) { return check_marked_files(n, 0); }

bool files_download(BoardSession& n) {
    download_files(n);
    return false;
}

bool files_list(BoardSession& n) {
    choose_file_area(n);
    return false;
}

// The searches let their output leave before the prompt.
bool files_new_search(BoardSession& n) {
    // The second argument picks the search: 2 here, 0 for names and 1 for text. These do not
    // follow the menu numbers, which are 6, 10 and 11.
    search_files(n, 2);
    drain_output(n);
    return false;
}

bool files_name_search(BoardSession& n) {
    search_files(n, 0);
    drain_output(n);
    return false;
}

bool files_text_search(BoardSession& n) {
    search_files(n, 1);
    drain_output(n);
    return false;
}

bool files_read_text(BoardSession& n) {
    read_text_file(n);
    return false;
}

bool files_upload(BoardSession& n) {
    upload_files(n);
    return false;
}

bool files_view(BoardSession& n) {
    view_archive(n, {});
    return false;
}

// Entry 1 is comment_outside rather than message_comment, because a caller who comes from the
// message menu has had the base closed on the way.
constexpr std::array<MenuCommand, kFilesMenuKeys> kFilesCommands = {{
    {0, files_help},
    {1, comment_outside},
    {2, files_download},
    {3, files_goodbye},
    {4, files_list},
    {5, files_to_messages},
    {6, files_new_search},
    {7, page_the_sysop},
    {8, files_return},
    {9, files_read_text},
    {10, files_name_search},
    {11, files_text_search},
    {12, files_upload},
    {13, files_view},
    {14, prompt_levels},
    {15, configure},
}};

template <size_t N>
constexpr bool in_index_order(const std::array<MenuCommand, N>& t) {
    // Compares each entry's index with its position. If entry 1 were missing and {2, ...} followed
    // {0, ...}, the loop would stop at i = 1, and the asserts below would fail the build.
    for (size_t i = 0; i < N; ++i)
        if (t[i].index != static_cast<int>(i)) return false;
    return true;
}
static_assert(in_index_order(kMainCommands));
static_assert(in_index_order(kMessageCommands));
static_assert(in_index_order(kFilesCommands));

}  // namespace

// The spans view constexpr arrays of static lifetime, so callers may keep them. Position equals
// command number in each, so a number within the size can be used directly as a subscript.
std::span<const MenuCommand> main_commands() { return kMainCommands; }
std::span<const MenuCommand> message_commands() { return kMessageCommands; }
std::span<const MenuCommand> files_commands() { return kFilesCommands; }

}  // namespace qv
