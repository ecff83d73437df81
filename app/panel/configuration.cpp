#include "panel/configuration.h"

#include "link/commandes.h"

namespace {

constexpr char kLettres[3] = {'A', 'B', 'C'};

bool EstLettreSortie(char c) { return c == 'A' || c == 'B' || c == 'C'; }

bool EstSigne(char c) { return c == '+' || c == '-'; }

}  // namespace

bool EstConfiguration(const ETATALIM& etat) {
    const SORTIEALIM* const sorties[3] = {&etat.SortieA, &etat.SortieB, &etat.SortieC};
    for (int i = 0; i < 3; ++i) {
        const SORTIEALIM& s = *sorties[i];
        // A second letter goes into the read-back command too.
        if (s.Nom[0] != kLettres[i] || s.Nom[1] != 0 || !EstSigne(s.Signe)) return false;
    }
    return EstLettreSortie(etat.Selection) && etat.CmdSelection == 's' &&
           EstLettreSortie(etat.SortieSelect.Nom[0]) && etat.SortieSelect.Nom[1] == 0;
}

bool SortieLue(const SORTIEALIM& sortie) { return sortie.Signe != 0; }

ETATALIM ImageConfiguration(const ETATALIM& etat) {
    ETATALIM image = etat;
    for (SORTIEALIM* s : Sorties(image))
        if (!SortieLue(*s)) s->Signe = '+';
    return image;
}
