// The main window's four display modules: geometry shared by all, position of each.
#pragma once
#include <cstdint>

#include "panel/disposition.h"
#include "vitrine/vitrine.h"

constexpr int32_t kEspacementModule = 5;
constexpr int32_t kLongueurSegment = 14;
constexpr int32_t kDemiEpaisseurSegment = 3;
constexpr int32_t kDiametrePoint = kDemiEpaisseurSegment * 8 / 3;

struct POSITIONMODULE {
    int32_t x;
    int32_t y;
};
constexpr POSITIONMODULE kPositionModuleA{81, 118};
constexpr POSITIONMODULE kPositionModuleB{267, 118};
constexpr POSITIONMODULE kPositionModuleC{455, 118};
constexpr POSITIONMODULE kPositionModuleSelect{385, 116};

// A module at `position`, initialised, with the decimal point after its first digit lit.
MODULE3AFFICHEURS* CreeModule(POSITIONMODULE position);

// Every pixel a module at `position` may light, in client pixels, bounds included: what the
// pictures put their display glass under.
[[nodiscard]] RECTPANNEAU BoiteModule(POSITIONMODULE position);
