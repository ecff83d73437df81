// What a display module shows for one output: the codes handed to the display library.
#pragma once
#include <cstdint>

#include "link/etatalim.h"

// BCD code of the small c shown on a short-circuited output.
constexpr uint32_t kCodePetitC = 10;

struct CODESAFFICHAGE {
    char signe[4];    // sign text: "x0" or "x1" with x "+", "-" or "+-"; "+-1" when shorted
    uint32_t gauche;  // left digit (units of volts)
    uint32_t droite;  // right digit (tenths)
    bool point;       // decimal point after the left digit
};

// The output is known by its letter (Nom[0]): A always shows "+-"; B shows "+" in the extended
// view and its sign in the standard view; C its sign. Values of 100 tenths and more light the
// "1" of the sign character; a value above 199 (only a loaded file holds one) shows 19.9, so a
// digit code is never above 9. Any other letter is shown like C. A short-circuited output reads
// plus-minus, one, c, c, no point.
[[nodiscard]] CODESAFFICHAGE CodesAffichage(const SORTIEALIM& sortie, bool vueEtendue);
