// F5: the node table printed to a file or to the printer.  The printer is
// HOST.CFG's `printer`: a file (a DOS or host path) that each print is added
// to, or "|command", a command line given the print on its standard input
// (say "|lpr"); without one, prints are added to NODES.PRN in the current
// directory.
#include <cstdio>
#include <string>

#include "formats/text.h"
#include "platform/record_io.h"
#include "nodeset/nodeset.h"
#include "platform/spawn.h"

namespace qv {

namespace {

constexpr const char* kDefaultPrinter = "NODES.PRN";
// The print of a printer command waits here until the command has read it.
constexpr const char* kPrintSpool = ".NODESET.PRN";
constexpr int kRecordsPerPage = 4;
constexpr int kPageGapLines = 10;
constexpr size_t kNameTyped = 79;
constexpr int64_t kPrinterErrorPauseMs = 2000;

std::string line(const char* fmt, long v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

std::string line(const char* fmt, std::string_view text) {
    std::string out(fmt);
    return out.replace(out.find("%s"), 2, text);
}

// The listing of every record, with a page gap after every fourth on paper.
std::string table_listing(NodeSet& ns, bool paper) {
    std::string out;
    for (int i = 0; i < ns.count; ++i) {
        NodeRecord rec{};
        (void)read_record_at(ns.nodes, record_offset<NodeRecord>(i), rec);
        out += record_listing(rec, i);
        if (paper && (i + 1) % kRecordsPerPage == 0)
            for (int k = 0; k < kPageGapLines; ++k) out += "\r\n";
    }
    return out;
}

[[noreturn]] void cannot_open_output(NodeSet& ns, const std::string& name) {
    con_print(ns.f, line("\r\nUnable to open %s, aborting.", name));
    nodeset_exit(ns, 1);
}

void print_to_file(NodeSet& ns) {
    show_message(ns.f, "Output file name: ");
    const std::string name = get_line(ns.f, kNameTyped);
    plat::File out;
    if (plat::open_file(out, ns.paths.resolve(name), plat::Access::write, plat::Share::deny_write,
                        plat::Create::truncate) != plat::IoErr::ok)
        cannot_open_output(ns, name);
    const std::string text = table_listing(ns, false);
    if (out.write(text.data(), text.size()) != plat::IoErr::ok) cannot_open_output(ns, name);
}

void printer_failed(NodeSet& ns, std::string_view what, plat::IoErr e) {
    show_error(ns, what, e);
    pause_ms(ns.f, kPrinterErrorPauseMs);
}

// Adds the print to the printer's file.
void print_to_printer_file(NodeSet& ns, const std::string& dos_path, const std::string& text) {
    plat::File out;
    plat::IoErr e = plat::open_file(out, ns.paths.resolve(dos_path), plat::Access::write, plat::Share::deny_write,
                                    plat::Create::if_missing);
    if (e != plat::IoErr::ok) return printer_failed(ns, "dup on STDPRN failed.", e);
    if (out.seek_end() < 0 || (e = out.write(text.data(), text.size())) != plat::IoErr::ok)
        printer_failed(ns, " STDPRN", e == plat::IoErr::ok ? plat::IoErr::other : e);
}

// Gives the print to the printer command on its standard input; what the
// command says goes nowhere, so that it cannot write over the screen.
void print_to_command(NodeSet& ns, const std::string& command, const std::string& text) {
    const std::string dir = ns.paths.current_dir();
    const std::string spool = dir + "/" + kPrintSpool;
    plat::File in;
    plat::IoErr e = plat::open_file(in, spool, plat::Access::read_write, plat::Share::deny_write,
                                    plat::Create::truncate);
    if (e == plat::IoErr::ok) e = in.write(text.data(), text.size());
    if (e == plat::IoErr::ok) e = in.seek(0);
    (void)plat::remove_file(spool);
    if (e != plat::IoErr::ok) return printer_failed(ns, "dup on STDPRN failed.", e);
    plat::File sink;
    (void)plat::open_file(sink, "/dev/null", plat::Access::write, plat::Share::deny_none);
    plat::SpawnSpec spec = plat::shell_spec(ns.f.shell, command, dir);
    spec.stdin_fd = in.fd();
    spec.stdout_fd = spec.stderr_fd = sink.is_open() ? sink.fd() : -1;
    const int status = plat::run(spec);
    if (status == plat::kSpawnFailed) return printer_failed(ns, " STDPRN", plat::IoErr::not_found);
    if (status != 0) printer_failed(ns, " STDPRN", plat::IoErr::other);
}

void print_on_paper(NodeSet& ns) {
    show_message(ns.f, "Is printer ready (y/n)? ");
    if (!is_yes(get_char(ns.f, true))) return;
    const std::string text = table_listing(ns, true);
    const std::string printer = ns.printer.empty() ? kDefaultPrinter : ns.printer;
    if (printer[0] == '|')
        print_to_command(ns, printer.substr(1), text);
    else
        print_to_printer_file(ns, printer, text);
}

}  // namespace

std::string record_listing(const NodeRecord& r, int index) {
    return line("Node number....... %ld", index + 1) + line("\r\nPort number....... %ld", r.port_number) +
           line("\r\nPort address...... %lx", r.port_address) + line("\r\nIrq............... %ld", r.irq) +
           line("\r\nInterrupt......... %ld", r.int_vector) +
           line("\r\nInt enable mask... %lx", r.int_enable_mask) +
           line("\r\nInt disable mask.. %lx", r.int_disable_mask) +
           line("\r\nMinimum baud rate. %ld", r.min_baud) + line("\r\nMinimum security.. %ld", r.min_security) +
           line("\r\nLogin message..... %s", slot_text(r.login_message)) +
           line("\r\nNode path......... %s", slot_text(r.node_path)) +
           line("\r\nNode notes........ %s\r\n\r\n\r\n", slot_text(r.notes));
}

void print_records(NodeSet& ns) {
    show_message(ns.f, "Write output to file or printer (f/p/q)? ");
    const int c = get_char(ns.f, true);
    if (c == 'F' || c == 'f')
        print_to_file(ns);
    else if (c == 'P' || c == 'p')
        print_on_paper(ns);
}

}  // namespace qv
