#include "sequence/liste.h"

#include <cstdint>
#include <cstdio>
#include <limits>

namespace {

// NoLigne values come from files too: the renumbering saturates instead of overflowing.
int32_t PlusUn(int32_t n) { return n == std::numeric_limits<int32_t>::max() ? n : n + 1; }
int32_t MoinsUn(int32_t n) { return n == std::numeric_limits<int32_t>::min() ? n : n - 1; }

}  // namespace

int NombreEvenements(const EVENEMENT* liste) {
    int n = 0;
    while (n < kNombreEvenements && liste[n].NoLigne != 0) ++n;
    return n;
}

bool EstEvenement(const EVENEMENT* liste, int index) {
    return index >= 0 && index <= kDernierEvenement && liste[index].NoLigne != 0;
}

bool InsereEvenement(EVENEMENT* liste, const EVENEMENT& nouveau, int rangee) {
    const int n = NombreEvenements(liste);
    if (n == kNombreEvenements) return false;
    // `nouveau` may be one of the slots that move.
    const EVENEMENT copie = nouveau;
    // Rows before the first insert at the top, rows past the list append.
    int p = 0;
    if (rangee > n)
        p = n;
    else if (rangee > 1)
        p = rangee - 1;
    for (int j = n; j > p; --j) {
        liste[j] = liste[j - 1];
        liste[j].NoLigne = PlusUn(liste[j].NoLigne);
    }
    liste[p] = copie;
    liste[p].NoLigne = p + 1;
    if (n + 1 < kNombreEvenements) liste[n + 1].NoLigne = 0;
    return true;
}

void SupprimeEvenement(EVENEMENT* liste, int rangee) {
    const int n = NombreEvenements(liste);
    // Only a row of the list is deleted: a stale slot past the end marker is not an event here.
    if (rangee >= 1 && rangee <= n) {
        const int r = rangee;
        liste[r - 1].NoLigne = 0;
        if (r != n) {
            for (int j = r - 1; j <= n - 2; ++j) {
                liste[j + 1].NoLigne = MoinsUn(liste[j + 1].NoLigne);
                liste[j] = liste[j + 1];
            }
            liste[n - 1].NoLigne = 0;
        }
    }
    TermineListe(liste);
}

void TermineListe(EVENEMENT* liste) {
    for (int i = NombreEvenements(liste); i < kNombreEvenements; ++i) liste[i].NoLigne = 0;
}

void EffaceListe(EVENEMENT* liste) {
    for (int i = 0; i < kNombreEvenements; ++i) liste[i].NoLigne = 0;
}

void FixeMode(EVENEMENT* liste, uint8_t mode) {
    for (int i = 0; i < kNombreEvenements; ++i) liste[i].Mode = mode;
}

TEXTESLIGNE TextesLigne(const EVENEMENT& e) {
    TEXTESLIGNE t{};
    std::snprintf(t.numero, sizeof t.numero, "%d", static_cast<int>(e.NoLigne));
    std::snprintf(t.temps, sizeof t.temps, "%2d:%2d:%2d:%2d", static_cast<int>(e.Heure),
                  static_cast<int>(e.Minute), static_cast<int>(e.Seconde),
                  static_cast<int>(e.Dixieme));
    t.sortie[0] = e.Sortie;
    // A negative magnitude (only a file gives one) shows its digits after a '-', so -5 with '+'
    // reads "+-0.5" rather than C's "+0.-5".
    const int64_t valeur = e.Valeur;
    const int64_t magnitude = valeur < 0 ? -valeur : valeur;
    std::snprintf(t.valeur, sizeof t.valeur, "%c%s%lld.%1lld", e.Signe, valeur < 0 ? "-" : "",
                  static_cast<long long>(magnitude / 10), static_cast<long long>(magnitude % 10));
    return t;
}

bool VerifieCaracteristiques(int32_t valeur, char signe, char sortie) {
    switch (sortie) {
        case 'A':
            return valeur >= 0 && valeur <= 150 && signe == '+';
        case 'B':
            return valeur >= 20 && valeur <= 55 && signe == '+';
        case 'C':
            return valeur >= -150 && valeur <= 150;
        default:
            return false;
    }
}
