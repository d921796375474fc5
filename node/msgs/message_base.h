// The message base of the current board: the area list MSGCTRL.DAT, the
// current area's index MSG<n>.IDX and the board's text file MSGTEXT.DAT, the
// caller's working MessageState, the marked-message list and the message
// being written.  Open from open_message_base to close_message_base; the
// menus keep n.menus.messages_open in step with it (the prompt's "#" code).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/message.h"
#include "platform/file.h"

namespace qv {

struct Node;

inline constexpr int kDefaultMsgLines = 66;   // message lines when the board gives 0
inline constexpr int kMarkedMax = 500;        // entries of the marked-message list
inline constexpr int kMaxMessages = 0xFFFF;   // messages of an area that 16-bit numbers reach
inline constexpr int kToLen = 35;             // addressee typed
inline constexpr int kSubjectLen = 72;        // subject typed
// The longest stored line read as one: a forwarding note of 79 characters
// with its CR LF.  Longer lines from elsewhere are cut there.
inline constexpr int kStoredLineMax = 81;

#pragma pack(push, 1)
// One line of the text buffer (while a message is written, forwarded or
// quoted).
struct TextLine {
    uint8_t quote;    // full-screen editor: 1 = a quoted line
    int16_t length;   // full-screen editor: the line's length
    char    text[83]; // the line, NUL-terminated; stored lines end in CR LF
};
#pragma pack(pop)
static_assert(sizeof(TextLine) == 86 && offsetof(TextLine, text) == 3);
inline constexpr int kLineTextMax = sizeof(TextLine::text) - 1;  // characters a slot holds

// An entry of the marked-message list.
struct MarkedMsg {
    uint16_t msg;   // 0-based message number
    uint16_t area;  // 0-based area number
    uint8_t  done;  // already shown by marked reading
};

// The message being written, from the command to the save.
struct Draft {
    char to[kToLen + 1] = {};
    char subject[kSubjectLen + 1] = {};
    bool is_private = false;
    bool reply = false;        // answers the current message: thread link and reply_to
    bool forward = false;      // a forwarded copy: no thread link
    bool quote = false;        // the quote buffer holds the answered message
    MessageIndexEntry answered{};       // the message a reply answers
    std::vector<TextLine> quote_lines;  // the answered message's lines
    std::vector<TextLine> lines;        // the text buffer: max_lines slots
    int  line_count = 0;                // lines in the buffer
    char carry[kLineTextMax + 1] = {};  // the word moved off a full line
    bool carry_waiting = false;
};

struct MessageBase {
    std::vector<MessageArea> areas;   // MSGCTRL.DAT
    int cur_area = -1;                // -1 before one is chosen
    int msg_count = 0;                // messages of the current area
    int cur_msg = 0;                  // 0-based current message
    MessageIndexEntry entry{};        // the entry last read
    plat::File index;                 // the current area's index, read-only, deny-none
    plat::File text;                  // MSGTEXT.DAT, read-only, deny-none
    int max_lines = kDefaultMsgLines; // slots of the text buffer
    std::vector<MarkedMsg> marked;    // the marked-message list
    bool marked_usable = true;        // false when the list could not be had
    MessageState state{};             // the caller's working message state
    // Highest message read of areas that MessageState has no room for: kept
    // for this visit only.
    std::vector<uint16_t> high_beyond;
    // Reading.
    bool show_deleted = false;        // answered Y for the current reading
    bool has_thread = false;          // the message shown has a thread link
    bool track_high = true;           // off during marked reading and thread walks
    bool marked_reading = false;      // the per-message prompt offers no thread keys
    Draft draft;
};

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
