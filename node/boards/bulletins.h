// Bulletins: the numbered display files BULLET1, BULLET2, ... in a board's
// bulletins path, read from the bulletin menu and offered at logon (and on
// entering a sub-board) when they changed since the caller's last visit.
#pragma once
#include <cstdint>
#include <ctime>

namespace qv {

struct BoardSession;

// Main menu command 1.
void bulletin_menu(BoardSession& n);

// The new-bulletin check: the bulletins dated in or after the minute of the
// caller's last visit to this board are listed and offered one by one.
void new_bulletins(BoardSession& n);

// A date and time as the check compares them: the year, and the month, day,
// hour and minute as the decimal number MMDDhhmm.
struct BulletinStamp {
    int year;
    long mmddhhmm;
};
BulletinStamp bulletin_stamp(const std::tm& t);
// A bulletin stamped `file` is new against the reference `ref`: a later year,
// or the same year and a number at least the reference's.
bool bulletin_is_new(const BulletinStamp& file, const BulletinStamp& ref);

}  // namespace qv
