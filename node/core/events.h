// The maintenance events of MAINT.DAT and the moment the next one is due.
// The due time itself is Node::next_event_time (read by the time limits and
// the waiting loop); its "hh:mm" is LocalScreen::next_event_hhmm.
#pragma once
#include <vector>

#include "formats/maint.h"

namespace qv {

struct Node;

struct MaintSchedule {
    std::vector<MaintEvent> events;  // the enabled records, in file order
    int next_index = -1;             // the next event in `events`, -1 = none
};

// Reads the enabled events of MAINT.DAT in the current directory, then
// compute_next_event.  Missing, empty or nothing enabled: no events.
void load_maint_events(Node& n);

// Finds the next event from now: a later time today on a day it runs, else
// the first event's time tomorrow.
void compute_next_event(Node& n);

// Where the waiting loop stands to the next event: none at all, not due yet,
// due (its time has come at most five seconds ago), or missed (later).
enum class EventWindow { none, not_yet, due, missed };
EventWindow event_window(const Node& n);

// Runs the due event (`events[next_index]`) and finds the next one; the
// waiting loop starts it and afterwards reopens the port and the modem.  An
// event with an ERRORLEVEL ends the node program with it; one that asks for
// a restart after its command starts the node program afresh.
void run_maint_event(Node& n);

// An event whose window the waiting loop missed (busy for more than five
// seconds past its time) does not run late; it is logged, and the next event
// is found, so that the later ones still run.
void pass_missed_event(Node& n);

}  // namespace qv
