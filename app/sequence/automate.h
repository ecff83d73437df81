// The runner's state machine: the position in the list, the loop, the stop request and the time
// mode, without clock, timer or window. Its caller reads the clocks, applies the events it is
// told to and arms its own timer; the sequence window and a windowless runner share these rules.
//
// One step is two calls around the application of an event: CommencePas says which slot to
// copy into the work record and which to apply; AchevePas, once that is done (the application
// may have stopped the run), says what follows: the line to show, the next interval, the end.
#pragma once
#include <cstdint>
#include <limits>

#include "sequence/evenement.h"
#include "sequence/rapport.h"
#include "system/sysinfo.h"

// No step is due: the interval in force is 0 (a stalled relative run) or nothing is running.
constexpr int64_t kJamais = std::numeric_limits<int64_t>::max();

// How a step began, so that it ends by the same rule whatever happens while it applies.
constexpr uint8_t kPasArret = 0;
constexpr uint8_t kPasAbsolu = 1;
constexpr uint8_t kPasRelatif = 2;

struct AUTOMATE {
    int32_t IndexEvenement = 0;  // slot of the next event to apply or to wait for
    uint8_t EnBoucle = 0;        // a loop run: the end of the list starts a new pass
    uint8_t DemandeArret = 0;    // set by a stop; the next step only goes back to slot 0
    uint8_t RepriseBoucle = 0;   // a pass of a loop ended; the next step goes back to slot 0
    // Read at every step, so a change during a run changes how the next step works.
    bool Absolu = false;     // times of day, else durations
    bool Windows9x = false;  // the 9x family's correction of the durations
    // The caller's timer as the steps leave it: the interval in force and its next tick on the
    // monotonic clock. In relative mode the interval is the last event's duration (0 stalls the
    // run) and the tick is due on the run's time base (EcheanceRelative); in absolute mode a new
    // interval re-arms from the time it is set and the same one keeps the running period.
    int32_t IntervalleMs = 1;
    int64_t EcheanceMs = 0;
    // Between the two halves of a step: which rule it follows, the slot handed out for
    // application (-1 none), whether an absolute step found the list done.
    uint8_t Genre = 0;
    int32_t EnCours = -1;
    bool ListeFinie = false;
};

// What the caller does first: copy slot `copie` into the work record, then apply slot
// `applique` (-1: none).
struct DEBUTPAS {
    int32_t copie = -1;
    int32_t applique = -1;
};

// What follows the application.
struct FINPAS {
    int32_t ligne = 0;          // the 1-based line to show as last applied, 0 to leave it
    int32_t intervalleMs = -1;  // the timer's new interval, -1 to leave it
    // When the next step is due on the monotonic clock: kJamais when the run ended or was
    // stopped, or when an interval of 0 stalls it.
    int64_t prochainMs = kJamais;
    bool finCycle = false;  // the run is over: the caller stops it
    bool rangeeUn = false;  // with finCycle: row 1 becomes the current row
    // The caller re-arms its timer for prochainMs, counted from now whatever its interval was
    // (relative mode); otherwise the timer keeps its interval and running period.
    bool rearme = false;
};

// A start, "Cycle unique" or "Cycle en boucle" (`boucle`), at monotonic time `maintenantMs`:
// the interval is 1 ms. A single run leaves the loop flag as it was.
void DemarreAutomate(AUTOMATE& a, bool boucle, int64_t maintenantMs);
// The run stops: the next start begins again at slot 0.
void ArreteAutomate(AUTOMATE& a);
// The run pauses where it is (the window closed): the next start goes on from the index.
void SuspendAutomate(AUTOMATE& a);

// The first half of a step. `actif`: the run is on (an absolute step applies nothing otherwise);
// `heure`: the local time, read only in absolute mode.
[[nodiscard]] DEBUTPAS CommencePas(AUTOMATE& a, const EVENEMENT* liste, const SYSTEMTIME& heure,
                                   bool actif);
// The second half, after the application and its report row. `actif`: the run is still on;
// `maintenantMs`: the monotonic time now, after the exchange; `base`: the run's time base, with
// the plan already moved past the event just applied.
[[nodiscard]] FINPAS AchevePas(AUTOMATE& a, const EVENEMENT* liste, bool actif,
                               int64_t maintenantMs, const CHRONORAPPORT& base);

// Relative mode's time base, one rule for the window and the windowless runner: an event is due
// at the run's start plus the planned durations before it (CHRONORAPPORT::prochainPrevuMs),
// moved on by the stalls absorbed (retenuMs), so the time the exchanges take never adds up.
[[nodiscard]] int64_t EcheanceRelative(const CHRONORAPPORT& base);
// A relative step that applies an event of `dureeMs` at `maintenantMs`, called before its report
// row is made. A step that starts a whole step late or more (the event loop held, the process
// stopped, the host suspended, the supply slow) moves the base by its lateness: the event goes
// now and the next one a full step later, so a hold never turns into a burst of late events.
// Less than that is caught up: the event goes now and the next deadline does not move. Returns
// the lateness absorbed (0: none).
int64_t RecaleBaseRelative(CHRONORAPPORT& base, int32_t dureeMs, int64_t maintenantMs);

// "Pas à pas" on table row `rangee` (1-based): the slot to apply (-1: the row holds no event)
// and the row to make current afterwards (0: it stays).
struct PASAPAS {
    int32_t applique = -1;
    int32_t rangee = 0;
};
[[nodiscard]] PASAPAS PasAPas(const EVENEMENT* liste, int rangee);
