// Input and output steps shared by the logon and the enrolment.
#include "node/users/logon_input.h"

#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/users/session.h"

namespace qv {

namespace {

constexpr int kEnter = 13;

}  // namespace

void read_password(Session& n, char* buf, int max) {
    n.term.pw_echo = 1;
    get_line(n, buf, max);
    n.term.pw_echo = 0;
}

void wait_output(Session& n) { wait_tx_empty(n); }

bool key_says_yes(int key, bool none_is_yes) {
    return key == 'Y' || key == 'y' || key == kEnter || (none_is_yes && key == 0);
}

}  // namespace qv
