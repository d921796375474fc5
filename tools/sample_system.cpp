// The sample system's records and the screens drawn from its menu table.
#include "tools/sample_system.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "formats/modem_defaults.h"
#include "platform/clock.h"

namespace qv::sample {

namespace {

// The board's colors, indexed by BoardColor.
constexpr int16_t kColors[kBoardColors] = {
    15,  // input
    11,  // output
    14,  // message header
    10,  // date
    11,  // to
    11,  // from
    14,  // subject
    12,  // marks
    7,   // message text
    14,  // read prompt
    14,  // file name
    10,  // file size and date
    11,  // file description
    12,  // marked file
    14,  // file listing prompt
};

constexpr const char* kAllDay = "00:00-23:59";
constexpr uint16_t kTestIntegrity = 1;  // upload_flags bits 0-1: the archivers' integrity test

// ---- the menus -------------------------------------------------------------

// Main menu.  The same command has the same key in every menu: H help,
// C comment, G goodbye, P page, X expert modes, O options (configuration).
constexpr MenuItem kMainItems[] = {
    {1, 'B', kNewUserLevel, "Bulletins", "Read the system's bulletins."},
    {2, 'C', kNewUserLevel, "Comment to SysOp", "Leave a private message for the SysOp."},
    {8, 'M', kNewUserLevel, "Message Menu", "Read and write messages in the message areas."},
    {11, 'P', kNewUserLevel, "Page the SysOp", "Ask the SysOp for a chat."},
    {5, 'F', kNewUserLevel, "Files Menu", "List, search, download and upload files."},
    {4, 'U', kNewUserLevel, "User List", "List the system's users, or search for one."},
    {10, 'D', kNewUserLevel, "Door Menu", "Games and other programs outside the BBS."},
    {13, 'O', kNewUserLevel, "Options", "Your password, editor, graphics and other settings."},
    {7, 'J', kNewUserLevel, "Join a Conference", "Go to one of the conferences of this system."},
    {12, 'X', kNewUserLevel, "Expert Modes", "Full menus, a key list only, or the prompt alone."},
    {14, 'Q', kNewUserLevel, "Quit Conference", "Back to the Main board from a conference."},
    {3, 'S', kNewUserLevel, "Script Menu", "The system's own scripted services."},
    {0, 'H', kNewUserLevel, "Help", "This screen."},
    {6, 'G', kNewUserLevel, "Goodbye", "Log off the system."},
    {9, 'R', kSysopLevel, "Remote Applications", "The SysOp's remote tools.", false},
};
// The leading number is the slot in the key map and the position in the table is the place on the
// screen: R is drawn first but fills slot 9. The indexes must cover 0 to 14 once each. A repeated
// index would make one command overwrite another in menu_record and leave some other slot unused.
constexpr MenuItem kMessageItems[] = {
    {9, 'R', kNewUserLevel, "Read Messages", "Read the messages of the current area."},
    {4, 'E', kNewUserLevel, "Enter a Message", "Write a message in the current area."},
    {6, 'N', kNewUserLevel, "New Scan", "Read what is new in the areas you scan."},
    {12, 'S', kNewUserLevel, "Scan Messages", "A list of the messages and their threads."},
    {1, 'A', kNewUserLevel, "Change Area", "Choose another message area."},
    {13, 'Z', kNewUserLevel, "New Scan Setup", "Choose the areas the new scan reads."},
    {3, 'D', kNewUserLevel, "Delete Messages", "Delete a message you wrote or received."},
    {2, 'C', kNewUserLevel, "Comment to SysOp", "Leave a private message for the SysOp."},
    {7, 'P', kNewUserLevel, "Page the SysOp", "Ask the SysOp for a chat."},
    {14, 'F', kNewUserLevel, "Files Menu", "Go to the files menu."},
    {11, 'O', kNewUserLevel, "Options", "Your password, editor, graphics and other settings."},
    {10, 'X', kNewUserLevel, "Expert Modes", "Full menus, a key list only, or the prompt alone."},
    {8, 'Q', kNewUserLevel, "Main Menu", "Back to the main menu."},
    {0, 'H', kNewUserLevel, "Help", "This screen."},
    {5, 'G', kNewUserLevel, "Goodbye", "Log off the system."},
};
// This menu has sixteen commands, one more than the other two, so its indexes run from 0 to 15 and
// mouse_config gives it a region count of 16.
constexpr MenuItem kFilesItems[] = {
    {4, 'L', kNewUserLevel, "List Files", "List the files of an area."},
    {2, 'D', kNewUserLevel, "Download", "Receive files (mark them in the listing first)."},
    {6, 'N', kNewUserLevel, "New Files", "Files that arrived since a date."},
    {12, 'U', kNewUserLevel, "Upload", "Send files to the system."},
    {10, 'F', kNewUserLevel, "Find by Name", "Search every area for a file name or wildcard."},
    {13, 'V', kNewUserLevel, "View Archive", "Look inside a compressed file."},
    {11, 'T', kNewUserLevel, "Text Search", "Search the listings for a word."},
    {9, 'R', kNewUserLevel, "Read a Text File", "Show a text file of an area."},
    {1, 'C', kNewUserLevel, "Comment to SysOp", "Leave a private message for the SysOp."},
    {7, 'P', kNewUserLevel, "Page the SysOp", "Ask the SysOp for a chat."},
    {5, 'M', kNewUserLevel, "Message Menu", "Go to the message menu."},
    {15, 'O', kNewUserLevel, "Options", "Your password, editor, graphics and other settings."},
    {14, 'X', kNewUserLevel, "Expert Modes", "Full menus, a key list only, or the prompt alone."},
    {8, 'Q', kNewUserLevel, "Main Menu", "Back to the main menu."},
    {0, 'H', kNewUserLevel, "Help", "This screen."},
    {3, 'G', kNewUserLevel, "Goodbye", "Log off the system."},
};
// menu_record and kMenus take the key count from these constants and not from the tables, so a row
// added or removed without changing the constant must stop the build. The check covers the number
// of rows only; unique indexes and keys remain up to whoever edits the tables.
static_assert(std::size(kMainItems) == kMainMenuKeys);
static_assert(std::size(kMessageItems) == kMessageMenuKeys);
static_assert(std::size(kFilesItems) == kFilesMenuKeys);

// The order main, message, files is relied on by mouse_config, which pairs each entry with a
// region table by position.
constexpr MenuDef kMenus[kMenuCount] = {
    {"MAINM", "Main Menu", "MAINH", "!11%Main Menu !03(!15\"!03 min left) !15Command!14*[!15? ",
     kMainMenuKeys, kMainItems},
    {"MSGM", "Message Menu", "MSGH", "!11%Messages !03(!15#!03) !15Command!14*[!15? ", kMessageMenuKeys,
     kMessageItems},
    {"FILEM", "Files Menu", "FILEH", "!11%Files !03(!15$!03) !15Command!14*[!15? ", kFilesMenuKeys,
     kFilesItems},
};

// The frame of the menu screens: 79 columns, so that no row reaches the
// 80th column (which would wrap the cursor onto the next row early).
constexpr int kInner = 77;
// A cell is four columns of "[K] " and 33 of label. Two cells and the indent of two make 2 + 37 +
// 37 = 76, which leaves one blank column of the 77 inside the frame.
constexpr int kCellWidth = 37;

// The count is of repetitions, not bytes, so a three-byte box character repeated 77 times fills 77
// columns. A count of zero or less gives an empty string.
std::string repeat(std::string_view s, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += s;
    return out;
}

// `s` (plain ASCII) padded with blanks, or cut, to `width`.
std::string pad(std::string s, int width) {
    // resize counts bytes, so text with color codes or UTF-8 characters would come out too narrow
    // on the screen or be cut inside a character. Callers add the codes around the padded text. A
    // negative width counts as zero.
    s.resize(static_cast<size_t>(std::max(0, width)), ' ');
    return s;
}

// The columns a line of markup takes: codes in braces take none, and a
// UTF-8 character takes one.
int visible_width(std::string_view m) {
    // Needed wherever a line already holds color codes, because its size in bytes then says
    // nothing about its columns: "{15/1}[ Help ]{0}" has 17 bytes but takes 8 columns.
    int w = 0;
    for (size_t i = 0; i < m.size(); ++i) {
        if (m[i] == '{') {
            // A brace that is never closed ends the count, so whatever follows it adds no width.
            const size_t end = m.find('}', i);
            if (end == std::string_view::npos) break;
            i = end;
            continue;
        }
        // UTF-8 continuation bytes have the top bits 10 and are skipped, so only the first byte of
        // a character counts: "═" is three bytes and adds one.
        if ((static_cast<unsigned char>(m[i]) & 0xC0) != 0x80) ++w;
    }
    return w;
}

// An odd remainder goes to the right: a 34-character title in 77 columns gets 43 / 2 = 21 blanks
// before it and 22 after it. Text wider than the row starts at its left edge and is cut by pad.
std::string centered(const std::string& s, int width) {
    const int left = std::max(0, (width - static_cast<int>(s.size())) / 2);
    return pad(std::string(static_cast<size_t>(left), ' ') + s, width);
}

// The bars at both ends and kInner characters between them make the 79 columns; the rows from
// frame_row have to match this width.
std::string frame_top() { return "{9}╔" + repeat("═", kInner) + "╗\n"; }
std::string frame_rule() { return "{9}╟" + repeat("─", kInner) + "╢\n"; }
std::string frame_bottom() { return "{9}╚" + repeat("═", kInner) + "╝\n"; }
// The caller must pass markup that takes exactly kInner visible columns, since nothing here pads
// or cuts it and the right bar would otherwise be out of line. The color is set again before that
// bar because the inner text may have changed it.
std::string frame_row(const std::string& inner_markup) { return "{9}║" + inner_markup + "{9}║\n"; }

// These are screen rows 1 to 3. mouse_menu_screen counts on that when it places its first button
// row, so a row added here also moves the click regions.
std::string title_rows(const std::string& title) {
    return frame_top() + frame_row("{14}" + centered(std::string(kBbsName) + "  -  " + title, kInner)) +
           frame_rule();
}

// The color codes take no columns, so the cell is always kCellWidth wide: four for the key in
// brackets and the blank, the rest for the label, which is cut if it is longer.
std::string item_cell(const MenuItem& it) {
    std::string key(1, it.key);
    return "{15}[{14}" + key + "{15}] {11}" + pad(it.label, kCellWidth - 4);
}

// The screens go through this list, while menu_record reads the whole table. A command that is not
// shown, such as R of the main menu, therefore keeps its key and level but is missing from the
// menu, help and mouse screens.
std::vector<const MenuItem*> shown_items(const MenuDef& m) {
    std::vector<const MenuItem*> v;
    for (const MenuItem& it : m.items)
        if (it.shown) v.push_back(&it);
    // The pointers refer to the menu's own table, which must outlive the list; the tables in this
    // namespace last as long as the program.
    return v;
}

}  // namespace

// ---- directories -------------------------------------------------------------

std::string node_host_dir(int node) { return "node" + std::to_string(node); }
// The trailing backslash lets system_config append a directory name directly: node 3 gets
// C:\NODE3\TEMP\.
std::string node_dos_dir(int node) { return "C:\\NODE" + std::to_string(node) + "\\"; }

// ---- system and node records -------------------------------------------------

SystemConfig system_config(const Options& o, int node) {
    SystemConfig c{};
    const std::string own = node_dos_dir(node);
    set_slot(c.bbs_name, kBbsName);
    c.max_pw_tries = 3;
    c.cosysop_level = kCoSysopLevel;
    c.inactivity_secs = 300;
    set_slot(c.subboard_term, "Conference");
    set_slot(c.msgarea_term, "Area");
    c.comm_port = 0;
    set_modem_defaults(c);
    c.new_user_level = kNewUserLevel;
    c.total_users = 1;  // the SysOp
    c.min_upload_space_k = 1024;
    set_slot(c.startup_dir, own);
    set_slot(c.utils_dir, "C:\\UTILS\\");
    set_slot(c.temp_dir, own + "TEMP\\");
    set_slot(c.protocols_dir, own + "PROTOCOL\\");
    set_slot(c.trashcan_dir, "C:\\TRASH\\");
    // Every upload gets the archivers' integrity test; a bad one goes to the
    // trash.  The virus scan (level 2) waits until ClamAV and its signatures
    // are installed: the scanner is named, the level is the SysOp's to raise.
    c.upload_flags = kTestIntegrity;

    BoardSettings& b = c.main_board;
    set_slot(b.sysop_name, o.sysop);
    set_slot(b.page_hours, kAllDay);
    set_slot(b.download_hours, kAllDay);
    set_slot(b.door_hours, kAllDay);
    b.page_bell_secs = 10;
    b.max_pages = 3;
    std::copy(std::begin(kColors), std::end(kColors), b.colors);
    b.max_msg_lines = 100;
    set_slot(b.startup_path, own);
    set_slot(b.menus_path, "C:\\MENUS\\");
    set_slot(b.screens_path, "C:\\SCREENS\\");
    set_slot(b.helps_path, "C:\\HELP\\");
    set_slot(b.bulletins_path, "C:\\BULLETIN\\");
    set_slot(b.messages_path, "C:\\MSGS\\");
    set_slot(b.scripts_path, "C:\\SCRIPTS\\");
    set_slot(b.virus_scanner, std::string(kScannerName) + " *.*");
    return c;
}

NodeConfig node_config(int node) {
    NodeConfig c{};
    // Nodes are numbered from 1 but the index starts at 0, so node 3 is stored as 2. The highest
    // node, 250, gives 249.
    c.node_index = static_cast<int16_t>(node - 1);
    set_slot(c.common_dir, "C:\\COMMON\\");
    return c;
}

NodeRecord node_record(int node) {
    NodeRecord r{};
    const std::string n = std::to_string(node);
    set_slot(r.login_message, "You are on node " + n + " of the " + std::string(kBbsName) + ".");
    set_slot(r.notes, "Sample node " + n + ", telnet line.");
    // The same path that system_config stores as the node's startup directory; both come from
    // node_dos_dir so that they can't drift apart.
    set_slot(r.node_path, node_dos_dir(node));
    return r;
}

// The time is passed in rather than read here, so the caller can stamp this record and the welcome
// message with the same moment.
UserRecord sysop_record(const Options& o, time32 now) {
    UserRecord u{};
    set_slot(u.name, o.sysop);
    set_slot(u.city_state, "The SysOp's desk");
    set_slot(u.password, o.password);
    u.security_level = kSysopLevel;
    set_slot(u.phone, "000-000-0000");
    u.first_call_time = now;
    u.last_call_time = now;  // the user list shows the day the system was made
    u.screen_lines = 25;
    u.flags = uf_ansi_color | uf_more | uf_hotkeys | uf_fse | uf_exempt;
    return u;
}

// The first and last rows must keep the levels that system_config gives to new users and
// sysop_record gives to the SysOp, or those users would have no row of their own. The second
// column runs from 45 * 60 = 2700 to 1000 * 60 = 60000, which is more than a signed 16-bit number
// can hold.
std::vector<SecurityLevel> security_levels() {
    return {
        {kNewUserLevel, 45 * 60, 2000},   // new users
        {20, 60 * 60, 5000},              // members the SysOp has validated
        {50, 90 * 60, 10000},             // trusted members
        {kCoSysopLevel, 180 * 60, 30000}, // co-SysOps
        {kSysopLevel, 1000 * 60, 60000},  // the SysOp
    };
}

// The four protocols of qvxfer, the driver over lrzsz that qvinit links into
// each node's protocol directory; each record's name says what it runs.
std::vector<ProtocolRecord> protocols() {
    auto make = [](const char* name, char key, int16_t efficiency, int16_t max_files, const char* up,
                   const char* down) {
        ProtocolRecord p{};
        set_slot(p.name, name);
        set_slot(p.program, kDriverName);
        p.key = key;
        p.exits_errorlevel = 1;
        p.efficiency = efficiency;
        set_slot(p.upload_cmd, up);
        set_slot(p.upload_list, "UPLIST.TXT");
        p.max_files = max_files;
        set_slot(p.download_cmd, down);
        set_slot(p.download_list, "DNLIST.TXT");
        set_slot(p.log_name, "DSZLOG.TXT");
        return p;
    };
    // Sorted by key, as the configuration editor saves them.
    return {
        make("Xmodem-CRC", 'C', 80, 1, "port $1 speed $2 rx -c $4", "port $1 speed $2 sx $4"),
        make("Xmodem-1K", 'X', 85, 1, "port $1 speed $2 rx -c $4", "port $1 speed $2 sx -k $4"),
        make("Ymodem (batch)", 'Y', 90, 20, "port $1 speed $2 rb", "port $1 speed $2 sb $3"),
        make("Zmodem (batch)", 'Z', 95, 20, "port $1 speed $2 rz", "port $1 speed $2 sz $3"),
    };
}

// The areas share the level needed to enter and the level of their sysop; only the title and the
// flags that set their character differ.
std::vector<MessageArea> message_areas() {
    auto make = [](const char* title, uint16_t sysop, uint8_t flags) {
        MessageArea a{};
        set_slot(a.title, title);
        a.min_security = kNewUserLevel;
        a.sysop_security = sysop;
        a.area_flags = flags;
        return a;
    };
    // The position is the area's number, counted from 1. General Discussion must stay first,
    // because the welcome message belongs in area 1.
    return {
        make("General Discussion", kCoSysopLevel, area_standard | area_unrestricted),
        make("System News", kCoSysopLevel, area_standard | area_read_only),
        make("Private Mail", kCoSysopLevel, area_standard | area_private_only),
    };
}

// Area 1 takes the uploads.
std::vector<FileArea> file_areas() {
    // The paths of both areas have to match entries of kSharedDirs, where the same directories
    // appear with their host names.
    FileArea up{};
    set_slot(up.title, "New Uploads");
    set_slot(up.path, "C:\\FILES\\UPLOADS\\");
    up.min_security = kNewUserLevel;
    up.upload_restrictions = ur_none;
    FileArea general{};
    set_slot(general.title, "General Files");
    set_slot(general.path, "C:\\FILES\\GENERAL\\");
    general.min_security = kNewUserLevel;
    // The order sets the area numbers, so the upload area has to come first.
    return {up, general};
}

// ---- doors and events -----------------------------------------------------------

std::vector<DoorRecord> doors(int node) {
    // Both doors use the same directory and entry level; they differ in how the program is
    // started.
    auto make = [&](const char* name, const char* program, const std::string& params) {
        DoorRecord d{};
        set_slot(d.name, name);
        d.dropfile_in_bbs_dir = 1;  // each node's drop files stay apart
        d.watch_carrier = 1;
        d.min_security = kNewUserLevel;
        set_slot(d.door_path, kDoorDosDir);
        set_slot(d.program, program);
        set_slot(d.params, params);
        return d;
    };
    // Gives "$7". As the program of a door it makes the node end with ERRORLEVEL 7, on which the
    // start script runs ./errorlevel.7. The level must lie between 6 and 255, since the start
    // script treats anything lower as the end of the node.
    const std::string level = "$" + std::to_string(kOutsideDoorLevel);
    return {
        // The door reads DOOR.SYS from the node's directory, seen from its own.
        make("The Greeter", "greeter.sh", "../../" + node_host_dir(node)),
        make("The Greeter outside the node", level.c_str(), ""),
    };
}

// The script relies on being started by the start script: the current directory is the node's, so
// "../doors/demo" is found and "." names the place of the drop files, and QVBBS is exported. It
// looks for qvmodem beside qvbbs, then in the neighboring modem directory, and last in PATH.
// Status 3 from attach leads to the local run of the door.
std::string outside_door_script() {
    return R"SH(#!/bin/sh
# The work of the "$7" door: the node saved the call (SYSEXIT.DAT) and ended
# with ERRORLEVEL 7.  The virtual modem still holds the caller; the door runs
# on the call with "qvmodem attach".  The start script then starts the node
# again, which takes the caller back to the door menu.  For a call at the
# local keyboard (no call on the line) the door runs on this terminal.
here=$(dirname "${QVBBS:-qvbbs}")
modem=qvmodem
for m in "$here/qvmodem" "$here/../modem/qvmodem"; do
  if [ -x "$m" ]; then modem=$m; break; fi
done
door="../doors/demo/greeter.sh"
"$modem" attach COM1 -- "$door" .
[ $? -eq 3 ] && "$door" .
exit 0
)SH";
}

