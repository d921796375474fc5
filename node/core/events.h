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

// Runs the due event (`events[next_index]`) and finds the next one; the
// waiting loop starts it and afterwards reopens the port and the modem.
void run_maint_event(Node& n);

}  // namespace qv
