// A node record in the form's texts and back, and the port settings that the
// node setup program derives from the IRQ.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "formats/node.h"
#include "nodeset/nodeset.h"

namespace qv {

using NodeTexts = std::array<std::string, kNodeFields>;

// port_number, irq and min_baud as "%d", port_address as "%x", min_security
// as "%u", then the login message, the node path and the notes.
NodeTexts record_texts(const NodeRecord& r);
// The texts back into `r`: the numbers, the three texts (the node path ending
// in a backslash), and the derived port settings.
void texts_to_record(const NodeTexts& t, NodeRecord& r);
// int_vector and the interrupt-controller masks from irq, when the record
// names its own port (port_number not 0) and irq is one of 0-15; otherwise
// they keep their stored values.
void derive_port_masks(NodeRecord& r);
// The number at the start of `text` as atoi and "%x" read it (blanks, a sign,
// then digits; nothing gives 0), held within [lo, hi].
long leading_number(std::string_view text, int base, long lo, long hi);
// A directory as stored: ending in a backslash (a host path may end in "/"),
// at most `max` characters; empty stays empty.
std::string stored_dir(std::string dir, size_t max);

// Puts drive `letter` in place of the drive of a DOS path ("X:..."); a path
// without a drive, or a key that is not a letter, leaves it as it is.
void replace_drive(std::string& path, int letter);

}  // namespace qv
