/*
 * Reads the voltage and period texts of a ramp and writes the ramp into an event list. EcritRampe
 * has DecoupeRampe turn the period into a step, an event count and time fields, then computes one
 * voltage per event and hands it to EcritEvenement. Voltages are computed as signed tenths and
 * stored as a sign and a magnitude. No state is kept between calls.
 */
#include "generators/rampe.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "generators/generateurs.h"
#include "panel/saisie.h"
#include "sequence/liste.h"

namespace {

bool Chiffre(char c) { return c >= '0' && c <= '9'; }

SAISIERAMPE Resultat(const SAISIE& s, int32_t longueur) {
    return {s.forme, s.forme ? s.valeur : kRampeIllisible, longueur};
}

// Clamps before the cast, because converting a double outside the int32_t range is undefined
// behaviour.
int32_t Borne(double v) {
    return static_cast<int32_t>(std::clamp(v, double{INT32_MIN}, double{INT32_MAX}));
}

void EcritEvenement(EVENEMENT& e, int i, const DECOUPAGE& d, char sortie, int32_t v) {
    e.NoLigne = i + 1;
    e.Heure = 0;
    e.Minute = d.minute;
    e.Seconde = d.seconde;
    e.Dixieme = d.dixieme;
    e.Sortie = sortie;
    e.Signe = v < 0 ? '-' : '+';
    e.Valeur = ValeurAbsolue(v);
}

}  // namespace

SAISIERAMPE AnalyseDepart(const char* texte) {
    const SAISIE s = AnalyseSaisie(texte);
    return Resultat(s, s.longueurMax);
}

SAISIERAMPE AnalyseArrivee(const char* texte) {
    const char* t = texte != nullptr ? texte : "";
    const SAISIE s = AnalyseSaisie(t);
    int32_t longueur = s.longueurMax;
    // Without a sign, this replaces the length from AnalyseSaisie: "7." gives 3, "12" and the
    // empty text give 4. t[1] is read only after a digit, so never past an empty text.
    if (t[0] != '+' && t[0] != '-') longueur = Chiffre(t[0]) && t[1] == '.' ? 3 : 4;
    return Resultat(s, longueur);
}

bool TensionAdmise(int32_t valeur, char sortie) {
    return VerifieCaracteristiques(valeur, valeur < 0 ? '-' : '+', sortie);
}

int64_t PeriodeRampe(const char* heures, const char* minutes, const char* secondes) {
    // The numbers are widened before they are multiplied, so large hours do not overflow 32 bits;
    // 1 h 0 min 5 s gives 36050.
    return (int64_t{NombreEnTete(secondes)} + 60 * int64_t{NombreEnTete(minutes)} +
            3600 * int64_t{NombreEnTete(heures)}) *
           10;
}

// The division drops any remainder: 1005 tenths become 100 events of 1 s, and the last half second
// is lost.
DECOUPAGE DecoupeRampe(int64_t periode) {
    DECOUPAGE d{};
    if (periode <= 1000) {
        d.pas = 1;
        d.dixieme = 1;
    } else if (periode <= 10000) {
        d.pas = 10;
        d.seconde = 1;
    } else if (periode <= 100000) {
        d.pas = 100;
        d.seconde = 10;
    } else if (periode / 1000 <= kNombreEvenements) {
        d.pas = 1000;
        d.minute = 1;
        d.seconde = 40;
    } else {
        d.pas = 10000;
        d.minute = 16;
        d.seconde = 40;
    }
    // Only periods past what the fields admit (99:99:99) would be cut here.
    d.nombre = static_cast<int32_t>(std::clamp<int64_t>(periode / d.pas, 0, kNombreEvenements));
    return d;
}

RAMPEECRITE EcritRampe(EVENEMENT* liste, FORMERAMPE forme, int32_t depart, int32_t arrivee,
                       char sortie, int64_t periode, bool retireDepassement) {
    const DECOUPAGE d = DecoupeRampe(periode);
    const int n = d.nombre;
    const int64_t ecart = int64_t{arrivee} - depart;
    bool depassement = false;
    int i = 0;
    if (forme == FORMERAMPE::Lineaire) {
        for (; i < n; ++i) {
            // Dividing by n - 1 puts the last event exactly on arrivee: 0 to 10 in 4 events gives
            // 0, 3, 6, 10. A single event holds depart.
            const int64_t pente = n > 1 ? (i * ecart) / (n - 1) : 0;
            EcritEvenement(liste[i], i, d, sortie, Borne(static_cast<double>(depart + pente)));
        }
        if (i > 0) {
            const EVENEMENT& e = liste[i - 1];
            depassement = !VerifieCaracteristiques(e.Valeur, e.Signe, e.Sortie);
        }
    } else {
        // ln(1) is 0, so a single event divides by 1.0 instead and stays at depart. From 0 to 100
        // in 10 events, the second is 100 x ln 2 / ln 10 = 30.1, truncated to 30.
        const double lnN = n > 1 ? std::log(static_cast<double>(n)) : 1.0;
        for (; i < n && !depassement; ++i) {
            // The product is rounded to double before the division.
            const double produit = std::log(i + 1.0) * static_cast<double>(ecart);
            const double v = depart + produit / lnN;
            EVENEMENT& e = liste[i];
            // ln(N) x ecart / ln(N) may land a hair below ecart, and the truncation would then
            // end the ramp a tenth short of where it was asked to end.
            const bool derniere = n > 1 && i == n - 1;
            EcritEvenement(e, i, d, sortie, derniere ? arrivee : Borne(std::trunc(v)));
            if (!VerifieCaracteristiques(e.Valeur, e.Signe, e.Sortie)) {
                depassement = true;
                if (retireDepassement) e.NoLigne = 0;
            }
        }
    }
    if (i <= kDernierEvenement) liste[i].NoLigne = 0;
    // The loop's ++i has already counted the failing event, so a dropped one is taken off again.
    const int nombre =
        depassement && retireDepassement && forme != FORMERAMPE::Lineaire ? i - 1 : i;
    return {nombre, depassement};
}
