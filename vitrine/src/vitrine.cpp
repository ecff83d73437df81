// Segment encoding, module geometry and drawing. All geometry is integer arithmetic on the
// caller's records; nothing is kept between calls.
#include "vitrine/vitrine.h"

#include <cstddef>
#include <cstring>

// The records cross the library boundary raw: keep the natural-alignment layout fixed.
static_assert(sizeof(TPoint) == 8);
// vaut1 copies exactly one byte out of a bool, which depends on this size.
static_assert(sizeof(bool) == 1);

static_assert(offsetof(SEGMENTAFF, sommets) == 0);
// Six points of 8 bytes fill the first 48. The flag takes one byte, and three bytes of padding
// bring the next int32_t to 52.
static_assert(offsetof(SEGMENTAFF, allume) == 48);
static_assert(offsetof(SEGMENTAFF, demiEpaisseur) == 52);
static_assert(offsetof(SEGMENTAFF, longueur) == 56);
static_assert(sizeof(SEGMENTAFF) == 60);

static_assert(offsetof(AFF7SEG, x) == 0);
static_assert(offsetof(AFF7SEG, y) == 4);
static_assert(offsetof(AFF7SEG, segments) == 8);
// Seven segments of 60 bytes after the two coordinates: 8 + 7 * 60 = 428. A change to SEGMENTAFF
// therefore shifts every later offset here and in the module.
static_assert(offsetof(AFF7SEG, pointAllume) == 428);
static_assert(offsetof(AFF7SEG, diametrePoint) == 432);
static_assert(offsetof(AFF7SEG, origines) == 436);
static_assert(offsetof(AFF7SEG, positionPoint) == 492);
static_assert(offsetof(AFF7SEG, horizontal) == 500);
static_assert(sizeof(AFF7SEG) == 508);

static_assert(offsetof(AFFAVECSIGNE, x) == 0);
static_assert(offsetof(AFFAVECSIGNE, y) == 4);
static_assert(offsetof(AFFAVECSIGNE, segments) == 8);
static_assert(offsetof(AFFAVECSIGNE, pointAllume) == 308);
static_assert(offsetof(AFFAVECSIGNE, diametrePoint) == 312);
static_assert(offsetof(AFFAVECSIGNE, origines) == 316);
static_assert(offsetof(AFFAVECSIGNE, positionPoint) == 356);
static_assert(offsetof(AFFAVECSIGNE, horizontal) == 364);
// The five orientation flags end at 369, so three bytes of padding precede this field.
static_assert(offsetof(AFFAVECSIGNE, ecart) == 372);
static_assert(sizeof(AFFAVECSIGNE) == 376);

static_assert(offsetof(MODULE3AFFICHEURS, chiffres) == 0);
static_assert(offsetof(MODULE3AFFICHEURS, signe) == 1016);
static_assert(offsetof(MODULE3AFFICHEURS, x) == 1392);
static_assert(offsetof(MODULE3AFFICHEURS, y) == 1396);
static_assert(offsetof(MODULE3AFFICHEURS, espacement) == 1400);
static_assert(offsetof(MODULE3AFFICHEURS, longueur) == 1404);
static_assert(offsetof(MODULE3AFFICHEURS, demiEpaisseur) == 1408);
static_assert(sizeof(MODULE3AFFICHEURS) == 1412);

