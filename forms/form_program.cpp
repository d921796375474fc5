#include "forms/form_program.h"

#include <cstdio>
#include <string_view>

namespace qv {

int start_form_program(const cli::ProgramInfo& program, int argc, char** argv, FormConsole& f,
                       FormProgram& out) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (cli::answer_info(program, a)) return 0;
        if (a == "/?") {
            std::fputs(program.help.c_str(), stdout);
            return 0;
        }
        if (cli::is_switch(a)) return cli::bad_switch(program, a);
    }
    plat::Paths here;
    out.host.load_dir(here.current_dir());
    out.paths = plat::Paths(out.host, here.current_dir());
    f.shell = out.host.get("shell");
    f.current_dir = here.current_dir();
    if (!form_console_open(f, out.host.get("console", "auto"))) {
        std::fprintf(stderr, "%.*s: the console is not a terminal; %.*s is a full-screen program\n",
                     static_cast<int>(program.name.size()), program.name.data(),
                     static_cast<int>(program.name.size()), program.name.data());
        return 1;
    }
    return -1;
}

}  // namespace qv
