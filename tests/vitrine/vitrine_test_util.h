// Builders shared by the display library tests.
#pragma once

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "vitrine/vitrine.h"

namespace vitrine_test {

// The main window's module values.
constexpr int32_t kEspacement = 5;
constexpr int32_t kLongueur = 14;
constexpr int32_t kDemiEpaisseur = 3;
constexpr int32_t kDiametrePoint = kDemiEpaisseur * 8 / 3;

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
    module.chiffres[0].diametrePoint = diametre;
    module.chiffres[1].diametrePoint = diametre;
    InitModuleAfficheurs(&module);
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
inline bool operator==(const TPoint& a, const TPoint& b) { return a.x == b.x && a.y == b.y; }
