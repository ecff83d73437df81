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

// The record a save writes: the state as held, except that a sign byte still 0 (a state never
// connected) is written as '+', so that the file opens again. Whether an output was ever read
// is the main window's to know (TForm1::SortieLue): the connect gives every sign a valid byte.
[[nodiscard]] ETATALIM ImageConfiguration(const ETATALIM& etat);
