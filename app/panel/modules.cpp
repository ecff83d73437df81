#include "panel/modules.h"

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
