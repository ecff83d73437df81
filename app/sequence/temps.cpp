/*
 * Reads an event's four time fields either as a time of day, to check, convert or compare with the
 * local clock, or as a duration. The conversions do not call the checks, so a caller that needs
 * valid fields runs those first.
 */
#include "sequence/temps.h"

#include <limits>

int VerifieHeure(const EVENEMENT& e) {
    if (e.Heure < 0 || e.Heure > 23) return 1;
    if (e.Minute < 0 || e.Minute > 59) return 2;
    if (e.Seconde < 0 || e.Seconde > 59) return 3;
    if (e.Dixieme < 0 || e.Dixieme > 99) return 4;  // 99, not 9: the check has always allowed it
    return 0;
}

// A NoLigne of 0 ends the list early; an empty list gives 0.
int PremiereHeureFausse(const EVENEMENT* liste, int& ligne, int& index) {
    // `ligne` and `index` are written only when an event fails.
    for (int k = 0; k < kNombreEvenements && liste[k].NoLigne != 0; ++k) {
        const int resultat = VerifieHeure(liste[k]);
        if (resultat != 0) {
            ligne = k + 1;
            index = k;
            return resultat;
        }
    }
    return 0;
}

int32_t DureeEvenementMs(const EVENEMENT& e, bool windows9x) {
    const int64_t parSeconde = windows9x ? 950 : 1000;
    const int64_t parDixieme = windows9x ? 56 : 100;
    // Four int32 fields times at most 3600000 stay far within 64 bits.
    const int64_t total = int64_t{e.Heure} * 3600000 + int64_t{e.Minute} * 60000 +
                          int64_t{e.Seconde} * parSeconde + int64_t{e.Dixieme} * parDixieme;
    if (total < 0) return 0;
    if (total > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(total);
}

int64_t HeureDuJourMs(const EVENEMENT& e) {
    return ((int64_t{e.Heure} * 60 + e.Minute) * 60 + e.Seconde) * 1000 + int64_t{e.Dixieme} * 100;
}

int64_t HeureDuJourMs(const SYSTEMTIME& h) {
    return ((int64_t{h.wHour} * 60 + h.wMinute) * 60 + h.wSecond) * 1000 + h.wMilliseconds;
}

bool HeureAtteinte(const EVENEMENT& e, const SYSTEMTIME& maintenant) {
    // Holds for the whole tenth: 300 to 399 ms match a Dixieme of 3.
    return maintenant.wHour == e.Heure && maintenant.wMinute == e.Minute &&
           maintenant.wSecond == e.Seconde && maintenant.wMilliseconds / 100 == e.Dixieme;
}