namespace {

constexpr int kSommets = 6;
// Highest accepted code, inclusive. It sizes the digit table and bounds the check in
// ConvertBcdEn7Seg, so a new pattern means raising it too.
constexpr int kCodeMax = 10;

// Digit patterns by code, written as the letters a..g.
struct MotifChiffre {
    // ConvertBcdEn7Seg copies these by name, so their order here need not follow the VITRINE_SEG_
    // indices.
    bool a, b, c, d, e, f, g;
};
constexpr MotifChiffre kMotifsChiffres[kCodeMax + 1] = {
    {1, 1, 1, 1, 1, 1, 0},  // 0
    {0, 1, 1, 0, 0, 0, 0},  // 1
    {1, 1, 0, 1, 1, 0, 1},  // 2
    {1, 1, 1, 1, 0, 0, 1},  // 3
    {0, 1, 1, 0, 0, 1, 1},  // 4
    {1, 0, 1, 1, 0, 1, 1},  // 5
    {1, 0, 1, 1, 1, 1, 1},  // 6
    {1, 1, 1, 0, 0, 0, 0},  // 7
    {1, 1, 1, 1, 1, 1, 1},  // 8
    {1, 1, 1, 1, 0, 1, 1},  // 9
    {0, 0, 0, 1, 1, 0, 1},  // 10: a small c, shown for a short circuit
};

// Unlike the digit patterns, these flags are copied by position, so their order must match the
// VITRINE_SIGN_ indices.
struct MotifSigne {
    const char* texte;
    bool allume[VITRINE_SIGN_SEGMENTS];  // one lower, one upper, plus |, plus -, minus
};
constexpr MotifSigne kMotifsSignes[] = {
    {"+0", {0, 0, 1, 1, 0}},  {"+1", {1, 1, 1, 1, 0}}, {"+-0", {0, 0, 1, 1, 1}},
    {"+-1", {1, 1, 1, 1, 1}}, {"-0", {0, 0, 0, 0, 1}}, {"-1", {1, 1, 0, 0, 1}},
};

// Flags are one byte owned by the caller; only the value 1 means lit.
bool vaut1(const bool& drapeau) {
    unsigned char octet;
    std::memcpy(&octet, &drapeau, 1);
    return octet == 1;
}

TPoint point(int32_t x, int32_t y) { return TPoint{x, y}; }

// Fills the six vertices from the segment's own half-thickness W and length L. In both
// orientations the shape measures L + W from tip to tip, which matches the row pitch used by
// calculeChiffre.
void calculeHexagone(SEGMENTAFF& segment, TPoint origine, bool horizontal) {
    const int32_t w = segment.demiEpaisseur;
    const int32_t l = segment.longueur;
    const int32_t ox = origine.x;
    const int32_t oy = origine.y;
    TPoint* s = segment.sommets;
    if (horizontal) {
        // Left tip first, then clockwise on screen.
        s[0] = point(ox + w + 1, oy);
        s[1] = point(ox + 2 * w + 1, oy - w);
        s[2] = point(ox + l + w + 1, oy - w);
        s[3] = point(ox + l + 2 * w + 1, oy);
        s[4] = point(ox + l + w + 1, oy + w);
        s[5] = point(ox + 2 * w + 1, oy + w);
    } else {
        // Slanted: the top lies W pixels right of the bottom.
        s[0] = point(ox, oy + w);
        s[1] = point(ox + w, oy);
        s[2] = point(ox + 2 * w, oy + w);
        s[3] = point(ox + w, oy + l);
        s[4] = point(ox, oy + l + w);
        s[5] = point(ox - w, oy + l);
    }
}

// Needs the position and segment sizes already written by placeModule. Segment 0 supplies W and L
// for all the origins, so the seven segments must share the same dimensions.
void calculeChiffre(AFF7SEG& chiffre) {
    const int32_t x = chiffre.x;
    const int32_t y = chiffre.y;
    const int32_t w = chiffre.segments[0].demiEpaisseur;
    const int32_t l = chiffre.segments[0].longueur;

    // Each lower row sits W pixels left of the row above: the digit is italic.
    chiffre.origines[VITRINE_SEG_F] = point(x + 1, y);
    chiffre.origines[VITRINE_SEG_E] = point(x - w, y + l + w);
    chiffre.origines[VITRINE_SEG_D] = point(x - 2 * w - 1, y + 2 * (l + w));
    chiffre.origines[VITRINE_SEG_C] = point(x + l, y + l + w);
    chiffre.origines[VITRINE_SEG_B] = point(x + l + w + 1, y);
    chiffre.origines[VITRINE_SEG_A] = point(x, y);
    chiffre.origines[VITRINE_SEG_G] = point(x - w, y + l + w);
    chiffre.positionPoint = point(x + w + l, y + 2 * (l + w));

    for (int i = 0; i < VITRINE_DIGIT_SEGMENTS; ++i) {
        chiffre.horizontal[i] = (i == VITRINE_SEG_D || i == VITRINE_SEG_A || i == VITRINE_SEG_G);
        // Initialisation turns everything off, so patterns have to be applied after it, not
        // before.
        chiffre.segments[i].allume = false;
    }
    chiffre.pointAllume = false;
    for (int i = 0; i < VITRINE_DIGIT_SEGMENTS; ++i) {
        calculeHexagone(chiffre.segments[i], chiffre.origines[i], chiffre.horizontal[i]);
    }
}

// Origins use segment 0's W, while calculeHexagone uses each segment's own, thinner for the plus
// and minus bars.
void calculeSigne(AFFAVECSIGNE& signe) {
    const int32_t x = signe.x;
    const int32_t y = signe.y;
    const int32_t w = signe.segments[0].demiEpaisseur;
    const int32_t l = signe.segments[0].longueur;
    const int32_t g = signe.ecart;

    signe.pointAllume = false;
    signe.origines[VITRINE_SIGN_ONE_LOWER] = point(x + l + 2 * (w / 2) + g, y + l + w);
    signe.origines[VITRINE_SIGN_ONE_UPPER] = point(x + g + l + 2 * w, y);
    // Divisions truncate, so regrouping the terms can move a bar by a pixel. With x = y = 0, W = 3
    // and L = 10, the vertical bar starts at (5 + 4 + 1, 0) = (10, 0) and the horizontal one at
    // (1, 5 + 1) = (1, 6).
    signe.origines[VITRINE_SIGN_PLUS_VERTICAL] = point(x + l / 2 + (3 * w) / 2 + 1, y);
    signe.origines[VITRINE_SIGN_PLUS_HORIZONTAL] = point(x + w / 2, y + l / 2 + w / 2);
    signe.origines[VITRINE_SIGN_MINUS] = point(x - w / 2, y + l / 2 + w + l);
    signe.positionPoint = point(x + w + l, y + 2 * (l + w));

    for (int i = 0; i < VITRINE_SIGN_SEGMENTS; ++i) {
        signe.segments[i].allume = false;
        signe.horizontal[i] = (i == VITRINE_SIGN_PLUS_HORIZONTAL || i == VITRINE_SIGN_MINUS);
    }
    for (int i = 0; i < VITRINE_SIGN_SEGMENTS; ++i) {
        calculeHexagone(signe.segments[i], signe.origines[i], signe.horizontal[i]);
    }
}

// Spreads the module's dimensions to every segment, then lays out sign and digits from left to
// right. It sets no dot diameter: that value stays as the caller left it.
void placeModule(MODULE3AFFICHEURS& module) {
    const int32_t w = module.demiEpaisseur;
    const int32_t l = module.longueur;
    AFFAVECSIGNE& signe = module.signe;

    // The plus and minus bars are one pixel thinner than the bars of the one.
    for (int i = 0; i < VITRINE_SIGN_SEGMENTS; ++i) {
        const bool barreDuUn = (i == VITRINE_SIGN_ONE_LOWER || i == VITRINE_SIGN_ONE_UPPER);
        signe.segments[i].demiEpaisseur = barreDuUn ? w : w - 1;
        signe.segments[i].longueur = l;
    }
    // Must follow the loop above, because it reads a half-thickness written there.
    signe.ecart = 2 * signe.segments[0].demiEpaisseur;
    for (AFF7SEG& chiffre : module.chiffres) {
        for (SEGMENTAFF& segment : chiffre.segments) {
            segment.demiEpaisseur = w;
            segment.longueur = l;
        }
    }

    signe.x = module.x;
    signe.y = module.y;
    // Each position builds on the previous one, so the order matters. With module x = 0, W = 3, L
    // = 10 and a spacing of 5, the gap is 6, the first digit lands at 10 + 12 + 6 + 5 = 33 and the
    // second at 33 + 10 + 9 + 5 = 57.
    module.chiffres[0].x = signe.x + l + 4 * w + signe.ecart + module.espacement;
    module.chiffres[0].y = signe.y;
    module.chiffres[1].x = module.chiffres[0].x + l + 3 * w + module.espacement;
    module.chiffres[1].y = module.chiffres[0].y;
}

void dessineSegments(const SEGMENTAFF* segments, int nombre, const VITRINECANVAS& canvas) {
    if (canvas.polygone == nullptr) return;
    for (int i = 0; i < nombre; ++i) {
        // Unlit segments produce no call, so a segment drawn earlier is not painted over when it
        // goes out.
        if (vaut1(segments[i].allume)) {
            canvas.polygone(canvas.contexte, segments[i].sommets, kSommets);
        }
    }
}

// The position is the top left corner of the dot's bounding box, not its centre.
void dessinePoint(const bool& allume, TPoint position, int32_t diametre,
                  const VITRINECANVAS& canvas) {
    if (canvas.ellipse == nullptr || !vaut1(allume)) return;
    canvas.ellipse(canvas.contexte, position.x, position.y, position.x + diametre,
                   position.y + diametre);
}

}  // namespace

