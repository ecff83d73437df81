/*
 * Checks which display area, if any, lies under a mouse position, through ZoneAffichage. The table
 * feeds it a layout flag and a point, then compares the returned letter. The standard layout
 * answers only for D and the extended one only for A, B and C, so a place valid in one layout must
 * give nothing in the other.
 */
#include "panel/disposition.h"

#include <gtest/gtest.h>

#include <string>

TEST(Disposition, DisplayAreaUnderTheMouseBoundsIncluded) {
    struct Cas {
        const char* nom;
        bool imageEtendue;
        int32_t x, y;
        // 0 is the null character and means no area. Both edges belong to an area: D answers from
        // x 366 to 463, and 464 already gives 0.
        char attendu;
    } cas[] = {
        {"standard left edge outside", false, 365, 100, 0},
        {"standard left edge", false, 366, 100, 'D'},
        {"standard right edge", false, 463, 100, 'D'},
        {"standard right edge outside", false, 464, 100, 0},
        {"standard above", false, 400, 74, 0},
        {"standard top edge", false, 400, 75, 'D'},
        {"standard bottom edge", false, 400, 119, 'D'},
        {"standard below", false, 400, 120, 0},
        {"standard ignores A's place", false, 100, 100, 0},
        {"extended ignores D's place", true, 400, 100, 0},
        {"A left edge outside", true, 60, 100, 0},
        {"A left edge", true, 61, 75, 'A'},
        {"A right edge", true, 162, 119, 'A'},
        {"between A and B", true, 163, 100, 0},
        {"between A and B, last", true, 248, 100, 0},
        {"B left edge", true, 249, 100, 'B'},
        {"B right edge", true, 349, 100, 'B'},
        {"between B and C", true, 350, 100, 0},
        {"between B and C, last", true, 435, 100, 0},
        {"C left edge", true, 436, 100, 'C'},
        {"C right edge", true, 534, 100, 'C'},
        {"C right edge outside", true, 535, 100, 0},
        {"above B", true, 300, 74, 0},
        {"below C", true, 500, 120, 0},
        {"far outside the picture", true, -1000, -1000, 0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(ZoneAffichage(c.imageEtendue, c.x, c.y), c.attendu);
    }
}
