// The node record's form: its frame, labels and values, and the cycle of its
// eight fields.
#include <cstdio>
#include <iterator>

#include "nodeset/node_record.h"
#include "nodeset/nodeset.h"

namespace qv {

namespace {

// Draws one node record and lets the SysOp move through its fields until edit_field returns
// something other than next or previous. Drawing and editing both work on the strings in ns.texts,
// so fill_texts must have made them from the record beforehand. A change still flagged on leaving
// saves the record.
constexpr const char* kTitle =
    "                      Quorvane V2.0 Multinode Configuration.     Node# %.2d       ";

struct Label {
    int row;
    const char* text;
};
// Rows 8, 10, 11, 13 and 14 get three blanks.
constexpr Label kLabels[] = {
    {3, "Port number......:"}, {4, "Port address.....:"}, {5, "IRQ..............:"},
    {6, "Minimum baud.....:"}, {7, "Minimum security :"}, {8, "   "},
    {9, "Login message:"},     {10, "   "},               {11, "   "},
    {12, "Node path:"},        {13, "   "},               {14, "   "},
    {15, "Notes:"},
};

struct FieldSpec {
    const char* help;  // shown in the message box while the field is edited
    int width;
    int col, row;
};
constexpr FieldSpec kFields[] = {
    {"Port number (1-?) for this node, overrides QUORCON settings.", 2, 20, 3},
    {"Use if port# is greater than 4 or non-standard address. (hex value)", 5, 20, 4},
    {"IRQ number. Needed if port number or address override used.", 2, 20, 5},
    {"Minimum baud rate allowed on this node.", 5, 20, 6},
    {"Minimum security level to access this node.", 5, 20, 7},
    {"Message displayed to users when logging into this node.", 80, 1, 10},
    {"Full path to node startup directory, relative to node's machine.", 80, 1, 13},
    {"Config notes regarding this node.", 80, 1, 16},
};
// Checks only the number of entries; their order must also match the nf_ indexes and ns.texts,
// which are used with the same i.
static_assert(std::size(kFields) == kNodeFields);

}  // namespace

void fill_texts(NodeSet& ns) { ns.texts = record_texts(ns.rec); }

void draw_node_form(NodeSet& ns) {
    FormConsole& f = ns.f;
    set_attr(f, 7, 0);
    clear_screen(f);
    char title[96];
    std::snprintf(title, sizeof title, kTitle, ns.index + 1);
    draw_node_frame(f, title);
    // Labels go before values: the blanks of rows 10 and 13 start in column 1, as the login
    // message and node path do, and would wipe out their first three characters if drawn later.
    for (const Label& l : kLabels) put_text(f, 1, l.row, l.text);
    for (int i = 0; i < kNodeFields; ++i) put_text(f, kFields[i].col, kFields[i].row, ns.texts[i]);
}

int node_form(NodeSet& ns) {
    FormConsole& f = ns.f;
    draw_node_form(ns);
    int i = nf_port;
    for (;;) {
        const FieldSpec& s = kFields[i];
        show_message(f, s.help);
        if (i == nf_node_path) f.upper_case = 1;
        const int r = edit_field(f, ns.texts[i], s.width, s.col, s.row);
        if (r == field_next) {
            i = (i + 1) % kNodeFields;
        } else if (r == field_prev) {
            // Adding kNodeFields keeps the remainder from going negative: from field 0, (0 + 8 -
            // 1) % 8 gives 7, the notes.
            i = (i + kNodeFields - 1) % kNodeFields;
        } else {
            if (f.field_changed) {
                f.field_changed = 0;
                save_record(ns);
            }
            return r;
        }
    }
}

}  // namespace qv
