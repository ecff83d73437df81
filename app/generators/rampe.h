// Ramps: the texts of the ramp dialog, the period's step, and the linear or logarithmic ramp as
// events of the list.
#pragma once
#include <cstdint>

#include "sequence/evenement.h"

// The value of a voltage text that does not parse; outside every output's range.
constexpr int32_t kRampeIllisible = 301;

struct SAISIERAMPE {
    bool forme;           // the text parsed
    int32_t valeur;       // tenths of a volt, signed; kRampeIllisible when it does not parse
    int32_t longueurMax;  // the edit's maximum length from now on: 5, 4 or 3
};
// The start voltage: the value entry's forms and maximum lengths; the empty text does not parse.
[[nodiscard]] SAISIERAMPE AnalyseDepart(const char* texte);
// The end voltage: the same forms; any text without a sign takes the maximum length 4 (3 after
// "digit .").
[[nodiscard]] SAISIERAMPE AnalyseArrivee(const char* texte);

// Whether a signed voltage in tenths suits the output: A 0 to 150, B 20 to 55, C -150 to 150.
[[nodiscard]] bool TensionAdmise(int32_t valeur, char sortie);

// The period in tenths of a second, from the leading whole numbers of the hours, minutes and
// seconds texts (each 0 without one; no range imposed). Texts may be null.
[[nodiscard]] int64_t PeriodeRampe(const char* heures, const char* minutes, const char* secondes);

struct DECOUPAGE {
    int32_t pas;     // tenths of a second: 1, 10, 100, 1000 or 10000
    int32_t nombre;  // events: the period divided by the step, 0 to 1001
    // The time fields of every event.
    int32_t minute;
    int32_t seconde;
    int32_t dixieme;
};
// The step grows with the period so that up to 10000 s needs at most 1000 events; from 27 h
// 50 min on, where 100 s steps would exceed the list, the step is 1000 s.
[[nodiscard]] DECOUPAGE DecoupeRampe(int64_t periode);

enum class FORMERAMPE : uint8_t { Lineaire, Logarithmique };

struct RAMPEECRITE {
    int nombre;        // events the list holds afterwards, 0 to 1001
    bool depassement;  // an event failed the output's range check
};
// Writes the ramp from slot 0 on (Mode left as it is) and ends the list after it. Linear: the
// last event alone is checked and every event stays. Logarithmic: each event is checked and the
// first failing one ends the ramp, dropped when `retireDepassement`, else kept as the last.
RAMPEECRITE EcritRampe(EVENEMENT* liste, FORMERAMPE forme, int32_t depart, int32_t arrivee,
                       char sortie, int64_t periode, bool retireDepassement);
