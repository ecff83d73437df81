// One event of the automated sequence. Its bytes are also the record of sequence files, so
// every offset is checked at compile time.
#pragma once
#include <cstddef>
#include <cstdint>

struct EVENEMENT {
    uint8_t Mode;  // 1 relative (durations), 0 absolute (times of day)
    uint8_t Remplissage1[3];
    int32_t NoLigne;  // 1-based line number; 0 marks an empty slot and the end of the list
    int32_t Heure;
    int32_t Minute;
    int32_t Seconde;
    int32_t Dixieme;
    char Sortie;  // 'A', 'B' or 'C'
    char Signe;   // '+' or '-'
    uint8_t Remplissage2[2];
    int32_t Valeur;  // tenths of a volt, the magnitude
};

static_assert(sizeof(EVENEMENT) == 32);
static_assert(offsetof(EVENEMENT, Mode) == 0);
static_assert(offsetof(EVENEMENT, Remplissage1) == 1);
static_assert(offsetof(EVENEMENT, NoLigne) == 4);
static_assert(offsetof(EVENEMENT, Heure) == 8);
static_assert(offsetof(EVENEMENT, Minute) == 12);
static_assert(offsetof(EVENEMENT, Seconde) == 16);
static_assert(offsetof(EVENEMENT, Dixieme) == 20);
static_assert(offsetof(EVENEMENT, Sortie) == 24);
static_assert(offsetof(EVENEMENT, Signe) == 25);
static_assert(offsetof(EVENEMENT, Remplissage2) == 26);
static_assert(offsetof(EVENEMENT, Valeur) == 28);

// The event array: slots 0 to 1000.
constexpr int kNombreEvenements = 1001;
constexpr int kDernierEvenement = kNombreEvenements - 1;

constexpr uint8_t kModeAbsolu = 0;
constexpr uint8_t kModeRelatif = 1;