// Days, time and command are already filled in, so setting bit 0 is enough to switch the event on.
std::vector<MaintEvent> maint_events() {
    MaintEvent e{};
    // Every day, but not switched on (bit 0 clear).
    e.event_flags = ev_sunday | ev_monday | ev_tuesday | ev_wednesday | ev_thursday | ev_friday | ev_saturday;
    set_slot(e.event_time, "04:00");
    set_slot(e.command, "execscript C:\\SCRIPTS\\nightly.osl");
    return {e};
}

// ---- menus and their screens ---------------------------------------------------

std::span<const MenuDef> menu_defs() { return kMenus; }

// Starts with every slot unused and then lets the table fill in its own, so the order of the loops
// matters: the other way round they would wipe the commands out.
MenuRecord menu_record(const MenuDef& m) {
    MenuRecord r{};
    for (int i = 0; i < kMenuSlots; ++i) r.key_security[i] = kUnusedSecurity;
    // Only the first key_count keys get the unused mark, while the security loop covers all
    // kMenuSlots slots; keys beyond the count stay zero.
    for (int i = 0; i < m.key_count; ++i) r.keys[i] = kUnusedKey;
    // Goes by the command's index and not by its place on the screen: B of the main menu is the
    // first row but lands in slot 1. Commands that are not shown are stored too.
    for (const MenuItem& it : m.items) {
        r.keys[it.index] = it.key;
        r.key_security[it.index] = it.security;
    }
    set_slot(r.prompt, m.prompt);
    r.prompt_column[0] = r.prompt_column[1] = r.prompt_column[2] = 1;
    r.menu_output_color = kColors[color_output];
    r.menu_input_color = kColors[color_input];
    r.key_count = static_cast<int16_t>(m.key_count);
    return r;
}

