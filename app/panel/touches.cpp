/*
 * Computes what a key press yields from the present value, sign or selection, and changes no
 * state: the caller stores or sends the result. Values are in tenths of a volt.
 */
#include "panel/touches.h"

#include <limits>

namespace {

bool ToucheMonte(TOUCHE t) { return t == TOUCHE::Plus1V || t == TOUCHE::Plus01V; }
bool ToucheVolt(TOUCHE t) { return t == TOUCHE::Plus1V || t == TOUCHE::Moins1V; }

// One step up; saturates so that an out-of-range value never comes back into range by wrapping.
uint32_t Monte(uint32_t v, uint32_t pas) {
    const uint32_t max = std::numeric_limits<uint32_t>::max();
    // Compared with max - pas because v + pas could itself wrap.
    return v > max - pas ? max : v + pas;
}

}  // namespace

uint32_t PasSortieAB(char lettre, uint32_t valeur, TOUCHE touche) {
    const bool b = lettre == 'B';
    // Near the ends of the range a 1 V key moves by 0.1 V only.
    const uint32_t seuilMonte = b ? 45 : 140;
    // With A, 140 steps up to 150 but 141 only to 142, and 10 steps down to 0 but 9 only to 8.
    const uint32_t seuilDescend = b ? 30 : 10;
    switch (touche) {
        case TOUCHE::Plus1V:
            return Monte(valeur, valeur <= seuilMonte ? 10 : 1);
        case TOUCHE::Plus01V:
            return Monte(valeur, 1);
        case TOUCHE::Moins1V:
            return valeur - (valeur >= seuilDescend ? 10 : 1);
        case TOUCHE::Moins01V:
            return valeur - 1;
    }
    return valeur;
}

PASC PasSortieC(char signe, uint32_t valeur, TOUCHE touche) {
    const char s = signe == '+' ? '+' : '-';
    const char sens = ToucheMonte(touche) ? '+' : '-';
    if (sens == s) {
        return {s, Monte(valeur, ToucheVolt(touche) && valeur <= 140 ? 10 : 1)};
    }
    // The press is spent on the sign: from +0 a minus key gives -0, and the next 1 V press gives
    // -10.
    if (valeur == 0) return {sens, 0};
    // Below 10 a 1 V key takes off 1 only, so the magnitude cannot wrap.
    return {s, valeur - (ToucheVolt(touche) && valeur >= 10 ? 10 : 1)};
}

char SortieSuivante(char selection) {
    switch (selection) {
        case 'A':
            return 'B';
        case 'B':
            return 'C';
        default:
            return 'A';
    }
}

char LettreSelection(char sortie) {
    switch (sortie) {
        case 'A':
            return 'a';
        case 'B':
            return 'b';
        case 'C':
            return 'c';
        default:
            return 0;
    }
}
