#include "panel/affichage.h"

#include <algorithm>

namespace {

// Highest reading the sign's "1" and two digits can show; a larger value (from a loaded file)
// shows this one rather than a digit code the display library would ignore.
constexpr uint32_t kValeurMaxAffichable = 199;

// Sign part of the text, before the hundreds digit.
const char* PrefixeSigne(const SORTIEALIM& sortie, bool vueEtendue) {
    switch (sortie.Nom[0]) {
        case 'A':
            return "+-";
        case 'B':
            if (vueEtendue) return "+";
            break;
        default:
            break;
    }
    return sortie.Signe == '+' ? "+" : "-";
}

void Ecrit(char (&texte)[4], const char* prefixe, char centaine) {
    size_t n = 0;
    while (prefixe[n] != '\0') {
        texte[n] = prefixe[n];
        ++n;
    }
    texte[n++] = centaine;
    texte[n] = '\0';
}

}  // namespace

CODESAFFICHAGE CodesAffichage(const SORTIEALIM& sortie, bool vueEtendue) {
    CODESAFFICHAGE codes{};
    if (sortie.CourtCircuit != 0) {
        Ecrit(codes.signe, "+-", '1');
        codes.gauche = kCodePetitC;
        codes.droite = kCodePetitC;
        codes.point = false;
        return codes;
    }
    const uint32_t v = std::min(sortie.Valeur, kValeurMaxAffichable);
    const bool centaine = v >= 100;
    const uint32_t reste = centaine ? v - 100 : v;
    Ecrit(codes.signe, PrefixeSigne(sortie, vueEtendue), centaine ? '1' : '0');
    codes.gauche = reste / 10;
    codes.droite = reste % 10;
    codes.point = true;
    return codes;
}