// Items run left to right and then down, two to a row. The 14 shown commands of the main menu take
// 7 rows; the 15 of the message menu take 8, the last with an empty right half.
std::string menu_screen(const MenuDef& m) {
    std::string s = "{cls}" + title_rows(m.title) + frame_row(std::string(kInner, ' '));
    const std::vector<const MenuItem*> items = shown_items(m);
    for (size_t i = 0; i < items.size(); i += 2) {
        std::string row = "  " + item_cell(*items[i]);
        // With an odd number of items the last row has no right cell; blanks of the same width
        // keep the frame's right bar in place.
        row += i + 1 < items.size() ? item_cell(*items[i + 1]) : std::string(kCellWidth, ' ');
        // Fills what the indent and the two cells leave: 77 - 2 - 74 = 1 blank.
        s += frame_row(row + std::string(static_cast<size_t>(kInner - 2 - 2 * kCellWidth), ' '));
    }
    s += frame_row(std::string(kInner, ' ')) + frame_bottom();
    return s;
}

std::string help_screen(const MenuDef& m) {
    std::string s = "{cls}" + title_rows(std::string(m.title) + " Help");
    // A row is one blank, the key, two blanks, 20 columns of label and 53 of help, 77 together.
    // Longer labels or help texts are cut, so new entries should be checked against these widths.
    for (const MenuItem* it : shown_items(m))
        s += frame_row(" {14}" + std::string(1, it->key) + "{11}  " + pad(it->label, 20) + "{7}" +
                       pad(it->help, kInner - 24));
    s += frame_rule();
    s += frame_row("{7}" + pad(" With hot keys on, one key is enough; without, type it and Enter.",
                               kInner));
    s += frame_bottom();
    return s;
}

