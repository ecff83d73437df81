/*
 * Screens a supply record on its way in or out of a file: opening checks it before it replaces the
 * state, saving fills in the missing signs first and then checks the copy.
 */
#include "panel/configuration.h"

#include "link/commandes.h"

namespace {

constexpr char kLettres[3] = {'A', 'B', 'C'};

}  // namespace

bool EstConfiguration(const ETATALIM& etat) {
    const SORTIEALIM* const sorties[3] = {&etat.SortieA, &etat.SortieB, &etat.SortieC};
    for (int i = 0; i < 3; ++i) {
        const SORTIEALIM& s = *sorties[i];
        // A second letter goes into the read-back command too.
        if (s.Nom[0] != kLettres[i] || s.Nom[1] != 0 || !EstSigneConsigne(s.Signe)) return false;
    }
    return EstLettreSortie(etat.Selection) && etat.CmdSelection == 's' &&
           EstLettreSortie(etat.SortieSelect.Nom[0]) && etat.SortieSelect.Nom[1] == 0;
}

ETATALIM ImageConfiguration(const ETATALIM& etat) {
    ETATALIM image = etat;
    // Only 0 is replaced; another invalid sign stays, so EstConfiguration still refuses the image.
    for (SORTIEALIM* s : Sorties(image))
        if (s->Signe == 0) s->Signe = '+';
    return image;
}
