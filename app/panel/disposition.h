// Where everything sits on the front panel, in the main window's client pixels. The pictures
// are drawn to match these places, the window places its controls on them, and the mouse areas
// are given in the pictures' own pixels.
#pragma once
#include <cstdint>

struct RECTPANNEAU {
    int32_t x, y, l, h;
    constexpr bool Contient(int32_t px, int32_t py) const {
        return px >= x && px < x + l && py >= y && py < y + h;
    }
};

// The three pictures: splash, extended view, standard view. Each JPEG is 600 x 255.
constexpr int32_t kLargeurImage = 600;
constexpr int32_t kHauteurImage = 255;
constexpr RECTPANNEAU kPlaceImage1{15, 39, 600, 255};
constexpr RECTPANNEAU kPlaceImage2{15, 39, 601, 255};
constexpr RECTPANNEAU kPlaceImage3{16, 38, 601, 255};

// Display areas (the frames a display is drawn in).
constexpr RECTPANNEAU kCadreAlimA{71, 107, 112, 58};
constexpr RECTPANNEAU kCadreAlimB{258, 107, 112, 58};
constexpr RECTPANNEAU kCadreAlimC{445, 107, 112, 58};
constexpr RECTPANNEAU kCadreSelect{375, 108, 112, 58};

// Lamps of the standard view.
constexpr RECTPANNEAU kVoyantA{196, 199, 10, 15};
constexpr RECTPANNEAU kVoyantB{423, 201, 10, 10};
constexpr RECTPANNEAU kVoyantC{508, 201, 10, 10};

// Step keys of the extended view, per output: +1 V, +0.1 V, -1 V, -0.1 V.
constexpr int32_t kCoteTouche = 25;
constexpr RECTPANNEAU kTouchesA[4] = {
    {99, 168, 25, 25}, {135, 168, 25, 25}, {99, 202, 25, 25}, {135, 202, 25, 25}};
constexpr RECTPANNEAU kTouchesB[4] = {
    {284, 168, 25, 25}, {321, 168, 25, 25}, {284, 202, 25, 25}, {321, 202, 25, 25}};
constexpr RECTPANNEAU kTouchesC[4] = {
    {473, 168, 25, 25}, {509, 168, 25, 25}, {473, 202, 25, 25}, {509, 202, 25, 25}};
// Selection areas of the extended view: each output's terminals.
constexpr RECTPANNEAU kSelectionA{73, 232, 112, 40};
constexpr RECTPANNEAU kSelectionB{296, 235, 39, 37};
constexpr RECTPANNEAU kSelectionC{483, 230, 43, 41};

// Standard view: the four common step keys (same order) and the selection key.
constexpr RECTPANNEAU kTouchesStandard[4] = {
    {267, 105, 25, 25}, {307, 105, 25, 25}, {267, 142, 25, 25}, {307, 142, 25, 25}};
constexpr RECTPANNEAU kToucheSelection{528, 122, 25, 25};

// Display areas under the mouse, in picture pixels, bounds included: extended-view picture
// 'A', 'B', 'C'; standard-view picture 'D'. 0 outside every area.
[[nodiscard]] char ZoneAffichage(bool imageEtendue, int32_t x, int32_t y);
