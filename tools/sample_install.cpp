// The installation of the sample system.
#include "tools/sample_install.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <type_traits>
#include <vector>

#include "formats/maint.h"
#include "formats/name_hash.h"
#include "formats/text.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "tools/service_files.h"

namespace qv::sample {

namespace fs = std::filesystem;

namespace {

// Help screens that keep their name with the remote mouse (the user
// configuration and the two editors); the others have an M_ form too.
constexpr std::string_view kNoMouseForm[] = {"UCFGH", "LEDH", "FSEDH"};
// Screens written once per node, with the node's number in their name.
constexpr std::string_view kPerNode[] = {"NODE", "MINSEC", "MINBD"};

// Binary mode keeps the line ends as the sample has them. An empty file counts as read; false
// means the file could not be opened, and `out` is then unchanged, which write_files() relies on
// for a missing list.
bool read_text(const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// Regular, visible files of a directory, sorted by name; none when missing.
std::vector<fs::path> files_in(const fs::path& dir, std::string_view ext = {}) {
    std::vector<fs::path> v;
    std::error_code ec;
    // With the error_code overload a directory that cannot be opened yields the end iterator, so
    // the loop is skipped and the result is empty rather than an exception.
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name[0] == '.' || !e.is_regular_file()) continue;
        // `ext` includes its dot, as path::extension() does, and case is ignored: ".txt" takes
        // both menu.txt and MENU.TXT.
        if (!ext.empty() && upper(e.path().extension().string()) != upper(std::string(ext))) continue;
        v.push_back(e.path());
    }
    // Directory order is unspecified; sorting keeps the order of the writes and of the files.bbs
    // listing the same from run to run.
    std::sort(v.begin(), v.end());
    return v;
}

class Writer {
public:
    explicit Writer(fs::path root) : root_(std::move(root)) {}
    bool ok() const { return why_.empty(); }
    const std::string& why() const { return why_; }
    void fail(const std::string& why) {
        // The first reason is kept because later failures may merely follow from it, such as
        // setting permissions on a file that was not written.
        if (why_.empty()) why_ = why;
    }

    void dir(const std::string& rel) {
        std::error_code ec;
        fs::create_directories(root_ / rel, ec);
        if (ec) fail("cannot make " + (root_ / rel).string() + ": " + ec.message());
    }
    void file(const std::string& rel, std::string_view bytes) {
        if (!ok()) return;
        std::ofstream out(root_ / rel, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) fail("cannot write " + (root_ / rel).string());
    }
    template <class T>
    void records(const std::string& rel, const std::vector<T>& recs) {
        static_assert(std::is_trivially_copyable_v<T>);
        file(rel, std::string_view(reinterpret_cast<const char*>(recs.data()), recs.size() * sizeof(T)));
    }
    template <class T>
    void record(const std::string& rel, const T& rec) {
        records(rel, std::vector<T>{rec});
    }
    void executable(const std::string& rel, std::string_view text) {
        file(rel, text);
        std::error_code ec;
        fs::permissions(root_ / rel,
                        fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add, ec);
        if (ec) fail("cannot make " + (root_ / rel).string() + " executable");
    }
    // A link to a program of the installation, so that the system runs the
    // build or the install it was made from.
    void link(const std::string& target, const std::string& rel) {
        if (!ok() || target.empty()) return;
        std::error_code ec;
        fs::create_symlink(fs::absolute(target, ec).lexically_normal(), root_ / rel, ec);
        if (ec) fail("cannot link " + (root_ / rel).string() + ": " + ec.message());
    }
    void copy(const fs::path& from, const std::string& rel) {
        std::string bytes;
        if (!read_text(from, bytes)) return fail("cannot read " + from.string());
        file(rel, bytes);
    }

