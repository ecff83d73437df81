// Builders shared by the display library tests.
#pragma once

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "module_principal.h"
#include "vitrine/vitrine.h"

namespace vitrine_test {

constexpr int32_t kEspacement = VITRINE_TEST_ESPACEMENT;
constexpr int32_t kLongueur = VITRINE_TEST_LONGUEUR;
constexpr int32_t kDemiEpaisseur = VITRINE_TEST_DEMI_EPAISSEUR;
constexpr int32_t kDiametrePoint = VITRINE_TEST_DIAMETRE_POINT;

// The defaults give the main window's sizes. The default diameter does not follow another
// demiEpaisseur, so a caller changing one passes the other as well.
inline MODULE3AFFICHEURS moduleInitialise(int32_t x, int32_t y, int32_t espacement = kEspacement,
                                          int32_t longueur = kLongueur,
                                          int32_t demiEpaisseur = kDemiEpaisseur,
                                          int32_t diametre = kDiametrePoint) {
    MODULE3AFFICHEURS module;
    std::memset(&module, 0, sizeof module);
    module.x = x;
    module.y = y;
    module.espacement = espacement;
    module.longueur = longueur;
    module.demiEpaisseur = demiEpaisseur;
    // Both diameters must be in place before InitModuleAfficheurs, which reads them to place the
    // points.
    module.chiffres[0].diametrePoint = diametre;
    module.chiffres[1].diametrePoint = diametre;
    InitModuleAfficheurs(&module);
    // Returning by value is sound because the records hold no pointers into themselves.
    return module;
}

inline std::vector<TPoint> sommets(const SEGMENTAFF& segment) {
    return std::vector<TPoint>(segment.sommets, segment.sommets + 6);
}

}  // namespace vitrine_test

// Comparable, printable points for assertions.
inline std::ostream& operator<<(std::ostream& os, const TPoint& p) {
    return os << "(" << p.x << ", " << p.y << ")";
}
// Defined in the global namespace beside TPoint, so argument-dependent lookup finds it when
// std::vector or GoogleTest compares points.
inline bool operator==(const TPoint& a, const TPoint& b) { return a.x == b.x && a.y == b.y; }