// This list has no frame, so the names are neither padded nor cut. With no names only the title
// and the two rules remain.
std::string area_list_screen(const std::string& title, const std::vector<std::string>& names) {
    std::string s = "{cls}\n{14}  " + title + "\n{3}  " + repeat("─", 76) + "\n";
    for (size_t i = 0; i < names.size(); ++i) {
        std::string num = std::to_string(i + 1);
        // The number is set flush right in three columns, so 7 gets two blanks before it and 12
        // gets one. Limiting the size to 3 keeps the unsigned subtraction from wrapping round for
        // longer numbers, which simply push the name to the right.
        s += "{15}  " + std::string(3 - std::min<size_t>(3, num.size()), ' ') + num + "  {11}" + names[i] + "\n";
    }
    s += "{3}  " + repeat("─", 76) + "\n";
    return s;
}

// Buttons in two columns from row 5; region i of the menu is command i.
std::string mouse_menu_screen(const MenuDef& m, MouseRegion* regions, int region_count) {
    // The title takes rows 1 to 3 and a blank row is the fourth. Another row above the buttons has
    // to be added here as well, or the clicks would miss.
    constexpr int kFirstRow = 5;
    // The width includes "[ " and " ]", which leaves 26 columns for the label.
    constexpr int kButton = 30;                       // "[ label ]" padded
    // The buttons cover columns 8 to 37 and 44 to 73, so they neither meet each other nor touch
    // the frame.
    constexpr int kLeftCol = 8, kRightCol = 44;       // 1-based screen columns
    std::string s = "{cls}" + title_rows(std::string(m.title) + "  (click a button)") +
                    frame_row(std::string(kInner, ' '));
    const std::vector<const MenuItem*> items = shown_items(m);
    for (size_t i = 0; i < items.size(); i += 2) {
        const int row = kFirstRow + static_cast<int>(i / 2);
        std::string line;
        for (size_t k = i; k < i + 2 && k < items.size(); ++k) {
            // The blanks before a button are worked out from what the line already shows: the left
            // one gets 8 - 2 - 0 = 6, and the right one 44 - 2 - 36 = 6, because the line is then
            // 36 columns wide.
            const int col = k == i ? kLeftCol : kRightCol;
            // The frame's left bar is column 1, so the inner text starts at 2.
            line += std::string(static_cast<size_t>(std::max(0, col - 2 - visible_width(line))), ' ');
            line += "{15/1}" + pad(std::string("[ ") + items[k]->label, kButton - 2) + " ]{0}";
            // The region goes by the command's index, not by the order of drawing, so a click
            // leads to the right command even though the screen is sorted differently. Commands
            // that are not shown leave their region as the caller set it.
            const int index = items[k]->index;
            // Keeps the write inside the caller's table; a button with a higher index is still
            // drawn but gets no region.
            if (index < region_count)
                regions[index] = MouseRegion{static_cast<uint16_t>(row), static_cast<uint16_t>(col),
                                             static_cast<uint16_t>(col + kButton - 1)};
        }
        // A row with two buttons is 72 columns wide and gets 5 blanks; a row with one is 36 wide
        // and gets 41.
        s += frame_row(line + std::string(static_cast<size_t>(std::max(0, kInner - visible_width(line))), ' '));
    }
    s += frame_row(std::string(kInner, ' ')) + frame_bottom();
    return s;
}

