// The two message editors.  Each starts with the text buffer allocated and
// the addressee, subject and reply state set, asks about privacy first and
// ends by saving (save_message) or abandoning the message: 1 saved, 0 not.
#pragma once

namespace qv {

struct MsgSession;

// The numbered-line editor, for every caller (the only one without ANSI).
int line_editor(MsgSession& n);
// The full-screen editor, for callers who chose it (UserRecord flags bit 7).
int fs_editor(MsgSession& n);

// Reads one line of at most `max` characters (72 in the line editor) into
// `buf` (max + 1 bytes) with word wrap: a word that does not fit waits, as
// the carry-over, for the next line.
void input_line(MsgSession& n, int color, char* buf, int max);

}  // namespace qv
