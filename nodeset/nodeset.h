// NODESET: the SysOp's program for the node table.  It finds NODES.DAT in
// the common directory, shows its records one at a time in a form, edits,
// adds, inserts, deletes, clears and prints them, and writes each node's
// NODECFG.DAT into that node's startup directory.
//
// The nodes go on running meanwhile and write their own records (who is
// online): every write of a record here takes NODES.DAT for writing only for
// that write, under the record's region lock, and keeps the online user that
// the node wrote.  One node setup program runs per common directory.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "formats/node.h"
#include "forms/forms.h"
#include "platform/file.h"
#include "platform/hostcfg.h"
#include "platform/paths.h"

namespace qv {

// The form's fields, in the order they are edited.
enum NodeField { nf_port, nf_address, nf_irq, nf_min_baud, nf_min_security, nf_login_message,
                 nf_node_path, nf_notes, kNodeFields };

inline constexpr const char* kNodesDat = "NODES.DAT";
inline constexpr const char* kNodesBak = "NODES.BAK";
inline constexpr const char* kNodeCfgDat = "NODECFG.DAT";

struct NodeSet {
    explicit NodeSet(FormConsole& console) : f(console) {}

    FormConsole& f;
    plat::Paths paths;          // DOS paths of HOST.CFG in the current directory
    std::string printer;        // HOST.CFG printer: a file, or "|command"; empty = NODES.PRN
    std::string common_dir;     // as this machine sees it, ending in "\" (a host path in "/")
    std::string nodes_path;     // host path of NODES.DAT
    plat::File nodes;           // NODES.DAT, read only, for the whole run
    plat::Sentinel running;     // this program's claim on the common directory
    NodeRecord rec{};           // the current record
    int index = 0;              // its index; the node number is index + 1
    int count = 1;              // records in NODES.DAT
    bool lan = false;           // drive letters are asked for each NODECFG.DAT
    std::array<std::string, kNodeFields> texts;  // the form's texts
    // How the program ends with an exit code; tests replace it.
    std::function<void(int)> exit_fn;
};

// Ends the program with `code`.  Does not return.
[[noreturn]] void nodeset_exit(NodeSet& ns, int code);

// The whole program: start-up, then the form loop until ESC.  Returns the exit
// code (0); the ends on failures go through nodeset_exit.
int run_nodeset(NodeSet& ns);
// The form loop on the current record until ESC (then 0).
int nodeset_loop(NodeSet& ns);

// --- start-up (start.cpp) ---

// The SHARE check, the LAN question and the search for NODES.DAT; opens it
// (creating it with one blank record when missing).  Does not return on failure.
void nodeset_start(NodeSet& ns);
// Takes `dir` (ending in a separator) as the common directory: creates
// NODES.DAT when missing, claims the directory and opens the file.  Does not
// return on failure.
void use_common_dir(NodeSet& ns, const std::string& dir);

// --- the form (node_form.cpp) ---

// The form's texts from the current record.
void fill_texts(NodeSet& ns);
// Clears the screen and draws the frame, the labels and the values.
void draw_node_form(NodeSet& ns);
// Draws the form and edits its fields in a cycle; returns 0 for ESC or the
// command key that left it, after saving the record when it changed.
int node_form(NodeSet& ns);

// --- records (node_save.cpp) ---

// Reads the current record from NODES.DAT.
void read_current(NodeSet& ns);
// Converts the texts back, writes the record and the node's NODECFG.DAT.
void save_record(NodeSet& ns);
// Locked record write of `rec` at `index`: waits as long as a node holds the
// file or the record.  `who` prefixes the error shown on a refusal (" at 1"
// for a save, " NODES.DAT" for add and clear).  With `keep_online_user` the
// online user stored in the file is kept.  False when the file cannot be
// written at all.
bool write_record(NodeSet& ns, int index, const NodeRecord& rec, std::string_view who,
                  bool keep_online_user);
// Opens NODES.DAT for writing, others denied, waiting (with the locked
// message) while a node writes its record; false, with the error shown, when
// it cannot be opened at all.
bool open_for_write(NodeSet& ns, plat::File& out, std::string_view who);
// The system's description of an error after `name`, as perror shows it.
void show_error(NodeSet& ns, std::string_view name, plat::IoErr e);

// The LAN dialogue before a NODECFG.DAT is written: the record's paths and
// notes, then the question whether the drives differ.  Returns false when
// they do not; else the letters typed (repeated until confirmed), the common
// directory's only when `common_letter` is asked for.
bool ask_redirection(NodeSet& ns, int node_number, const NodeRecord& rec, int* startup_letter,
                     int* common_letter);

// --- the table (node_table.cpp) ---

void add_record(NodeSet& ns);     // F1
void delete_record(NodeSet& ns);  // F2
void clear_record(NodeSet& ns);   // F3
void insert_record(NodeSet& ns);  // F4

// --- printing (node_print.cpp) ---

void print_records(NodeSet& ns);  // F5
// The printed form of one record: twelve lines and two empty ones.
std::string record_listing(const NodeRecord& rec, int index);

}  // namespace qv
