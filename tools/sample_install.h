// Writing the sample system: the checks on what qvinit was given, and the
// installation itself.
#pragma once
#include <string>

#include "tools/sample_system.h"

namespace qv::sample {

// A name a caller can type at the name prompt: 1-35 printable ASCII
// characters starting with a letter, without blanks at either end; not NEW.
bool valid_name(const std::string& name, std::string& why);
// 2-15 printable ASCII characters without blanks.
bool valid_password(const std::string& pw, std::string& why);
// A user name for the services: 1-32 of letters, digits, "_", "-" and ".",
// not starting with "-".
bool valid_user(const std::string& user, std::string& why);
// DIR does not exist yet (its parent does) or is an empty directory: qvinit
// never writes over an existing system.
bool may_install(const std::string& dir, std::string& why);

// Writes the whole system; the sample content (screens, help, bulletins,
// scripts, files) comes from `sample_dir`, and the start scripts run
// `qvbbs`.  On failure what was written is removed again.
bool install(const Options& o, const std::string& sample_dir, const std::string& qvbbs,
             std::string& why);

}  // namespace qv::sample
