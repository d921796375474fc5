// The message base of the current board: opening and closing it, the
// current area, its entries and the text lines of a message, writing an
// entry's flags back, saving a message and the addressee's new-mail bit.
// Open from open_message_base to close_message_base; the menus keep
// n.menus.messages_open in step with it (the prompt's "#" code).
#pragma once
#include <cstdint>
#include <string_view>

#include "formats/message.h"
#include "node/msgs/message_state.h"

namespace qv {

struct Node;

// Opens the current board's message base and makes an area current.
bool open_message_base(Node& n);
// Closes it and gives the working MessageState back to the caller's record.
// Nothing when it is not open.
void close_message_base(Node& n);
bool message_base_open(const Node& n);
// Makes area `area` (0-based) current.
bool select_area(Node& n, int area);
// Opens MSGTEXT.DAT for reading, creating it when missing.
bool open_text(Node& n);
// Reads entry `k` of the current area into the current entry.
bool read_entry(Node& n, int k);
// Positions the text file at the start of the current entry's text.
bool seek_text(Node& n, int64_t offset);
// Reads the next stored line (with its CR LF) into `buf`; its length, 0 at
// the end of the file.
int read_text_line(Node& n, char (&buf)[kStoredLineMax + 1]);
// Writes the current entry's flags back at its place.
void update_entry(Node& n);
// Appends the message of the text buffer (Draft) to the current area.
bool save_message(Node& n);
// Sets `name`'s new-mail bit of `area` in the current board's user file.
void set_new_mail(Node& n, std::string_view name, int area);

// The current area (the base is open and an area is current).
const MessageArea& current_area(const Node& n);
std::string_view area_title(const MessageArea& a);
// Highest message read in `area` (0-based number) and raising it.
int high_read(const Node& n, int area);
void note_read(Node& n, int area, int msg);
// New-scan selection and new-mail bits; areas beyond 199 have none.
bool area_bit(const uint8_t (&bits)[25], int area);
void set_area_bit(uint8_t (&bits)[25], int area, bool on);

}  // namespace qv
