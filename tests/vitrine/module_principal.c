/*
 * Zeroes a caller-owned module and fills in only the inputs, leaving positions and vertices to a
 * later InitModuleAfficheurs call, which reads these values.
 */
#include "module_principal.h"

#include <string.h>

void vitrine_test_geometrie(MODULE3AFFICHEURS* module, int32_t x, int32_t y) {
    memset(module, 0, sizeof *module);
    module->x = x;
    module->y = y;
    module->espacement = VITRINE_TEST_ESPACEMENT;
    module->longueur = VITRINE_TEST_LONGUEUR;
    module->demiEpaisseur = VITRINE_TEST_DEMI_EPAISSEUR;
    module->chiffres[0].diametrePoint = VITRINE_TEST_DIAMETRE_POINT;
    module->chiffres[1].diametrePoint = VITRINE_TEST_DIAMETRE_POINT;
}