    // Writes the three variants of a screen from its markup.
    void screen(const std::string& rel_dir, const std::string& name, std::string_view markup,
                const Vars& vars) {
        // `v` is both the Variant and the index into kVariantExt, so the enum values 0 to 2 and
        // the extensions must stay in the same order. A markup error ends the loop; variants
        // already written stay until install() cleans up.
        for (int v = 0; v < 3; ++v) {
            std::string bytes, error;
            if (!render_markup(markup, static_cast<Variant>(v), vars, bytes, error))
                return fail("screen " + name + ": " + error);
            file(rel_dir + "/" + name + std::string(kVariantExt[v]), bytes);
        }
    }

private:
    fs::path root_;
    std::string why_;
};

Vars vars_of(const Options& o) {
    return {{"bbs", kBbsName}, {"sysop", o.sysop}, {"nodes", std::to_string(o.nodes)}};
}

// Has to run before the writers that put files into shared or node directories, since file() makes
// none. write_doors() and write_sub_board() make their own as well.
void write_dirs(Writer& w, const Options& o) {
    for (const SharedDir& d : kSharedDirs) w.dir(d.host);
    for (int node = 1; node <= o.nodes; ++node) {
        w.dir(node_host_dir(node));
        for (const char* work : kNodeWorkDirs) w.dir(node_host_dir(node) + "/" + work);
    }
}

// The screens of tools/sample/screens; NODE, MINSEC and MINBD once per node.
void write_screens(Writer& w, const Options& o, const fs::path& sample) {
    for (const fs::path& p : files_in(sample / "screens", ".txt")) {
        std::string markup;
        if (!read_text(p, markup)) return w.fail("cannot read " + p.string());
        const std::string name = upper(p.stem().string());
        // Built anew for each file because the node loop below adds "node" to it.
        Vars vars = vars_of(o);
        const bool per_node =
            std::find(std::begin(kPerNode), std::end(kPerNode), name) != std::end(kPerNode);
        if (!per_node) {
            w.screen("screens", name, markup, vars);
            continue;
        }
        // With 3 nodes, node.txt is rendered as NODE1, NODE2 and NODE3 in three variants each,
        // which makes 9 files.
        for (int node = 1; node <= o.nodes; ++node) {
            vars["node"] = std::to_string(node);
            w.screen("screens", name + std::to_string(node), markup, vars);
        }
    }
}

// The lists of the message areas and the file areas, from their records.
void write_area_lists(Writer& w, const Options& o) {
    std::vector<std::string> names;
    for (const MessageArea& a : message_areas()) names.emplace_back(slot_text(a.title));
    // install() calls this after write_screens(), so the generated list replaces a sample screen
    // named MSGS; FILES below works the same way.
    w.screen("screens", "MSGS", area_list_screen("Message areas", names), vars_of(o));
    names.clear();
    for (const FileArea& a : file_areas()) names.emplace_back(slot_text(a.title));
    w.screen("screens", "FILES", area_list_screen("File areas", names), vars_of(o));
}

// The titles of the bulletins in `dir` (BULLET<n>.txt, in order): each one's
// first line of text without its codes.
std::vector<std::string> bulletin_titles(Writer& w, const fs::path& dir) {
    std::vector<std::string> titles;
    for (const fs::path& p : files_in(dir, ".txt")) {
        std::string markup;
        if (!read_text(p, markup)) {
            w.fail("cannot read " + p.string());
            break;
        }
        std::istringstream lines(markup);
        std::string line, text;
        while (text.empty() && std::getline(lines, line)) {
            for (size_t i = 0; i < line.size(); ++i) {
                if (line[i] == '{') i = std::min(line.find('}', i), line.size());
                else text += line[i];
            }
            text.erase(0, text.find_first_not_of(' '));
        }
        titles.push_back(text);
    }
    return titles;
}

// The remote-mouse forms of the lists a mouse caller clicks in (the screens
// the node shows him instead of MSGS, FILES, BLTS, DOORS and SUBS).  `dir`
// is the board's screens directory, `bulletins` where its bulletins come
// from; the Main board's also holds the list of conferences.
void write_mouse_lists(Writer& w, const Options& o, const std::string& dir,
                       const std::vector<MessageArea>& areas, const fs::path& bulletins, bool main) {
    const Vars vars = vars_of(o);
    std::vector<std::string> names;
    for (const MessageArea& a : areas) names.emplace_back(slot_text(a.title));
    w.screen(dir, "M_MSGS", mouse_list_screen("Message areas", names), vars);
    names.clear();
    for (const FileArea& a : file_areas()) names.emplace_back(slot_text(a.title));
    w.screen(dir, "M_FILES", mouse_list_screen("File areas", names), vars);
    w.screen(dir, "M_BLTS", mouse_list_screen("Bulletins", bulletin_titles(w, bulletins)), vars);
    names.clear();
    for (const DoorRecord& d : doors(1)) names.emplace_back(slot_text(d.name));
    w.screen(dir, "M_DOORS", mouse_list_screen("Doors", names), vars);
    if (main) w.screen(dir, "M_SUBS", mouse_list_screen("Conferences", {kSubBoardTitle}), vars);
}

void write_help(Writer& w, const Options& o, const fs::path& sample) {
    const Vars vars = vars_of(o);
    // Both forms come from the same markup; the M_ copy exists so that the help is also found
    // under the mouse name. Names in kNoMouseForm get the plain form alone.
    auto both_forms = [&](const std::string& name, const std::string& markup) {
        w.screen("help", name, markup, vars);
        if (std::find(std::begin(kNoMouseForm), std::end(kNoMouseForm), name) == std::end(kNoMouseForm))
            w.screen("help", "M_" + name, markup, vars);
    };
    for (const MenuDef& m : menu_defs()) both_forms(m.help_screen, help_screen(m));
    // The sample's help files come after the generated menu help, so a sample file with the same
    // name as a menu's help screen takes its place.
    for (const fs::path& p : files_in(sample / "help", ".txt")) {
        std::string markup;
        if (!read_text(p, markup)) return w.fail("cannot read " + p.string());
        both_forms(upper(p.stem().string()), markup);
    }
}

void write_menus(Writer& w, const Options& o) {
    const Vars vars = vars_of(o);
    // mouse_menu_screen() takes an array of kMenuSlots regions, but here just the markup it
    // returns is used.
    MouseRegion unused[kMenuSlots] = {};
    for (const MenuDef& m : menu_defs()) {
        w.screen("menus", m.screen, menu_screen(m), vars);
        w.screen("menus", std::string("M_") + m.screen, mouse_menu_screen(m, unused, kMenuSlots), vars);
    }
}

void write_bulletins(Writer& w, const Options& o, const fs::path& sample) {
    const Vars vars = vars_of(o);
    for (const fs::path& p : files_in(sample / "bulletins", ".txt")) {
        std::string markup;
        if (!read_text(p, markup)) return w.fail("cannot read " + p.string());
        // The source directory is "bulletins" while the installed one is "bulletin"; the two names
        // are not interchangeable.
        w.screen("bulletin", upper(p.stem().string()), markup, vars);
    }
}

void write_doors(Writer& w, const fs::path& sample) {
    w.dir(kDoorHostDir);
    std::string text;
    // Unlike an empty scripts or bulletins directory, a missing door script makes the whole
    // installation fail.
    if (!read_text(sample / "doors" / "demo" / "greeter.sh", text)) return w.fail("cannot read the sample door");
    w.executable(std::string(kDoorHostDir) + "/greeter.sh", text);
}

void write_scripts(Writer& w, const fs::path& sample) {
    // Scripts are copied byte for byte and keep the case of their names, whereas screens and file
    // area files are renamed to upper case.
    for (const fs::path& p : files_in(sample / "scripts", ".osl"))
        w.copy(p, "scripts/" + p.filename().string());
}

// The files of the General area with their listing; descriptions come from
// general.txt ("NAME description" lines).
void write_files(Writer& w, const fs::path& sample, time32 now) {
    // A missing general.txt is no error: the list stays empty and every file gets the default
    // description.
    std::string list;
    (void)read_text(sample / "files" / "general.txt", list);
    std::string bbs = "-Files of the sample system\r\n\r\n";
    for (const fs::path& p : files_in(sample / "files" / "general")) {
        const std::string name = upper(p.filename().string());
        std::string desc = "A file of the sample system";
        std::istringstream lines(list);
        // The whole list is scanned for each file, so the last matching line wins. For "readme.txt
        // Start here" the first blank is at 10 and the text begins at 12: README.TXT gets "Start
        // here". Lines without a blank are ignored.
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const size_t blank = line.find(' ');
            if (blank != std::string::npos && upper(line.substr(0, blank)) == name)
                desc = line.substr(line.find_first_not_of(' ', blank));
        }
        std::error_code ec;
        // The copy is byte for byte, so the source's size is also that of the installed file. If
        // it cannot be read, the listing shows 0.
        const auto size = static_cast<int64_t>(fs::file_size(p, ec));
        w.copy(p, "files/general/" + name);
        bbs += listing_line(name, ec ? 0 : size, now, desc.substr(0, 45));
    }
    w.file("files/general/files.bbs", bbs);
    w.file("files/uploads/files.bbs", "-What callers sent the system\r\n\r\n");
}

