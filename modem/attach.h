// `qvmodem attach COMn -- command`: runs a program for the caller on a
// pseudo-terminal joined to the call.  The terminal is raw (every byte of
// the call passes, as a file transfer needs) and has the caller's window
// size when the caller's telnet told it.  Carrier is watched: when the
// caller leaves, the program's process group gets SIGHUP, then SIGKILL two
// seconds later.  The call stays up when the program ends, for the node to
// take back.  `binary` (a binary door): the program's bytes and the
// caller's pass untranslated for a UTF-8 caller too.
#pragma once
#include <string>

namespace qv::modem {

// Exit status: the program's (128 + signal when a signal ended it); 2 when
// no modem serves the port or the line is in use, 3 when no call is up, 127
// when the program could not be started.
int attach_main(const std::string& dir, int port, char** command, bool binary = false);

}  // namespace qv::modem
