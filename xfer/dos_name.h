// The names under which received files may stay: plain DOS names of the 8.3
// form (the listings hold nothing else), as callers' names must be.
#pragma once
#include <string>
#include <string_view>

namespace qv::xfer {

// A plain DOS name (platform's caller-name check) of at most 8 characters,
// a dot and at most 3 more.
bool dos_8_3(std::string_view name);

// The name a received file stays under, in upper case as DOS names are: its
// own when it is a plain 8.3 name, else one made from it (characters a DOS name cannot hold,
// the blank among them, become "_"; the stem is cut to 8 and the extension,
// after the last dot, to 3).  Empty when no plain name can be made.
std::string dos_name_for(std::string_view received);

// Names equal as DOS sees them (letter case ignored).
bool same_dos_name(std::string_view a, std::string_view b);

}  // namespace qv::xfer