// The remote-mouse lists: entry i a button on row kListTop + i, the
// [ Quit ] button on row kListQuitRow; mouse_config gives every list these
// regions, so that each M_ list screen drawn here matches its clicks.
namespace {

constexpr int kListTop = 4;        // the title on row 2, a rule on row 3
constexpr int kListShown = 15;     // entries a list screen has room for
constexpr int kListQuitRow = 21;
constexpr int kListCol = 3;        // the buttons' first column
constexpr int kListButton = 44;    // and their width

void list_regions(MouseRegion (&list)[kListRegions]) {
    for (int i = 0; i < kListShown; ++i)
        list[i] = MouseRegion{static_cast<uint16_t>(kListTop + i), kListCol, kListCol + kListButton - 1};
    list[kQuitRegion] = MouseRegion{kListQuitRow, kListCol, kListCol + 7};
}

}  // namespace

std::string mouse_list_screen(const std::string& title, const std::vector<std::string>& names) {
    std::string s = "{cls}\n{14}  " + title + "  {7}(click a line)\n{3}  " + repeat("─", 76) + "\n";
    for (int i = 0; i < kListShown; ++i) {
        if (static_cast<size_t>(i) < names.size()) {
            const std::string num = std::to_string(i + 1);
            s += "  {15/1}" + pad("[ " + std::string(3 - std::min<size_t>(3, num.size()), ' ') + num + "  " +
                                      names[static_cast<size_t>(i)], kListButton - 2) + " ]{7}";
        }
        s += "\n";
    }
    for (int row = kListTop + kListShown; row < kListQuitRow; ++row) s += "\n";
    return s + "  {15/1}[ Quit ]{7}";
}