void write_messages(Writer& w, const Options& o, time32 now) {
    const std::vector<MessageArea> areas = message_areas();
    w.records("msgs/MSGCTRL.DAT", areas);
    const std::string text = welcome_message_text(o);
    // Counts line feeds, so text after the last '\n' would not add a line. The count goes into the
    // index entry and has to match the text written to MSGTEXT.DAT.
    const auto lines = static_cast<uint16_t>(std::count(text.begin(), text.end(), '\n'));
    w.file("msgs/MSGTEXT.DAT", text);
    w.record("msgs/MSG0.IDX", welcome_message_entry(o, now, lines));
    // Starts at 1 because MSG0.IDX already holds the welcome message; the other areas get an empty
    // index.
    for (size_t i = 1; i < areas.size(); ++i) w.file("msgs/MSG" + std::to_string(i) + ".IDX", "");
}

// The conference: its directories, this system's SUBSYS.CFG and each node's
// copy, its menus with their screens titled for it, its screens, bulletins,
// message area and scripts from tools/sample/games.
void write_sub_board(Writer& w, const Options& o, const fs::path& sample) {
    const std::string root = kSubBoardDir.host;
    const fs::path from = sample / root;
    const Vars vars = vars_of(o);
    w.dir(root);
    for (const char* d : kSubBoardDirs) w.dir(root + "/" + d);
    const BoardConfig cfg = sub_board_config(o);
    w.record(root + "/SUBSYS.CFG", cfg);
    for (int node = 1; node <= o.nodes; ++node) {
        w.dir(sub_board_node_dir(node));
        w.record(sub_board_node_dir(node) + "/SUBSYS.CFG", cfg);
    }
    std::vector<MenuRecord> menus;
    for (const MenuDef& m : menu_defs()) {
        menus.push_back(sub_board_menu_record(m));
        const std::string title = std::string(kSubBoardTitle) + " " + m.title;
        MenuDef titled = m;
        titled.title = title.c_str();
        MouseRegion unused[kMenuSlots] = {};
        w.screen(root + "/menus", m.screen, menu_screen(titled), vars);
        w.screen(root + "/menus", std::string("M_") + m.screen, mouse_menu_screen(titled, unused, kMenuSlots),
                 vars);
    }
    w.records(root + "/MENUS.DAT", menus);
    w.record(root + "/MOUSECFG.DAT", mouse_config());
    w.records(root + "/FILECTRL.DAT", file_areas());
    // A node on the sub-board reads its own copy of the file areas.
    for (int node = 1; node <= o.nodes; ++node) w.records(sub_board_node_dir(node) + "/FILECTRL.DAT", file_areas());
    const std::vector<MessageArea> areas = sub_board_message_areas();
    w.records(root + "/msgs/MSGCTRL.DAT", areas);
    w.file(root + "/msgs/MSGTEXT.DAT", "");
    for (size_t i = 0; i < areas.size(); ++i) w.file(root + "/msgs/MSG" + std::to_string(i) + ".IDX", "");
    std::vector<std::string> names;
    for (const MessageArea& a : areas) names.emplace_back(slot_text(a.title));
    w.screen(root + "/screens", "MSGS", area_list_screen("Message areas", names), vars);
    names.clear();
    for (const FileArea& a : file_areas()) names.emplace_back(slot_text(a.title));
    w.screen(root + "/screens", "FILES", area_list_screen("File areas", names), vars);
    write_mouse_lists(w, o, root + "/screens", areas, from / "bulletins", false);
    // The doors are the node's (DOORCTRL.DAT), the same in the conference:
    // so is their list.
    std::string doors_markup;
    if (!read_text(sample / "screens" / "DOORS.txt", doors_markup)) return w.fail("cannot read the doors screen");
    w.screen(root + "/screens", "DOORS", doors_markup, vars);
    const std::pair<const char*, const char*> markup_dirs[] = {{"screens", "screens"}, {"bulletins", "bulletin"}};
    for (const auto& [src, dst] : markup_dirs) {
        for (const fs::path& p : files_in(from / src, ".txt")) {
            std::string markup;
            if (!read_text(p, markup)) return w.fail("cannot read " + p.string());
            w.screen(root + "/" + dst, upper(p.stem().string()), markup, vars);
        }
    }
    for (const fs::path& p : files_in(from / "scripts", ".osl"))
        w.copy(p, root + "/scripts/" + p.filename().string());
}

