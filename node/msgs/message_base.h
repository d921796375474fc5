// The message base of the current board: opening and closing it, the
// current area, its entries and the text lines of a message, writing an
// entry's flags back, saving a message and the addressee's new-mail bit.
// Open from open_message_base to close_message_base, while n.msgs.open is
// set (the prompt's "#" code shows the area then).
#pragma once
#include <cstdint>
#include <string_view>

#include "formats/message.h"
#include "node/msgs/message_state.h"

namespace qv {

struct MsgSession;

// Opens the current board's message base and makes an area current.
bool open_message_base(MsgSession& n);
// Closes it and gives the working MessageState back to the caller's record.
// Nothing when it is not open.
void close_message_base(MsgSession& n);
bool message_base_open(const MsgSession& n);
// Makes area `area` (0-based) current.
bool select_area(MsgSession& n, int area);
// Opens MSGTEXT.DAT for reading, creating it when missing.
bool open_text(MsgSession& n);
// Reads entry `k` of the current area into the current entry.
bool read_entry(MsgSession& n, int k);
// Positions the text file at the start of the current entry's text.
bool seek_text(MsgSession& n, int64_t offset);
// Reads the next stored line (with its CR LF) into `buf`; its length, 0 at
// the end of the file.
int read_text_line(MsgSession& n, char (&buf)[kStoredLineMax + 1]);
// Writes the current entry's flags back at its place.
void update_entry(MsgSession& n);
// Appends the message of the text buffer (Draft) to the current area.
// False when it was not saved: the caller has been told, ERROR.LOG says why,
// and the draft is as it was.
bool save_message(MsgSession& n);
// The current area holds as many messages as 16-bit numbers reach: it takes
// no more.  What the caller is told, and the ERROR.LOG line.
bool area_full(MsgSession& n);
inline constexpr std::string_view kAreaFullText =
    "\r\nThis message area is full: the system cannot save messages in it.\r\n";
void log_area_full(MsgSession& n);
// Sets `name`'s new-mail bit of `area` in the current board's user file.
void set_new_mail(MsgSession& n, std::string_view name, int area);

// The current area (the base is open and an area is current).
const MessageArea& current_area(const MsgSession& n);
std::string_view area_title(const MessageArea& a);
// Highest message read in `area` (0-based number) and raising it.
int high_read(const MsgSession& n, int area);
void note_read(MsgSession& n, int area, int msg);
// New-scan selection and new-mail bits; areas beyond 199 have none.
bool area_bit(const uint8_t (&bits)[25], int area);
void set_area_bit(uint8_t (&bits)[25], int area, bool on);

}  // namespace qv
