/*
 * Holds the drawing rules of the free-hand editor, with all state in the MAINLEVEE and event array
 * passed in. Pointer events fill the value and sign of slots from DernierIndex onwards, a release
 * accepts the axis now shown, and validation completes the other fields of those slots. A NoLigne
 * of 0 marks the end of the list throughout.
 */
#include "generators/mainlevee.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int32_t kAxeInitial = 100;
constexpr int32_t kPasAxe = 100;
constexpr int32_t kDernierPasAxe = 900;  // past this index the axis stays at 1 to 1000
constexpr double kIndexMin = 1;
constexpr double kIndexMax = kDernierEvenement;

// Truncation towards zero that saturates instead of leaving the int32 range (NaN gives 0).
int32_t Tronque(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

bool Dans(double v, double min, double max) { return v >= min && v <= max; }

}  // namespace

// Both axis maxima start equal; if they differed, the first stroke would end at its first point.
MAINLEVEE NouvelleMainLevee() { return {0, kAxeInitial, 0, 0, 0, 0, kAxeInitial}; }

PLAGESORTIE PlageSortie(int sortie) {
    switch (sortie) {
        case 1:
            return {20, 55};
        case 2:
            return {-150, 150};
        default:
            return {0, 150};
    }
}

char LettreSortie(int sortie) {
    switch (sortie) {
        case 1:
            return 'B';
        case 2:
            return 'C';
        default:
            return 'A';
    }
}

TEXTEDIXIEMES TexteDixiemes(int32_t dixiemes) {
    TEXTEDIXIEMES t{};
    const int64_t v = dixiemes;
    const int64_t chiffre = v % 10 < 0 ? -(v % 10) : v % 10;
    // Division drops the sign between -9 and -1: -5 / 10 is 0, so "-" is added to give "-0.5". -15
    // / 10 is -1 and carries its own.
    std::snprintf(t.texte, sizeof t.texte, "%s%lld.%lld", v < 0 && v > -10 ? "-" : "",
                  static_cast<long long>(v / 10), static_cast<long long>(chiffre));
    return t;
}

POINTEUR PointeurMainLevee(MAINLEVEE& etat, EVENEMENT* liste, int sortie, double x, double y,
                           bool appuiGauche) {
    POINTEUR p{};
    p.premier = 0;
    p.dernier = -1;
    // Done before the range check, so a press outside the area still opens a stroke, which draws
    // once the pointer comes in.
    if (appuiGauche) etat.TraceEnCours = 1;
    etat.IndexCourant = Tronque(x);
    etat.ValeurCourante = Tronque(y);
    const PLAGESORTIE plage = PlageSortie(sortie);
    // Tests the untruncated values: on output A, -0.4 would truncate to an allowed 0 but is
    // refused.
    if (!Dans(x, kIndexMin, kIndexMax) || !Dans(y, plage.min, plage.max)) return p;

    p.affiche = true;
    p.temps = TexteDixiemes(etat.IndexCourant);
    p.tension = TexteDixiemes(etat.ValeurCourante);
    if (etat.TraceEnCours != 1) return p;

    const int32_t valeur = etat.ValeurCourante;
    // Mouse moves can skip points. Going from point 12 to 40 fills 12 to 40 with the new value; a
    // pointer left of DernierIndex gives an empty loop, so a stroke never goes backwards.
    const int32_t debut = std::max(etat.DernierIndex, int32_t{0});
    const int32_t fin = std::min(etat.IndexCourant, int32_t{kDernierEvenement});
    for (int32_t i = debut; i <= fin; ++i) {
        if (i <= kDernierPasAxe) {
            // Index 99 gives 100 and index 100 gives 200. Index 1000 would give 1100, hence the
            // test above.
            etat.MaxAxe = i / kPasAxe * kPasAxe + kPasAxe;
            if (etat.MaxAxe != etat.MaxAxeDebutTrace) {
                // The pointer now stands for other times: this stroke is over.
                etat.TraceEnCours = 0;
                // Point i itself is not written: the next stroke begins with it, and until then it
                // is the slot where ValideMainLevee ends the list.
                etat.DernierIndex = i;
                break;
            }
        }
        if (p.dernier < p.premier) p.premier = i;
        p.dernier = i;
        liste[i].Valeur = valeur < 0 ? -valeur : valeur;
        liste[i].Signe = valeur < 0 ? '-' : '+';
        etat.DernierIndex = i;
    }
    return p;
}

void RelacheMainLevee(MAINLEVEE& etat) {
    etat.TraceEnCours = 0;
    etat.MaxAxeDebutTrace = etat.MaxAxe;
}

void EffaceMainLevee(MAINLEVEE& etat, EVENEMENT* liste) {
    liste[0].NoLigne = 0;
    etat.DernierIndex = 0;
    etat.MaxAxe = kAxeInitial;
    etat.MaxAxeDebutTrace = kAxeInitial;
}

int ChoisitSortie(MAINLEVEE& etat, EVENEMENT* liste, int choisie, bool effacer) {
    int sortie = choisie;
    if (etat.DernierIndex != 0) {
        if (effacer)
            EffaceMainLevee(etat, liste);
        else
            sortie = etat.SortiePrecedente;
    }
    etat.SortiePrecedente = sortie;
    return sortie;
}

void ValideMainLevee(const MAINLEVEE& etat, EVENEMENT* liste, int sortie) {
    const int32_t fin = std::clamp(etat.DernierIndex, int32_t{0}, int32_t{kDernierEvenement});
    for (int32_t i = 0; i < fin; ++i) {
        EVENEMENT& e = liste[i];
        e.Mode = kModeRelatif;
        e.Heure = 0;
        e.Minute = 0;
        e.Seconde = 0;
        e.Dixieme = 1;
        e.Sortie = LettreSortie(sortie);
        e.NoLigne = i + 1;
    }
    // The clamp keeps fin at the last slot or below. With nothing drawn, this writes slot 0 and
    // the list is empty.
    liste[fin].NoLigne = 0;
}
