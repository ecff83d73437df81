// One run of a sequence file, step by step, on deadlines of the monotonic clock: the runner's
// state machine (sequence/automate.h) and the moment each step is due. The blocking runner
// sleeps until each deadline, the SCPI server polls until it; both step through here.
#pragma once
#include <cstdint>

#include "link/session.h"
#include "options.h"
#include "sequence/automate.h"
#include "sequence/rapport.h"

struct DEROULEMENTRUN {
    AUTOMATE automate;
    CHRONORAPPORT chrono{};
    bool enCours = false;
    int64_t cycle = 1;  // the pass of the list the next row belongs to
};

// Starts a run now: once, or in a loop that the caller ends.
void CommenceDeroulement(DEROULEMENTRUN& d, const SEQUENCERUN& seq, bool boucle);
// The run stops where it is; the next start begins at the first event.
void ArreteDeroulement(DEROULEMENTRUN& d);

// When the next step is due on the monotonic clock: relative mode, the next event's planned
// moment counted from the start (moved on by the stalls absorbed), so the exchanges' time never
// adds up; absolute mode, the moment the local clock next shows the event's tenth (tomorrow once
// passed today). kJamais when no run is on.
[[nodiscard]] int64_t EcheanceDeroulement(const DEROULEMENTRUN& d, const SEQUENCERUN& seq);

struct PASDEROULEMENT {
    int32_t applique = -1;  // slot applied, -1 none
    int code = kFait;       // the application's result code
    LIGNERAPPORT ligne{};   // its report row, when one was applied
    bool fin = false;       // the run is over: its last event, or the link lost
};
// One step, whether or not it is due yet: the event it hands out applied on the session. In
// relative mode the time base follows the sequence window's rule (RecaleBaseRelative): a step a
// whole step late or more moves the base, less is caught up.
[[nodiscard]] PASDEROULEMENT AvanceDeroulement(DEROULEMENTRUN& d, SESSION& s,
                                               const SEQUENCERUN& seq);
