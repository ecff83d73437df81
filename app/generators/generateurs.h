// What the generators share: the leading whole number of a text field, and a time field. The
// per-output range check of one event is the list's (sequence/liste.h).
#pragma once
#include <cstdint>

// The whole number a text starts with ("12abc" 12, "  7" 7, "abc" 0, "" 0), as a scanf of "%d"
// reads it; never overflows (saturates at the int32 bounds).
[[nodiscard]] int32_t NombreEnTete(const char* texte);

// A time field of a typed event: a whole number from 0 up ("5", "05", "+5", spaces around
// allowed), or nothing at all for 0. False for a negative or non-numeric text ("-5", "ab",
// "5a"), the value then left as it was.
[[nodiscard]] bool LitChampDuree(const char* texte, int32_t& valeur);