MouseConfig mouse_config() {
    MouseConfig c{};
    MouseRegion* tables[kMenuCount] = {c.main_menu, c.msg_menu, c.file_menu};
    const int counts[kMenuCount] = {15, 15, 16};
    for (int i = 0; i < kMenuCount; ++i) (void)mouse_menu_screen(kMenus[i], tables[i], counts[i]);
    for (MouseRegion (*list)[kListRegions] : {&c.msg_area_list, &c.file_area_list, &c.bulletin_list, &c.door_list,
                                               &c.subboard_list})
        list_regions(*list);
    return c;
}

// ---- the sample sub-board --------------------------------------------------------

namespace {

// The conference's own colors where they differ from the Main board's: its
// texts in green.
constexpr int16_t kSubOutput = 10;
// Goes into the board settings only; the menu records take over just the output color.
constexpr int16_t kSubHeader = 10;

// Turns a host name from kSubBoardDirs into its DOS form, so "menus" becomes C:\GAMES\MENUS\. It
// counts on the conference's DOS path ending in a backslash, and only the letters a to z are
// raised.
std::string sub_dir(const char* below) {
    std::string d = std::string(kSubBoardDir.dos) + below;
    for (char& c : d)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return d + "\\";
}

}  // namespace

// A host path below DIR, with a forward slash and none at the end, unlike the DOS paths in the
// records.
std::string sub_board_node_dir(int node) { return std::string(kSubBoardDir.host) + "/" + node_host_dir(node); }

