// The typed value of the value entry dialog, in tenths of a volt.
#pragma once
#include <cstdint>

struct SAISIE {
    bool forme;           // the text matched one of the accepted forms
    int32_t valeur;       // tenths of a volt, signed; meaningful only when forme is true
    int32_t longueurMax;  // maximum length the edit takes from now on: 5, or 4 or 3 as typed
    bool valide;          // forme and -150 <= valeur <= 150: the OK button's state
};

// Reads the first five bytes: [sign] digit [digit] [. digit], the only separator '.'; anything
// after them is ignored, and so is a fifth byte after a complete unsigned "digit digit . digit".
// A text ending with the point is not (yet) a form. `texte` may be null (empty). Any byte outside
// ASCII (UTF-8) is neither a digit, a sign nor the point.
[[nodiscard]] SAISIE AnalyseSaisie(const char* texte);

// |valeur|; INT32_MIN, whose magnitude has no int32_t, gives INT32_MAX.
[[nodiscard]] int32_t ValeurAbsolue(int32_t valeur);
