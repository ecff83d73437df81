/*
 * Finds the display area under a picture point by testing the shared height band first, then the
 * horizontal spans of the view shown.
 */
#include "panel/disposition.h"

namespace {

// The band every display area shares, in picture pixels, bounds included.
constexpr int32_t kHautZone = 75;
constexpr int32_t kBasZone = 119;

struct ZONE {
    int32_t gauche, droite;
    char lettre;
};

constexpr ZONE kZonesEtendue[] = {{61, 162, 'A'}, {249, 349, 'B'}, {436, 534, 'C'}};
constexpr ZONE kZoneStandard{366, 463, 'D'};

constexpr bool Dans(const ZONE& z, int32_t x) { return x >= z.gauche && x <= z.droite; }

}  // namespace

char ZoneAffichage(bool imageEtendue, int32_t x, int32_t y) {
    if (y < kHautZone || y > kBasZone) return 0;
    if (!imageEtendue) return Dans(kZoneStandard, x) ? kZoneStandard.lettre : 0;
    for (const ZONE& z : kZonesEtendue) {
        if (Dans(z, x)) return z.lettre;
    }
    // The gaps between spans end here: x = 200 is past A's 162 and before B's 249.
    return 0;
}
