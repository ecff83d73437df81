// Operations on the event list: the run of slots from slot 0 up to the first whose NoLigne is
// 0, or all 1001 slots. No scan goes past slot 1000.
#pragma once
#include "sequence/evenement.h"

// Number of listed events, 0 to 1001.
[[nodiscard]] int NombreEvenements(const EVENEMENT* liste);
// Whether slot `index` exists (0 to 1000) and holds an event (NoLigne not 0).
[[nodiscard]] bool EstEvenement(const EVENEMENT* liste, int index);

// Inserts a copy of `nouveau` before the event of table row `rangee` (1-based), or appends it
// when the row is past the list; renumbers. False, and nothing changes, when 1001 are listed.
[[nodiscard]] bool InsereEvenement(EVENEMENT* liste, const EVENEMENT& nouveau, int rangee);
// Deletes the event of table row `rangee` when that slot holds one, renumbers, and ends the
// list after it (every slot past it gets NoLigne 0).
void SupprimeEvenement(EVENEMENT* liste, int rangee);
// NoLigne 0 in every slot after the list; other fields stay.
void TermineListe(EVENEMENT* liste);
// NoLigne 0 in all 1001 slots; other fields stay.
void EffaceListe(EVENEMENT* liste);
// The Mode byte of all 1001 slots.
void FixeMode(EVENEMENT* liste, uint8_t mode);

// The per-output range check of one event: true when the value suits the output: A 0 to 150 with
// '+', B 20 to 55 with '+', C -150 to 150 whatever the sign (tenths of a volt). False for any other
// letter.
[[nodiscard]] bool VerifieCaracteristiques(int32_t valeur, char signe, char sortie);

// The table's cells for one event: "%d", "%2d:%2d:%2d:%2d", the letter, "%c%d.%1d".
struct TEXTESLIGNE {
    char numero[12];
    char temps[48];
    char sortie[2];
    char valeur[16];
};
[[nodiscard]] TEXTESLIGNE TextesLigne(const EVENEMENT& e);
