// Records of the supply state and of the serial settings. Their bytes are file formats
// (configuration files hold ETATALIM raw, confcom.dat holds CONFCOM raw), so every offset is
// checked at compile time.
#pragma once
#include <cstddef>
#include <cstdint>

#include "system/comm.h"

struct SORTIEALIM {
    char Nom[3];   // letter, second letter (0), 0
    char Signe;    // '+' or '-'
    char Reserve;  // 'i'
    uint8_t Remplissage1[3];
    uint32_t Valeur;  // tenths of a volt
    uint8_t Reserve2[4];
    uint8_t CourtCircuit;  // 1 while the supply reports a short circuit
    uint8_t Remplissage2[3];
};

struct ETATALIM {
    SORTIEALIM SortieA;
    SORTIEALIM SortieB;
    SORTIEALIM SortieC;
    SORTIEALIM SortieSelect;  // copy of the output selected on the supply
    char Selection;           // 'A', 'B' or 'C'
    char CmdSelection;        // 's'
    uint8_t Remplissage[2];
};

// Length of the port name field, NUL included when there is room for it.
constexpr std::size_t kLongueurNomPort = 8;

struct CONFCOM {
    char Port[kLongueurNomPort];
    DCB Dcb;
    uint8_t Reserve[4];
};

static_assert(sizeof(SORTIEALIM) == 20);
static_assert(offsetof(SORTIEALIM, Nom) == 0);
static_assert(offsetof(SORTIEALIM, Signe) == 3);
static_assert(offsetof(SORTIEALIM, Reserve) == 4);
static_assert(offsetof(SORTIEALIM, Remplissage1) == 5);
static_assert(offsetof(SORTIEALIM, Valeur) == 8);
static_assert(offsetof(SORTIEALIM, Reserve2) == 12);
static_assert(offsetof(SORTIEALIM, CourtCircuit) == 16);
static_assert(offsetof(SORTIEALIM, Remplissage2) == 17);

static_assert(sizeof(ETATALIM) == 84);
static_assert(offsetof(ETATALIM, SortieA) == 0);
static_assert(offsetof(ETATALIM, SortieB) == 20);
static_assert(offsetof(ETATALIM, SortieC) == 40);
static_assert(offsetof(ETATALIM, SortieSelect) == 60);
static_assert(offsetof(ETATALIM, Selection) == 80);
static_assert(offsetof(ETATALIM, CmdSelection) == 81);
static_assert(offsetof(ETATALIM, Remplissage) == 82);

static_assert(sizeof(CONFCOM) == 40);
static_assert(offsetof(CONFCOM, Port) == 0);
static_assert(offsetof(CONFCOM, Dcb) == 8);
static_assert(offsetof(CONFCOM, Reserve) == 36);
