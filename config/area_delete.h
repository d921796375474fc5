// Deleting a message area as one step.  The area's index file goes, the
// index files after it take the numbers of the areas they now belong to, and
// MSGCTRL.DAT loses the area, all under the board's message maintenance lock
// (MM<bbb>.LOK in the common directory), with no node in the base.  What is
// still to do is kept in MSGCTRL.DEL beside MSGCTRL.DAT until it is done, so
// that a quorcon closed or killed halfway finishes the same step the next
// time the board's message bases are opened.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "config/board.h"
#include "formats/message.h"

namespace qv {

inline constexpr const char* kAreaDeletionName = "MSGCTRL.DEL";

// MSGCTRL.DEL: this header, then the MessageArea records MSGCTRL.DAT is to
// hold once the area is gone.
struct AreaDeletion {
    int32_t area;       // the area deleted, 0-based
    int32_t old_count;  // the areas (and index files) before the deletion
    int32_t done;       // steps done: 1 the area's index removed, then one per
                        //   index file renamed, and the last MSGCTRL.DAT
};
static_assert(sizeof(AreaDeletion) == 12);
static_assert(offsetof(AreaDeletion, area) == 0 && offsetof(AreaDeletion, old_count) == 4 &&
              offsetof(AreaDeletion, done) == 8);

// Deletes area `gone` of the `old_count` areas in the messages directory
// `dir` (DOS, ending in "\"); `after` is what MSGCTRL.DAT holds then.  False,
// with the reason shown, when the nodes cannot be kept out or a file cannot
// be written (the step is then finished the next time).
bool delete_message_area(BoardEdit& b, const std::string& dir, int gone, int old_count,
                         const std::vector<MessageArea>& after);

// Finishes a deletion that was cut short, when MSGCTRL.DEL is there.  True
// when there was none or it is finished now.
bool finish_area_deletion(BoardEdit& b, const std::string& dir);

}  // namespace qv