void write_common(Writer& w, const Options& o, time32 now) {
    std::vector<NodeRecord> nodes;
    // Records are stored in node order, so node n is at position n-1 of NODES.DAT.
    for (int node = 1; node <= o.nodes; ++node) nodes.push_back(node_record(node));
    w.records("common/NODES.DAT", nodes);
    const UserRecord sysop = sysop_record(o, now);
    w.record("common/USERINFO.DAT", sysop);
    // The hash is taken from the name as stored in the record, not from the option, so that index
    // and record agree. The index has one entry for the one user record.
    w.record("common/USERINFO.IDX", name_hash(slot_text(sysop.name)));
    // nodeset runs here and follows the nodes' DOS paths through drive C:.
    w.file("common/HOST.CFG",
           "; Host settings of the common directory, where nodeset is run.\n"
           "; Drive C: is the system's directory, as for the nodes.\n"
           "drive_c = ..\n"
           "default_drive = C\n");
}

// Beside the system: the systemd unit of its nodes and its logs' logrotate
// block, both naming the system by its absolute path.
void write_service_files(Writer& w, const Options& o) {
    std::error_code ec;
    fs::path dir = fs::absolute(o.dir, ec).lexically_normal();
    if (!dir.has_filename()) dir = dir.parent_path();  // "/srv/bbs/" names "/srv/bbs"
    const std::string user = o.service_user.empty() ? default_service_user() : o.service_user;
    w.file(kUnitFile, service_unit(dir.string(), user));
    w.file(kLogrotateFile, logrotate_config(dir.string(), user));
}

