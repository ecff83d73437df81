// Seven-segment display library: display records, segment encoders, module geometry and drawing.
// The library keeps no state and allocates nothing; the caller owns every record and lends it
// for one call. Usable from C and C++, by linking or by dlopen("libvitrine.so").
#pragma once
#include <stdbool.h>
#include <stdint.h>

#if defined(__GNUC__)
#define VITRINE_EXPORT __attribute__((visibility("default")))
#else
#define VITRINE_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

#ifndef TPOINT_DEFINED
#define TPOINT_DEFINED
typedef struct TPoint {
    int32_t x;
    int32_t y;
} TPoint;
#endif

// One segment, drawn as a hexagon. Flags read as lit only when they hold 1.
typedef struct SEGMENTAFF {
    TPoint sommets[6];      // vertices in drawing order
    bool allume;            // 1 = lit and drawn
    int32_t demiEpaisseur;  // half-thickness W (the segment is 2W thick)
    int32_t longueur;       // length parameter L (tip to tip L + W)
} SEGMENTAFF;

// Segment indices of a digit, anticlockwise from the upper left, middle bar last.
enum {
    VITRINE_SEG_F = 0,
    VITRINE_SEG_E = 1,
    VITRINE_SEG_D = 2,
    VITRINE_SEG_C = 3,
    VITRINE_SEG_B = 4,
    VITRINE_SEG_A = 5,
    VITRINE_SEG_G = 6,
    VITRINE_DIGIT_SEGMENTS = 7
};

// Segment indices of the sign-and-one character.
enum {
    VITRINE_SIGN_ONE_LOWER = 0,
    VITRINE_SIGN_ONE_UPPER = 1,
    VITRINE_SIGN_PLUS_VERTICAL = 2,
    VITRINE_SIGN_PLUS_HORIZONTAL = 3,
    VITRINE_SIGN_MINUS = 4,
    VITRINE_SIGN_SEGMENTS = 5
};

// One seven-segment digit with the decimal point after it.
typedef struct AFF7SEG {
    int32_t x;  // reference point; segment a starts here
    int32_t y;
    SEGMENTAFF segments[7];
    bool pointAllume;       // 1 = decimal point drawn
    int32_t diametrePoint;  // set by the caller before InitModuleAfficheurs
    TPoint origines[7];     // reference point of each segment
    TPoint positionPoint;   // top-left corner of the decimal point's square
    bool horizontal[7];     // 1 = horizontal hexagon, 0 = slanted vertical one
} AFF7SEG;

// The leading character of a module: plus, minus or plus-minus beside a leading one.
typedef struct AFFAVECSIGNE {
    int32_t x;
    int32_t y;
    SEGMENTAFF segments[5];
    bool pointAllume;
    int32_t diametrePoint;
    TPoint origines[5];
    TPoint positionPoint;
    bool horizontal[5];
    int32_t ecart;  // gap between the sign and the one
} AFFAVECSIGNE;

// One display module: sign-and-one, then two digits (units, tenths).
typedef struct MODULE3AFFICHEURS {
    AFF7SEG chiffres[2];
    AFFAVECSIGNE signe;
    int32_t x;  // reference point of signe
    int32_t y;
    int32_t espacement;     // extra gap between neighbouring characters
    int32_t longueur;       // L of every segment
    int32_t demiEpaisseur;  // W of every segment
} MODULE3AFFICHEURS;

// Drawing surface lent to DessineModuleAfficheurs. Both calls fill with the surface's current
// brush and outline with its current pen; the library sets no colour.
typedef struct VITRINECANVAS {
    void* contexte;
    void (*polygone)(void* contexte, const TPoint* sommets, int32_t nombre);
    // Ellipse inscribed in the box from (gauche, haut) to (droite, bas), right and bottom excluded.
    void (*ellipse)(void* contexte, int32_t gauche, int32_t haut, int32_t droite, int32_t bas);
} VITRINECANVAS;

// Sets the seven lit flags of `chiffre` to the pattern of `code` (0..9, 10 = a small c) and
// returns false. Any other code returns true and changes nothing. Never touches the point.
VITRINE_EXPORT bool ConvertBcdEn7Seg(int8_t code, AFF7SEG* chiffre);

// Sets the five lit flags of `signe` from one of "+0", "+1", "+-0", "+-1", "-0", "-1" (the
// whole text, case-sensitive). Any other text changes nothing. Never touches the point.
VITRINE_EXPORT void ConvertStringSigneEn7Seg(const char* texte, AFFAVECSIGNE* signe);

// Computes every character's position, segment vertices and orientation and every decimal
// point's square from the module's x, y, espacement, longueur, demiEpaisseur and the digits'
// diametrePoint; clears every lit flag and decimal point.
VITRINE_EXPORT void InitModuleAfficheurs(MODULE3AFFICHEURS* module);

// Draws the lit segments and decimal points: left digit, right digit, then the sign.
// Draws nothing for unlit elements and never erases.
VITRINE_EXPORT void DessineModuleAfficheurs(MODULE3AFFICHEURS* module, VITRINECANVAS* canvas);

#ifdef __cplusplus
}
#endif
