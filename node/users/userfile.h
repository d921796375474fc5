// The user files shared by all nodes: USERINFO.DAT with its hash index
// USERINFO.IDX in the common directory, and each sub-board's SUBUSER.DAT with
// SUBUSER.IDX; the USER*.LOK lock files; the refused names of TWITUSER.LST;
// the caller's user list.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/name_hash.h"
#include "platform/file.h"

namespace qv {

struct Session;

// Byte offset of the record named `name` (ignoring case) in the current
// board's user file (USERINFO.DAT on the Main board, SUBUSER.DAT on a
// sub-board), or -1.  `stored` receives the name as the record spells it.
long find_user(Session& n, std::string_view name, std::string* stored = nullptr);

// Rebuilds the current board's user index; 1 on success, 0 on failure.
int build_index(Session& n);

// Waits while another node or program works on the user files; 1 when they
// are free, 0 when the caller was lost or 300 seconds passed.
int wait_user_locks(Session& n);

// Writes the caller's record back at the end of the call: the call's time is
// added to the day's and the record found by name is rewritten under a lock.
void save_user(Session& n);

// Enrols the caller's record (n.call.user) at the end of USERINFO.DAT and
// rebuilds the index.  1 when stored; 0 when the file cannot be opened or
// the record or the index cannot be written (nothing is then stored, and
// ERROR.LOG says why); -1 when a user of that name was enrolled meanwhile.
int append_user(Session& n);

// The same for the caller's record in the current sub-board (n.call.sub_user),
// creating SUBUSER.DAT when it is missing.
int append_sub_user(Session& n);

// Writes the caller's record in the current sub-board (n.call.sub_user) back
// over the record of that name in its SUBUSER.DAT, under a lock of its bytes.
// 1 when written; 0 when the name is not found or the file cannot be written.
int save_sub_user(Session& n);

// Record lock of exactly a record's bytes, tried once a second for 10
// seconds; 1 when held, 0 when the writer goes on without it.
int lock_region(plat::File& f, int64_t offset, int64_t length);
void unlock_region(plat::File& f, int64_t offset, int64_t length);

// 1 when `name` is acceptable: neither the whole name nor one of its first
// three words is listed in TWITUSER.LST.  A refusal is logged and shown.
int check_name(Session& n, std::string_view name);
// The TWITUSER.LST rule on the list's text (the file reader feeds it).
bool twit_refuses(std::string_view list_text, std::string_view name);

// The caller's user list, searched by part of the name.
void user_list(Session& n);

}  // namespace qv