// The archivers under the names the node runs them by, and the scanner.
void write_utilities(Writer& w, const Options& o) {
    for (const char* name : kArchiverNames) w.link(o.qvarc, std::string("utils/") + name);
    w.link(o.qvscan, std::string("utils/") + kScannerName);
}

void write_node(Writer& w, const Options& o, int node, const std::string& qvbbs) {
    const std::string d = node_host_dir(node) + "/";
    w.record(d + "SYSTEM.CFG", system_config(o, node));
    w.record(d + "NODECFG.DAT", node_config(node));
    w.file(d + "HOST.CFG", host_cfg(o, node));
    w.records(d + "SECURITY.DAT", security_levels());
    std::vector<MenuRecord> menus;
    for (const MenuDef& m : menu_defs()) menus.push_back(menu_record(m));
    w.records(d + "MENUS.DAT", menus);
    w.records(d + "MAINT.DAT", maint_events());
    w.records(d + "DOORCTRL.DAT", doors(node));
    w.executable(d + "errorlevel." + std::to_string(kOutsideDoorLevel), outside_door_script());
    w.records(d + "FILECTRL.DAT", file_areas());
    w.record(d + "SUBS.DAT", sub_board_record());
    w.record(d + "MOUSECFG.DAT", mouse_config());
    w.records(d + "protocol/XFERS.DAT", protocols());
    w.link(o.qvxfer, d + "protocol/" + kDriverName);
    w.executable(d + "run", run_script(qvbbs));
}

}  // namespace

// The empty name is ruled out first, which makes front() and back() valid below. The texts in
// `why` are phrased to follow "--sysop: ", and the 35 in the message has to be kept equal to
// kMaxNameLen.
bool valid_name(const std::string& name, std::string& why) {
    if (name.empty() || static_cast<int>(name.size()) > kMaxNameLen) {
        why = "a name of 1 to 35 characters";
        return false;
    }
    // This also rules out a leading blank, so only the end needs a check of its own.
    if (!std::isalpha(static_cast<unsigned char>(name.front()))) {
        why = "a name starts with a letter";
        return false;
    }
    for (char c : name)
        if (c < 0x20 || c > 0x7E) {
            why = "a name of printable characters";
            return false;
        }
    if (name.back() == ' ') {
        why = "a name without blanks at its end";
        return false;
    }
    // Compared in upper case, so "new" and "New" are refused too, while "Newton" passes.
    if (upper(name) == "NEW") {
        why = "NEW is what new callers type";
        return false;
    }
    return true;
}