// The startup path must be the same as the one in sub_board_config, since both name the
// conference's directory.
SubBoardRecord sub_board_record() {
    SubBoardRecord r{};
    set_slot(r.startup_path, kSubBoardDir.dos);
    r.min_security = kNewUserLevel;
    return r;
}

// The Main board's settings with the conference's own directories (the
// help screens stay the Main board's) and colors.
BoardConfig sub_board_config(const Options& o) {
    BoardConfig c{};
    set_slot(c.title, kSubBoardTitle);
    BoardSettings& b = c.settings;
    // Any node number would do: the startup path is the only main board setting that depends on
    // it, and it is replaced below. The copy has to come first, as it overwrites the whole
    // structure.
    b = system_config(o, 1).main_board;
    std::memset(b.virus_scanner, 0, sizeof b.virus_scanner);  // SYSTEM.CFG's alone
    b.colors[color_output] = kSubOutput;
    b.colors[color_header] = kSubHeader;
    set_slot(b.startup_path, kSubBoardDir.dos);
    set_slot(b.menus_path, sub_dir("menus"));
    set_slot(b.screens_path, sub_dir("screens"));
    set_slot(b.bulletins_path, sub_dir("bulletin"));
    set_slot(b.messages_path, sub_dir("msgs"));
    set_slot(b.scripts_path, sub_dir("scripts"));
    return c;
}

// Keys, levels and prompt stay the same as on the Main board, so a change to the menu tables
// reaches the conference too.
MenuRecord sub_board_menu_record(const MenuDef& m) {
    MenuRecord r = menu_record(m);
    r.menu_output_color = kSubOutput;
    return r;
}

std::vector<MessageArea> sub_board_message_areas() {
    MessageArea a{};
    set_slot(a.title, "Games Talk");
    a.min_security = kNewUserLevel;
    a.sysop_security = kCoSysopLevel;
    a.area_flags = area_standard | area_unrestricted;
    return {a};
}

// ---- the welcome message, listings, host settings, start script ------------------

