/* The main window's module geometry, shared by the C and C++ tests of the display library. */
#pragma once
#include "vitrine/vitrine.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    VITRINE_TEST_ESPACEMENT = 5,
    VITRINE_TEST_LONGUEUR = 14,
    VITRINE_TEST_DEMI_EPAISSEUR = 3,
    VITRINE_TEST_DIAMETRE_POINT = VITRINE_TEST_DEMI_EPAISSEUR * 8 / 3
};

/* Zeroes the module, then sets its position and the geometry above; not yet initialised. */
void vitrine_test_geometrie(MODULE3AFFICHEURS* module, int32_t x, int32_t y);

#ifdef __cplusplus
}
#endif
