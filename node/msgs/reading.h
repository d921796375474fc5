// What a caller sees of the message base: choosing the area, the Read
// question with its modes (new, forward, reverse, specific, marked), the scan
// with marking, the display of one message and the per-message prompt.
#pragma once

namespace qv {

struct MsgSession;

inline constexpr int kForward = 1;
inline constexpr int kReverse = 0;

// Message menu command 1.
void choose_area(MsgSession& n);
// Message menu command 9.
void read_messages(MsgSession& n);
// Message menu command 12.
void scan_messages(MsgSession& n);
// Reads the new messages of the current area (the N of the Read question);
// "No new messages in ..." when there are none.
void read_new(MsgSession& n);
// Marked reading, also after the mail check.
void read_marked(MsgSession& n);

// From the current message, the first one visible in `direction` (kForward
// or kReverse) is made current and shown (`full`: the whole message on a
// cleared screen; otherwise the header only).  False when there is none.
bool find_visible(MsgSession& n, int direction, bool full);
// Shows the current entry.
void show_message(MsgSession& n, bool full);
// The "Date: ..." line of an entry's time, without its CR LF.
void date_line(char* out, size_t size, int written);
// The per-message prompt line.
void read_prompt(MsgSession& n);
// Walks the thread of the current message from + or -; the message where it
// began is current again afterwards.
void thread_walk(MsgSession& n, int key);

// The start question of forward and reverse reading and scanning; the
// 0-based message to start at, or -1 for an invalid number.
int start_question(MsgSession& n, int direction, const char* word);

// ---- shared by the reading modes ----
// The Specific search of the Read question.
void specific_search(MsgSession& n);
// "There are no messages in this area." and its pause.
void no_messages(MsgSession& n);
// A key at the per-message prompt; a click on its buttons gives its letter.
int message_key(MsgSession& n);
// The current message is the area's last (forward) or first (reverse).
bool at_area_end(const MsgSession& n, int direction);
// The current message again; help_again after the help screen READPH.
void show_again(MsgSession& n);
void help_again(MsgSession& n);
// A thread walk, after which the message it began at is shown again.
void walk_and_show(MsgSession& n, int key);

}  // namespace qv