std::string welcome_message_text(const Options& o) {
    // The advice about C holds because each of the three menu tables has that key for the comment
    // to the SysOp. Keep both in step.
    const std::string lines[] = {
        "Welcome to the " + std::string(kBbsName) + ".",
        "",
        "This is a fresh Quorvane system.  Read and write messages in the",
        "message areas, look at the files, and leave a comment to the SysOp",
        "with C at any menu.",
        "",
        "  " + o.sysop,
    };
    std::string s;
    // Each line ends in CR LF, the last one and the empty ones included, so the text has as many
    // line ends as the array has entries: seven.
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// The offset of 0 means that the text stands at the very start of the message text, so this has to
// be the first message written. The caller passes the number of lines, which must agree with
// welcome_message_text.
MessageIndexEntry welcome_message_entry(const Options& o, time32 now, uint16_t lines) {
    MessageIndexEntry e{};
    set_slot(e.to, "All");
    set_slot(e.from, o.sysop);
    set_slot(e.subject, "Welcome to the system");
    e.written = now;
    e.text_offset = 0;
    e.line_count = lines;
    return e;
}

// Name, size ending in column 21, date as MM-DD-YY (the year since 1900),
// description, as an upload writes an entry.
std::string listing_line(const std::string& name, int64_t size, time32 date,
                         const std::string& description) {
    // The date is taken in local time, so the same file can be listed under another day in another
    // time zone.
    const std::tm tm = plat::local_tm(date);
    const std::string digits = std::to_string(size);
    // README.TXT with 1234 bytes gets 21 - 10 - 4 = 7 blanks, and the size ends in column 21. When
    // name and size are too long together, the gap turns negative and is taken as zero, so the
    // size follows the name directly.
    const int gap = 21 - static_cast<int>(name.size()) - static_cast<int>(digits.size());
    char when[48];
    // tm_mon counts from 0, hence the 1 added. The year is printed as tm_year has it, so 5 March
    // 2024 becomes 03-05-124.
    std::snprintf(when, sizeof when, "%.2d-%.2d-%d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year);
    return name + std::string(static_cast<size_t>(std::max(0, gap)), ' ') + digits + "  " + when +
           "  " + description + "\r\n";
}

std::string host_cfg(const Options& o, int node) {
    auto port = [&](int base) { return std::to_string(base + node - 1); };
    std::string line = "telnet://127.0.0.1:" + port(o.port_base);
    std::string ways = "telnet";
    if (o.ssh_port_base) {
        line += " ssh://127.0.0.1:" + port(o.ssh_port_base);
        ways += o.web_port_base ? ", SSH" : " and SSH";
    }
    if (o.web_port_base) {
        line += " ws://127.0.0.1:" + port(o.web_port_base);
        ways += " and the web page (http://127.0.0.1:" + port(o.web_port_base) + "/)";
    }
    std::string text = "; Host settings of node " + std::to_string(node) +
                       " (key = value; a semicolon starts a comment).\n"
                       "; Drive C: is the system's directory, named from this node's directory,\n"
                       "; so the system can be moved as a whole.\n"
                       "drive_c = ..\n"
                       "default_drive = C\n"
                       "; The node's serial port COM1: a virtual modem answering callers by\n"
                       "; " + ways + ",\n"
                       "; one call at a time whichever way it comes (0.0.0.0 instead of 127.0.0.1\n"
                       "; answers callers from other machines).\n"
                       "com1 = " + line + "\n";
    if (o.ssh_port_base)
        text += "; The SSH host key of the whole system, the same on every node.\n"
                "ssh_host_key = ../" + std::string(kSshHostKey) + "\n";
    text += "; The caller's character set: auto (ask the terminal), cp437 or utf8.\n"
            "charset = auto\n"
            "; The local screen: auto (a terminal when there is one), tty or none.\n"
            "console = auto\n";
    return text;
}

std::string run_script(const std::string& qvbbs) {
    return R"SH(#!/bin/sh
# Start script of a Quorvane node, run in the node's directory (./run, or
# ./run /L for one call at the local keyboard).  Like the DOS batch file, it
# starts the node program again after the ERRORLEVELs of doors and events:
#
#   0-5     the node is done: 0 after F10, a local call or a start-up failure
#           of the port, the modem or MENUS.DAT; 1 for a configuration
#           problem; 2-5 are free for /E.  The script ends with that level.
#   6-255   a door ("$n") or a maintenance event asked for level n.  The
#           script runs ./errorlevel.n when the SysOp put one here (the door
#           or the event's work), then starts the node again; a saved call
#           (SYSEXIT.DAT) is taken up where it was left.
#
# A node that ends with a restart level five times in a row, each time within
# ten seconds of starting, is broken somewhere: the script stops rather than
# loop.
#
# SIGTERM or SIGHUP to this script (qvctl stop, systemctl stop, a closed
# terminal) stops the node: it is passed on to the node program, which ends
# its call as a hang-up does, and the script ends with the node's level
# instead of starting it again (0 when the signal ended the node).
cd "$(dirname "$0")" || exit 1
QVBBS=")SH" + qvbbs + R"SH("
[ -x "$QVBBS" ] || QVBBS=qvbbs
# The errorlevel scripts find the system's other programs beside it.
export QVBBS
node=
stopping=0
trap 'stopping=1; [ -n "$node" ] && kill -TERM "$node" 2>/dev/null' TERM HUP
# The node program runs beside the script, so that a stop reaches it at once,
# with the script's own standard input (the local keyboard).
exec 3<&0
fast=0
while :; do
  [ "$stopping" = 1 ] && exit 0
  started=$(date +%s)
  "$QVBBS" "$@" 0<&3 3<&- &
  node=$!
  [ "$stopping" = 1 ] && kill -TERM "$node" 2>/dev/null
  # A signal ends the wait early: wait again until the node has ended.
  while :; do
    wait "$node"
    level=$?
    kill -0 "$node" 2>/dev/null || break
  done
  node=
  if [ "$stopping" = 1 ]; then
    [ "$level" -gt 128 ] && level=0
    exit "$level"
  fi
  [ "$level" -lt 6 ] && exit "$level"
  if [ -x "./errorlevel.$level" ]; then
    "./errorlevel.$level"
  fi
  if [ $(( $(date +%s) - started )) -lt 10 ]; then fast=$((fast + 1)); else fast=0; fi
  if [ "$fast" -ge 5 ]; then
    echo "run: the node keeps ending with ERRORLEVEL $level; stopping." >&2
    exit "$level"
  fi
done
)SH";
}

}  // namespace qv::sample
