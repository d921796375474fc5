// What the record editors write when they save: the order the node reads
// the records in, and which records are left out as empty.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "formats/door.h"
#include "formats/file_area.h"
#include "formats/maint.h"
#include "formats/menu.h"
#include "formats/message.h"
#include "formats/protocol.h"
#include "formats/security.h"

namespace qv {

// Sorted by level; records of level 0 left out.
std::vector<SecurityLevel> security_levels_to_save(std::vector<SecurityLevel> recs);
// Sorted by key; records without a name left out.
std::vector<ProtocolRecord> protocols_to_save(std::vector<ProtocolRecord> recs);
// Sorted by time as text; records without a time left out.
std::vector<MaintEvent> events_to_save(std::vector<MaintEvent> recs);
// In table order; records without a title or a path left out.
std::vector<FileArea> file_areas_to_save(std::vector<FileArea> recs);
// In table order; records without a name or a door path left out.
std::vector<DoorRecord> doors_to_save(std::vector<DoorRecord> recs);

// In table order; an empty title becomes "Area <n>".
std::vector<MessageArea> areas_to_save(std::vector<MessageArea> recs);
// The texts of a menu's form (its `commands` command rows, then the prompt,
// the prompt positions and the colors) back into its record.
void store_menu(const std::vector<std::string>& texts, MenuRecord& rec, int commands);

// The editor's exchange sort over all pairs: whenever record i comes before
// record j by `less` (j's key is the greater), they change places.  Over every
// i and j this leaves the table in ascending order; records with equal keys
// end in the order this produces, which the files have always had.
template <class T, class Less>
void exchange_sort(std::vector<T>& recs, Less less) {
    for (size_t i = 0; i < recs.size(); ++i)
        for (size_t j = 0; j < recs.size(); ++j)
            if (less(recs[i], recs[j])) std::swap(recs[i], recs[j]);
}

}  // namespace qv
