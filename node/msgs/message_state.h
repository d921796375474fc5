// What a node holds of the current board's message base while it is open
// (node/msgs/message_base.h): the areas of MSGCTRL.DAT, the read handles of
// the current area's MSG<n>.IDX and of MSGTEXT.DAT, the caller's working
// MessageState, the marked-message list and the message being written.
#pragma once
#include <cstdint>
#include <vector>

#include "formats/message.h"
#include "platform/file.h"

namespace qv {

inline constexpr int kDefaultMsgLines = 66;   // message lines when the board gives 0
inline constexpr int kMarkedMax = 500;        // entries of the marked-message list
inline constexpr int kMaxMessages = 0xFFFF;   // messages an area takes: what 16-bit numbers reach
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
    int32_t  msg;   // 0-based message number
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
    bool open = false;                // open_message_base succeeded and close_message_base has not run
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
    // This node's OM<nnn><bbb>.LOK, held while the base is open, so that a
    // maintenance program can tell it from one left by a node that died.
    plat::LockFile om_lock;
};

}  // namespace qv