extern "C" {

// Returns true on refusal, leaving the digit as it was, and false on success. Only the segment
// flags change; the dot and the geometry are untouched.
bool ConvertBcdEn7Seg(int8_t code, AFF7SEG* chiffre) {
    // The code is signed, so the negative test is needed before it indexes the table.
    if (chiffre == nullptr || code < 0 || code > kCodeMax) return true;
    const MotifChiffre& m = kMotifsChiffres[code];
    SEGMENTAFF* s = chiffre->segments;
    s[VITRINE_SEG_A].allume = m.a;
    s[VITRINE_SEG_B].allume = m.b;
    s[VITRINE_SEG_C].allume = m.c;
    s[VITRINE_SEG_D].allume = m.d;
    s[VITRINE_SEG_E].allume = m.e;
    s[VITRINE_SEG_F].allume = m.f;
    s[VITRINE_SEG_G].allume = m.g;
    return false;
}

// The match is exact: "+1" and "+-1" are distinct, and "1" alone matches nothing. Unknown text
// leaves the previous sign lit, with no report to the caller.
void ConvertStringSigneEn7Seg(const char* texte, AFFAVECSIGNE* signe) {
    if (texte == nullptr || signe == nullptr) return;
    for (const MotifSigne& motif : kMotifsSignes) {
        if (std::strcmp(texte, motif.texte) == 0) {
            for (int i = 0; i < VITRINE_SIGN_SEGMENTS; ++i) {
                signe->segments[i].allume = motif.allume[i];
            }
            return;
        }
    }
}

// The caller fills in position, spacing, length and half-thickness first. Call again after
// changing any of them, then reapply the patterns, since all flags are cleared.
void InitModuleAfficheurs(MODULE3AFFICHEURS* module) {
    if (module == nullptr) return;
    // Has to come first: the three calls below read the positions and sizes it writes.
    placeModule(*module);
    calculeSigne(module->signe);
    calculeChiffre(module->chiffres[0]);
    calculeChiffre(module->chiffres[1]);
}

// Only reads the module, using the vertices left by InitModuleAfficheurs. A missing callback skips
// its own shapes and leaves the others drawn.
void DessineModuleAfficheurs(MODULE3AFFICHEURS* module, VITRINECANVAS* canvas) {
    if (module == nullptr || canvas == nullptr) return;
    for (const AFF7SEG& chiffre : module->chiffres) {
        dessineSegments(chiffre.segments, VITRINE_DIGIT_SEGMENTS, *canvas);
        dessinePoint(chiffre.pointAllume, chiffre.positionPoint, chiffre.diametrePoint, *canvas);
    }
    const AFFAVECSIGNE& signe = module->signe;
    dessineSegments(signe.segments, VITRINE_SIGN_SEGMENTS, *canvas);
    dessinePoint(signe.pointAllume, signe.positionPoint, signe.diametrePoint, *canvas);
}

}  // extern "C"
