// The event builder the logic and window tests share: its time fields, output, sign and
// magnitude, everything else zero (not numbered, mode 0).
#pragma once
#include "sequence/evenement.h"

inline EVENEMENT Ev(int h, int m, int s, int d, char sortie, char signe, int valeur) {
    EVENEMENT e{};
    e.Heure = h;
    e.Minute = m;
    e.Seconde = s;
    e.Dixieme = d;
    e.Sortie = sortie;
    e.Signe = signe;
    e.Valeur = valeur;
    return e;
}
