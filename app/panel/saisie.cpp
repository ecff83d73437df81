/*
 * Turns a typed voltage into signed tenths of a volt by matching its first five bytes against a
 * fixed set of shapes. A matching shape builds the value from its digits, and some branches also
 * narrow the length the edit may take. The range is tested last, so a well-formed text can still
 * be refused.
 */
#include "panel/saisie.h"

#include <cstdint>

namespace {

constexpr char kFin = '\0';

bool Chiffre(char c) { return c >= '0' && c <= '9'; }
int32_t D(char c) { return c - '0'; }

}  // namespace

SAISIE AnalyseSaisie(const char* texte) {
    // c[i] past the end of the text stays kFin.
    char c[5] = {kFin, kFin, kFin, kFin, kFin};
    for (int i = 0; texte != nullptr && i < 5 && texte[i] != kFin; ++i) c[i] = texte[i];

    SAISIE s{false, 0, 5, false};
    auto forme = [&s](int32_t valeur) {
        s.forme = true;
        s.valeur = valeur;
    };

    if (c[0] == '+' || c[0] == '-') {
        if (Chiffre(c[1]) && c[2] == kFin) {
            forme(10 * D(c[1]));
        } else if (Chiffre(c[1]) && Chiffre(c[2]) && c[3] == kFin) {
            forme(100 * D(c[1]) + 10 * D(c[2]));
        } else if (Chiffre(c[1]) && Chiffre(c[2]) && c[3] == '.' && Chiffre(c[4])) {
            forme(100 * D(c[1]) + 10 * D(c[2]) + D(c[4]));
        } else if (Chiffre(c[1]) && c[2] == '.' && Chiffre(c[3])) {
            // Set before the form is known to be complete: "+1.53" gets the limit 4, but its fifth
            // byte keeps forme false.
            s.longueurMax = 4;
            if (c[4] == kFin) forme(10 * D(c[1]) + D(c[3]));
        }
        if (s.forme && c[0] == '-') s.valeur = -s.valeur;
    } else if (Chiffre(c[0])) {
        s.longueurMax = 4;
        if (c[1] == kFin) {
            forme(10 * D(c[0]));
        } else if (Chiffre(c[1]) && c[2] == kFin) {
            forme(100 * D(c[0]) + 10 * D(c[1]));
        } else if (Chiffre(c[1]) && c[2] == '.' && Chiffre(c[3])) {
            // No end required after it: a pasted fifth byte is ignored.
            forme(100 * D(c[0]) + 10 * D(c[1]) + D(c[3]));
        } else if (c[1] == '.' && Chiffre(c[2])) {
            s.longueurMax = 3;
            if (c[3] == kFin) forme(10 * D(c[0]) + D(c[2]));
        }
    }

    // "15.1" gives 151: forme is true, valide false.
    s.valide = s.forme && s.valeur >= -150 && s.valeur <= 150;
    return s;
}

int32_t ValeurAbsolue(int32_t valeur) {
    // Negating INT32_MIN would overflow, which is undefined for a signed type.
    if (valeur == INT32_MIN) return INT32_MAX;
    return valeur < 0 ? -valeur : valeur;
}
