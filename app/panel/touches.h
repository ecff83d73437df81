// The step keys' arithmetic and the selection keys' letters.
#pragma once
#include <cstdint>

enum class TOUCHE : uint8_t { Plus1V, Plus01V, Moins1V, Moins01V };

// New value of output A or B (by letter) for a key; unsigned, so a step below zero wraps to a
// value far above 150, which the setpoint refuses. A step up from such a value saturates at
// UINT32_MAX instead of wrapping back into range. Any other letter: A's rules.
[[nodiscard]] uint32_t PasSortieAB(char lettre, uint32_t valeur, TOUCHE touche);

// Output C in sign and magnitude: a key towards the sign grows the magnitude, away from it
// shrinks it, and at zero it turns the sign to the key's direction with the value 0. A sign
// other than '+' counts as '-', and the sign returned is always '+' or '-'.
struct PASC {
    char signe;
    uint32_t valeur;
};
[[nodiscard]] PASC PasSortieC(char signe, uint32_t valeur, TOUCHE touche);

// The output after `selection` for the standard view's selection key: A, B, C, A...
// ('A' for any other letter).
[[nodiscard]] char SortieSuivante(char selection);
// Lower-case letter sent by the extended view's selection areas ('a', 'b', 'c'); 0 for any
// other letter, which selects nothing.
[[nodiscard]] char LettreSelection(char sortie);
