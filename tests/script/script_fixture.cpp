/*
 * Runs test scripts through either oslrun or a recording node host, and builds the error bytes
 * each is expected to write. Both write the source with CR LF line ends into their own directory,
 * which also serves as drive C:, and then run it by name. Oslrun hands back and clears its output
 * after each run, while NodeHost lets output and calls pile up until the test looks at them.
 */
#include "tests/script/script_fixture.h"

#include <cstring>

#include "platform/hostcfg.h"

namespace qv::test {

// Each LF gains a CR whatever stands before it, so text that already has CR LF would end up with
// CR CR LF.
std::string dos_text(std::string_view source) {
    std::string out;
    for (char c : source) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

namespace {

plat::Paths paths_in(const TempDir& dir) {
    plat::Paths p(plat::HostConfig{}, dir.path());
    p.map_drive('C', dir.path());
    return p;
}

}  // namespace

Oslrun::Oslrun() : host(con, paths_in(dir)) {}

std::string Oslrun::run(std::string_view source, std::string_view keys) {
    dir.write("T.OSL", dos_text(source));
    return run_file("T.OSL", keys);
}

std::string Oslrun::run_file(std::string_view dos_path, std::string_view keys) {
    // Replaces the queue, so keys left unread by an earlier run cannot reach this one.
    io.keys.assign(keys.begin(), keys.end());
    const char* args[] = {nullptr};
    std::string path(dos_path);
    args[0] = path.c_str();
    result_ = runner::oslrun(con, host, 1, args);
    std::string out = io.out;
    io.out.clear();
    return out;
}

NodeHost::NodeHost() : paths_(paths_in(dir)) {}

int NodeHost::get_key() {
    // Without the stop request, a script looping on getch would go on after its keys ran out.
    if (keys.empty()) {
        request_stop();
        return 0x1FF;  // the caller is gone
    }
    int k = keys.front();
    keys.pop_front();
    return k;
}

// Stores up to max characters and then a NUL, so buf needs max + 1 bytes. With max 3 and the keys
// abcd, buf gets abc and d stays queued; a CR is taken but not stored.
void NodeHost::get_line(char* buf, int max) {
    int n = 0;
    while (n < max && !keys.empty()) {
        int k = keys.front();
        keys.pop_front();
        if (k == '\r') break;
        buf[n++] = static_cast<char>(k);
    }
    buf[n] = '\0';
}

void NodeHost::logoff() {
    calls.push_back("logoff");
    if (on_logoff) on_logoff();
}

int NodeHost::run(std::string_view source, std::string_view name) {
    dir.write(name, dos_text(source));
    return script::run_script(*this, name);
}

std::string runner_error(std::string_view text, int line, std::string_view context) {
    return "\x1b[1;31m\r\n" + std::string(text) + "\x1b[0;37m\x1b[1;31m in line " + std::to_string(line) +
           "\r\n\x1b[0;37m" + std::string(context) + "\r\n";
}

std::string node_error(int num, int line, std::string_view context) {
    return "<c12>\r\n" + std::to_string(num) + "<c12> in line " + std::to_string(line) + "\r\n" +
           std::string(context) + "\r\n";
}

}  // namespace qv::test
