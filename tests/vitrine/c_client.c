/* A C program's view of the public header: its record layout and one full round of calls. */
#include "c_client.h"

#include <stddef.h>
#include <string.h>

#include "module_principal.h"
#include "vitrine/vitrine.h"

/* Writes eleven values in a fixed order that the caller must mirror. No size is passed in, so
   `out` needs room for VITRINE_C_LAYOUT_COUNT entries, and a new entry here means raising that
   constant too. */
void vitrine_c_layout(size_t* out) {
    size_t i = 0;
    out[i++] = sizeof(SEGMENTAFF);
    out[i++] = offsetof(SEGMENTAFF, allume);
    out[i++] = offsetof(SEGMENTAFF, longueur);
    out[i++] = sizeof(AFF7SEG);
    out[i++] = offsetof(AFF7SEG, pointAllume);
    out[i++] = offsetof(AFF7SEG, horizontal);
    out[i++] = sizeof(AFFAVECSIGNE);
    out[i++] = offsetof(AFFAVECSIGNE, ecart);
    out[i++] = sizeof(MODULE3AFFICHEURS);
    out[i++] = offsetof(MODULE3AFFICHEURS, signe);
    out[i++] = offsetof(MODULE3AFFICHEURS, demiEpaisseur);
}

static void compte_polygone(void* contexte, const TPoint* sommets, int32_t nombre) {
    (void)sommets;
    ((int*)contexte)[0] += nombre;
}

/* Adds the area of the bounding box to slot 1 of the shared counters: a box from (135, 152) to
   (143, 160) adds 8 * 8 = 64. */
static void compte_ellipse(void* contexte, int32_t g, int32_t h, int32_t d, int32_t b) {
    ((int*)contexte)[1] += (d - g) * (b - h);
}

void vitrine_c_draw(int* sommets, int* aire_points) {
    MODULE3AFFICHEURS module;
    int compteurs[2] = {0, 0};
    VITRINECANVAS canvas = {compteurs, compte_polygone, compte_ellipse};

    vitrine_test_geometrie(&module, 81, 118);
    InitModuleAfficheurs(&module);
    /* Set before the digits are converted, so the counted point area relies on ConvertBcdEn7Seg
       leaving this flag alone. */
    module.chiffres[0].pointAllume = true;
    ConvertStringSigneEn7Seg("+1", &module.signe);
    (void)ConvertBcdEn7Seg(5, &module.chiffres[0]);
    (void)ConvertBcdEn7Seg(0, &module.chiffres[1]);
    DessineModuleAfficheurs(&module, &canvas);
    *sommets = compteurs[0];
    *aire_points = compteurs[1];
}
