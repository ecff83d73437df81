// Configuration files: one ETATALIM record raw, 84 bytes, no header. Opening applies the record:
// its letters, signs and selection bytes become the commands sent to the supply, so they are
// checked first.
#pragma once
#include <cstddef>

#include "link/etatalim.h"

constexpr std::size_t kTailleFichierConfiguration = sizeof(ETATALIM);

// Whether a record read from a file may be applied: every byte of it that goes into a command
// holds what the program itself keeps there. Outputs A, B, C in that order, each without a second
// letter and with the sign '+' or '-'; the selection 'A', 'B' or 'C' and its command letter 's';
// the copy of the selected output named 'A', 'B' or 'C' without a second letter. Values, flags,
// the copy's sign and the reserved bytes are taken as stored (a value out of range is refused
// when sent).
[[nodiscard]] bool EstConfiguration(const ETATALIM& etat);

// Whether an output's value has been read from the supply at least once. Its sign byte is 0
// from the start until an answer is taken (every answer LitSortie takes writes it) or a file
// is opened; a read met by a short circuit or a refusal leaves it 0, and the value 0 with it.
[[nodiscard]] bool SortieLue(const SORTIEALIM& sortie);

// The record a save writes: the state as held, except that the sign of an output never read
// (short-circuited since the connection, its sign byte still 0) is written as '+', so that the
// file opens again.
[[nodiscard]] ETATALIM ImageConfiguration(const ETATALIM& etat);
