/*
 * Checks the reading of a typed signed number with at most one decimal, and the absolute value
 * that goes with it. AnalyseSaisie takes one text and returns one SAISIE that says whether the
 * text has a complete form, its value in tenths, the length limit that applies and whether the
 * number is accepted. The tests share no state, so table rows can be added or moved freely.
 */
#include "panel/saisie.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(Saisie, TextsGiveFormValueLengthAndValidity) {
    struct Cas {
        // A literal is split after an escape such as \xa9 when a 5 follows, because 5 is a hex
        // digit and would otherwise be read as part of the escape.
        const char* texte;
        bool forme;
        int32_t valeur;  // checked only with forme
        // Is 5 for empty, signed or unreadable text and 4 once a digit comes first. A single
        // digit, the point and another digit take one more off, so +7.3 gives 4 and 7.3 gives 3.
        int32_t longueurMax;
        // Form and validity are separate answers: -15.1 has a form and the value -151, but lies
        // beyond the 150 tenths accepted on either side of zero.
        bool valide;
    } cas[] = {
        // Nothing or no digit yet.
        {"", false, 0, 5, false},
        {"+", false, 0, 5, false},
        {"-", false, 0, 5, false},
        {".", false, 0, 5, false},
        {"+.", false, 0, 5, false},
        // Signed forms.
        {"+5", true, 50, 5, true},
        {"-5", true, -50, 5, true},
        {"+12", true, 120, 5, true},
        {"-12.5", true, -125, 5, true},
        {"+7.3", true, 73, 4, true},
        {"-0.5", true, -5, 4, true},
        {"-0", true, 0, 5, true},
        {"+15.0", true, 150, 5, true},
        {"-15.0", true, -150, 5, true},
        {"+15.1", true, 151, 5, false},
        {"-15.1", true, -151, 5, false},
        {"-99.9", true, -999, 5, false},
        // Unsigned forms.
        {"0", true, 0, 4, true},
        {"12", true, 120, 4, true},
        {"15", true, 150, 4, true},
        {"16", true, 160, 4, false},
        {"7.3", true, 73, 3, true},
        {"0.0", true, 0, 3, true},
        {"15.1", true, 151, 4, false},
        {"99.9", true, 999, 4, false},
        // Ending with the point: not yet a form.
        {"5.", false, 0, 4, false},
        {"12.", false, 0, 4, false},
        {"+1.", false, 0, 5, false},
        {"+12.", false, 0, 5, false},
        // Malformed.
        {"016", false, 0, 4, false},
        {"1,5", false, 0, 4, false},
        {"+1,5", false, 0, 5, false},
        {"++5", false, 0, 5, false},
        {"5+", false, 0, 4, false},
        {" 5", false, 0, 5, false},
        {"5 ", false, 0, 4, false},
        {"a", false, 0, 5, false},
        {"5.5.", false, 0, 3, false},
        // Too long for the form it starts: the limit still shrinks as soon as the prefix is seen.
        {"+5.55", false, 0, 4, false},
        {"5.55", false, 0, 3, false},
        {"+5.5x", false, 0, 4, false},
        // Only five bytes are read, and the unsigned "dd.d" asks nothing of the fifth.
        {"12.34", true, 123, 4, true},
        {"12.3x", true, 123, 4, true},
        {"+12.34", true, 123, 5, true},
        {"-12.3999", true, -123, 5, true},
        // UTF-8: bytes outside ASCII are not digits.
        {"\xc3\xa9"
         "5",
         false, 0, 5, false},
        {"5\xc3\xa9", false, 0, 4, false},
        {"+5\xc2\xb7"
         "5",
         false, 0, 5, false},
        {"12.3\xc3\xa9", true, 123, 4, true},
        {"\xef\xbc\x95", false, 0, 5, false},  // fullwidth five
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte);
        const SAISIE s = AnalyseSaisie(c.texte);
        EXPECT_EQ(s.forme, c.forme);
        if (c.forme) {
            EXPECT_EQ(s.valeur, c.valeur);
        }
        EXPECT_EQ(s.longueurMax, c.longueurMax);
        EXPECT_EQ(s.valide, c.valide);
    }
}

TEST(Saisie, NullTextIsEmpty) {
    const SAISIE s = AnalyseSaisie(nullptr);
    EXPECT_FALSE(s.forme);
    EXPECT_EQ(s.longueurMax, 5);
    EXPECT_FALSE(s.valide);
}

// The opposite of INT32_MIN, 2147483648, does not fit an int32_t, so INT32_MAX is expected for it;
// INT32_MIN + 1 reaches the same number exactly.
TEST(Saisie, AbsoluteValueSaturatesAtTheMinimum) {
    struct Cas {
        int32_t valeur;
        int32_t attendu;
    } cas[] = {{-125, 125},
               {0, 0},
               {150, 150},
               {-150, 150},
               {-1, 1},
               {INT32_MAX, INT32_MAX},
               {INT32_MIN + 1, INT32_MAX},
               {INT32_MIN, INT32_MAX}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.valeur);
        EXPECT_EQ(ValeurAbsolue(c.valeur), c.attendu);
    }
}
