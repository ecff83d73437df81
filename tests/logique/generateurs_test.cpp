/*
 * Checks two text readers with opposite tolerance: NombreEnTete takes a leading number and ignores
 * what follows, while LitChampDuree accepts or refuses the field as a whole.
 */
#include "generators/generateurs.h"

#include <gtest/gtest.h>

#include <climits>

TEST(Generateurs, LeadingWholeNumberOfAText) {
    struct Cas {
        const char* texte;
        int32_t n;
    } cas[] = {
        {"12", 12},
        {"05", 5},
        {"7abc", 7},
        {"  3", 3},
        {"abc", 0},
        {"", 0},
        {nullptr, 0},
        {"-4", -4},
        {"+9", 9},
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte ? c.texte : "(null)");
        EXPECT_EQ(NombreEnTete(c.texte), c.n);
    }
}

TEST(Generateurs, TimeFieldsAreWholeNumbersFromZeroUp) {
    struct Cas {
        const char* texte;
        bool lu;
        int32_t n;  // 77 when left as it was
    } cas[] = {
        {"12", true, 12},  {"05", true, 5},   {" 3 ", true, 3},  {"+9", true, 9},
        {"", true, 0},     {"0", true, 0},    {"-5", false, 77}, {"-0", false, 77},
        {"ab", false, 77}, {"5a", false, 77}, {"+", false, 77},  {"1 2", false, 77},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte);
        // A refused field must leave n alone, so callers have to test the result. Empty text is
        // accepted as 0, yet "-0" is refused for its sign.
        int32_t n = 77;
        EXPECT_EQ(LitChampDuree(c.texte, n), c.lu);
        EXPECT_EQ(n, c.n);
    }
}