bool valid_password(const std::string& pw, std::string& why) {
    if (static_cast<int>(pw.size()) < kMinPasswordLen || static_cast<int>(pw.size()) > kMaxPasswordLen) {
        why = "a password of 2 to 15 characters";
        return false;
    }
    // The limit is <= 0x20, not < 0x20 as for names, so the blank is refused too. Bytes above 0x7E
    // fail whether char is signed or not, since negative values are below the limit.
    for (char c : pw)
        if (c <= 0x20 || c > 0x7E) {
            why = "a password of printable characters without blanks";
            return false;
        }
    return true;
}

bool valid_user(const std::string& user, std::string& why) {
    const bool ok = !user.empty() && user.size() <= 32 && user.front() != '-' &&
                    std::all_of(user.begin(), user.end(), [](char c) {
                        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
                    });
    if (!ok) why = "a user name of letters, digits, _, - and . (at most 32)";
    return ok;
}

bool may_install(const std::string& dir, std::string& why) {
    std::error_code ec;
    const fs::path p(dir);
    if (!fs::exists(p, ec)) {
        // Made absolute first because a bare "bbs" has an empty parent path; run in /srv it
        // becomes /srv/bbs with parent /srv. Just the last level may be missing.
        const fs::path parent = fs::absolute(p, ec).parent_path();
        if (!fs::is_directory(parent, ec)) {
            why = parent.string() + " is not a directory";
            return false;
        }
        return true;
    }
    if (!fs::is_directory(p, ec)) {
        why = dir + " exists and is not a directory";
        return false;
    }
    // is_empty() returns false on an error, so a directory that cannot be read is refused as well.
    if (!fs::is_empty(p, ec)) {
        why = dir + " is not empty: qvinit does not write over an existing system";
        return false;
    }
    return true;
}

// The user files hold every caller's password in the clear (their layout
// requires it) and the message bases private mail: they are given the
// platform's private mode (owner-only, or the SysOp group's in a directory
// with the set-group-ID bit), as every file the nodes create later is.
void keep_private(Writer& w, const fs::path& root) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = upper(it->path().filename().string());
        const bool user_file = name.starts_with("USERINFO.") || name.starts_with("SUBUSER.");
        const bool message_file = upper(it->path().parent_path().filename().string()) == "MSGS";
        if ((user_file || message_file) && plat::make_private(it->path().string()) != plat::IoErr::ok)
            w.fail("cannot make " + it->path().string() + " private");
    }
}

bool install(const Options& o, const std::string& sample_dir, const std::string& qvbbs,
             std::string& why) {
    std::error_code ec;
    const bool existed = fs::exists(o.dir, ec);
    Writer w(o.dir);
    w.dir("");
    const time32 now = plat::clock().now();
    const fs::path sample(sample_dir);
    if (!fs::is_directory(sample / "screens", ec)) w.fail("no sample screens in " + sample_dir);
    write_dirs(w, o);
    write_screens(w, o, sample);
    write_area_lists(w, o);
    write_mouse_lists(w, o, "screens", message_areas(), sample / "bulletins", true);
    write_help(w, o, sample);
    write_menus(w, o);
    write_bulletins(w, o, sample);
    write_scripts(w, sample);
    write_doors(w, sample);
    write_files(w, sample, now);
    write_messages(w, o, now);
    write_sub_board(w, o, sample);
    write_common(w, o, now);
    write_utilities(w, o);
    for (int node = 1; node <= o.nodes; ++node) write_node(w, o, node, qvbbs);
    write_service_files(w, o);
    if (w.ok()) keep_private(w, o.dir);
    if (w.ok()) return true;
    why = w.why();
    // The directory was new or empty: take back what was written.
    if (existed) {
        for (const fs::directory_entry& e : fs::directory_iterator(o.dir, ec)) fs::remove_all(e.path(), ec);
    } else {
        fs::remove_all(o.dir, ec);
    }
    return false;
}

}  // namespace qv::sample
