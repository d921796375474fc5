// The node setup program's main loop: the current record in the form, and
// the record keys.
#include <cstdlib>
#include <iterator>

#include "nodeset/nodeset.h"

namespace qv {

namespace {

// May leave the index at -1, as next_record may leave it at the count; nodeset_loop brings both
// back into range before the next read.
void previous_record(NodeSet& ns) { --ns.index; }
void next_record(NodeSet& ns) { ++ns.index; }

struct Command {
    int key;
    void (*run)(NodeSet&);
};
constexpr Command kCommands[] = {
    {fk_f1, add_record},    {fk_f2, delete_record},      {fk_f3, clear_record}, {fk_f4, insert_record},
    {fk_f5, print_records}, {fk_pgup, previous_record}, {fk_pgdn, next_record},
};

}  // namespace

void nodeset_exit(NodeSet& ns, int code) {
    // When exit_fn returns, the console is still closed and the process ends, so callers can rely
    // on not coming back.
    if (ns.exit_fn) ns.exit_fn(code);
    form_console_close(ns.f);
    std::exit(code);
}

int run_nodeset(NodeSet& ns) {
    nodeset_start(ns);
    return nodeset_loop(ns);
}

int nodeset_loop(NodeSet& ns) {
    for (;;) {
        // Read again on every turn, so commands need only change the index or the file for the
        // form to follow.
        read_current(ns);
        fill_texts(ns);
        const int key = node_form(ns);
        if (key == field_done) {
            set_attr(ns.f, 7, 0);
            clear_screen(ns.f);
            return 0;
        }
        for (const Command& c : kCommands)
            if (c.key == key) c.run(ns);
        // Paging wraps round: with three records, index 3 becomes 0 and index -1 becomes 2.
        if (ns.index >= ns.count) ns.index = 0;
        if (ns.index < 0) ns.index = ns.count - 1;
    }
}

}  // namespace qv
