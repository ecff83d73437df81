/*
 * Builds display modules from the shared geometry and measures the area they cover. BoiteModule
 * measures a real module made by CreeModule, so its box follows changes to the geometry constants.
 */
#include "panel/modules.h"

#include <algorithm>
#include <climits>

// The caller owns the module and must delete it.
MODULE3AFFICHEURS* CreeModule(POSITIONMODULE position) {
    auto* m = new MODULE3AFFICHEURS{};
    m->x = position.x;
    m->y = position.y;
    m->espacement = kEspacementModule;
    m->longueur = kLongueurSegment;
    m->demiEpaisseur = kDemiEpaisseurSegment;
    m->chiffres[0].diametrePoint = kDiametrePoint;
    m->chiffres[1].diametrePoint = kDiametrePoint;
    InitModuleAfficheurs(m);
    m->chiffres[0].pointAllume = true;
    return m;
}

RECTPANNEAU BoiteModule(POSITIONMODULE position) {
    MODULE3AFFICHEURS* m = CreeModule(position);
    // Reversed extremes, so the first point replaces all four.
    int gauche = INT_MAX, haut = INT_MAX, droite = INT_MIN, bas = INT_MIN;
    auto ajoute = [&](int x, int y) {
        gauche = std::min(gauche, x);
        haut = std::min(haut, y);
        droite = std::max(droite, x);
        bas = std::max(bas, y);
    };
    auto segments = [&](const SEGMENTAFF* s, int nombre) {
        for (int i = 0; i < nombre; ++i)
            for (const TPoint& p : s[i].sommets) ajoute(p.x, p.y);
    };
    for (const AFF7SEG& c : m->chiffres) {
        segments(c.segments, VITRINE_DIGIT_SEGMENTS);
        ajoute(c.positionPoint.x, c.positionPoint.y);
        // The opposite corner of the square around the decimal point.
        ajoute(c.positionPoint.x + c.diametrePoint, c.positionPoint.y + c.diametrePoint);
    }
    segments(m->signe.segments, VITRINE_SIGN_SEGMENTS);
    ajoute(m->signe.positionPoint.x, m->signe.positionPoint.y);
    delete m;
    // Both bounds are included, hence the 1: pixels 10 to 14 make a width of 5.
    return {gauche, haut, droite - gauche + 1, bas - haut + 1};
}
