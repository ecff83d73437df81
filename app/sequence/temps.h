// Reading an event's four time fields: as a time of day (absolute mode) or a duration.
#pragma once
#include <cstdint>

#include "sequence/evenement.h"
#include "system/sysinfo.h"

// 0 for a valid time of day, else the first failure: 1 hour outside 0..23, 2 minute outside
// 0..59, 3 second outside 0..59, 4 tenth outside 0..99.
[[nodiscard]] int VerifieHeure(const EVENEMENT& e);

// The check of the way to absolute mode: walks the list and stops at the first event that is
// not a valid time of day. Returns its result (0 when all are valid) and, then, its 1-based
// line in `ligne` and its slot in `index`.
[[nodiscard]] int PremiereHeureFausse(const EVENEMENT* liste, int& ligne, int& index);

// How long an event holds in relative mode, in milliseconds: hours, minutes, seconds and
// tenths, the last two corrected on the 9x family (950 and 56 in place of 1000 and 100).
// Values a file may hold that give a negative total give 0; more than INT32_MAX gives INT32_MAX.
[[nodiscard]] int32_t DureeEvenementMs(const EVENEMENT& e, bool windows9x);

// An event's time of day (absolute mode) and a local time, in ms since midnight; the event's
// fields are taken as they are, without the 9x correction or any range check.
[[nodiscard]] int64_t HeureDuJourMs(const EVENEMENT& e);
[[nodiscard]] int64_t HeureDuJourMs(const SYSTEMTIME& h);

// Whether the local time shows the event's time of day to the tenth.
[[nodiscard]] bool HeureAtteinte(const EVENEMENT& e, const SYSTEMTIME& maintenant);
