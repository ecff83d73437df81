// Digit and sign encoders: patterns, refused inputs, and what they must leave alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vitrine/vitrine.h"
#include "vitrine_test_util.h"

namespace {

// Lit segments of a digit as the letters a..g, read through the record's index order.
std::string lettresAllumees(const AFF7SEG& chiffre) {
    static const struct {
        char lettre;
        int index;
    } kOrdre[] = {{'a', VITRINE_SEG_A}, {'b', VITRINE_SEG_B}, {'c', VITRINE_SEG_C},
                  {'d', VITRINE_SEG_D}, {'e', VITRINE_SEG_E}, {'f', VITRINE_SEG_F},
                  {'g', VITRINE_SEG_G}};
    std::string lettres;
    for (const auto& s : kOrdre) {
        if (chiffre.segments[s.index].allume) lettres += s.lettre;
    }
    return lettres;
}

// Lit sign segments as the digits of their indices, e.g. "0124".
std::string indicesAllumes(const AFFAVECSIGNE& signe) {
    std::string indices;
    for (int i = 0; i < VITRINE_SIGN_SEGMENTS; ++i) {
        if (signe.segments[i].allume) indices += static_cast<char>('0' + i);
    }
    return indices;
}

// The memset gives every field a known value before the flags are set, so a test that later
// compares whole records never reads an indeterminate field.
AFF7SEG chiffreUniforme(bool allume, bool point) {
    AFF7SEG chiffre;
    std::memset(&chiffre, 0, sizeof chiffre);
    for (SEGMENTAFF& s : chiffre.segments) s.allume = allume;
    chiffre.pointAllume = point;
    return chiffre;
}

AFFAVECSIGNE signeUniforme(bool allume, bool point) {
    AFFAVECSIGNE signe;
    std::memset(&signe, 0, sizeof signe);
    for (SEGMENTAFF& s : signe.segments) s.allume = allume;
    signe.pointAllume = point;
    return signe;
}

// The expected letters are the complete lit set, because the exact string comparison also fails on
// a segment that is lit but not listed.
struct CasChiffre {
    int code;
    const char* allumes;
};

// The letters must be in alphabetical order, as lettresAllumees builds them that way. In this
// pattern set 6 keeps its top bar a, 9 keeps its bottom bar d, and 7 leaves f unlit.
const CasChiffre kChiffres[] = {
    {0, "abcdef"}, {1, "bc"},  {2, "abdeg"},   {3, "abcdg"},  {4, "bcfg"}, {5, "acdfg"},
    {6, "acdefg"}, {7, "abc"}, {8, "abcdefg"}, {9, "abcdfg"}, {10, "deg"},
};

TEST(ConvertBcdEn7Seg, WritesEverySegmentOfEachCodeAndKeepsThePoint) {
    for (const CasChiffre& cas : kChiffres) {
        // Both starts are needed: from all lit, a segment the encoder forgets to clear shows up;
        // from all unlit, one it forgets to set. The point starts in the same state, so a forced
        // value would show in one of the two runs.
        for (bool depart : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << "code " << cas.code << " from all " << (depart ? "lit" : "unlit"));
            AFF7SEG chiffre = chiffreUniforme(depart, depart);
            EXPECT_FALSE(ConvertBcdEn7Seg(static_cast<int8_t>(cas.code), &chiffre));
            EXPECT_EQ(lettresAllumees(chiffre), cas.allumes);
            EXPECT_EQ(chiffre.pointAllume, depart);
        }
    }
}

TEST(ConvertBcdEn7Seg, RefusedCodeReturnsTrueAndLeavesTheRecordAsItWas) {
    // -1 and 11 sit just outside the accepted 0..10; -128 and 127 are the ends of int8_t, so the
    // cast below keeps each value.
    for (int code : {-128, -1, 11, 127}) {
        SCOPED_TRACE(::testing::Message() << "code " << code);
        AFF7SEG chiffre = chiffreUniforme(false, true);
        // Loading 3 first leaves a mix of lit and unlit segments, so a refusal that cleared or lit
        // everything could not pass unnoticed.
        ASSERT_FALSE(ConvertBcdEn7Seg(3, &chiffre));
        AFF7SEG avant;
        // A byte copy carries the padding along with the fields, which struct assignment need not
        // do; the memcmp below relies on that.
        std::memcpy(&avant, &chiffre, sizeof chiffre);

        EXPECT_TRUE(ConvertBcdEn7Seg(static_cast<int8_t>(code), &chiffre));
        EXPECT_EQ(std::memcmp(&avant, &chiffre, sizeof chiffre), 0);
        EXPECT_EQ(lettresAllumees(chiffre), "abcdg");
    }
}

struct CasSigne {
    const char* texte;
    const char* allumes;
};

// Indices 0 and 1 form the one, 2 and 3 the plus, 4 the minus. So "+-0" gives "234", and "+-1"
// adds the one for all five.
const CasSigne kSignes[] = {
    {"+0", "23"}, {"+1", "0123"}, {"+-0", "234"}, {"+-1", "01234"}, {"-0", "4"}, {"-1", "014"},
};

TEST(ConvertStringSigneEn7Seg, WritesEverySegmentOfEachTextAndKeepsThePoint) {
    for (const CasSigne& cas : kSignes) {
        for (bool depart : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << '"' << cas.texte << "\" from all " << (depart ? "lit" : "unlit"));
            AFFAVECSIGNE signe = signeUniforme(depart, depart);
            ConvertStringSigneEn7Seg(cas.texte, &signe);
            EXPECT_EQ(indicesAllumes(signe), cas.allumes);
            EXPECT_EQ(signe.pointAllume, depart);
        }
    }
}

// "-1" lights 0, 1 and 4. Going to "+1" must clear 4, set 2 and 3, and keep the one lit, so the
// encoder has to write unlit flags as well as lit ones.
TEST(ConvertStringSigneEn7Seg, PlusAfterMinusClearsTheMinusBar) {
    AFFAVECSIGNE signe = signeUniforme(false, false);
    ConvertStringSigneEn7Seg("-1", &signe);
    ConvertStringSigneEn7Seg("+1", &signe);
    EXPECT_EQ(indicesAllumes(signe), "0123");
}

TEST(ConvertStringSigneEn7Seg, UnknownTextLeavesTheRecordAsItWas) {
    // The last is a Latin-1 plus-minus sign followed by a one.
    const char* const kTextes[] = {"+ 0", "+",   "",    "-",  "+-1 ",  "+-",   "+2",
                                   "+01", " +1", "-+1", "P1", "+-1\n", "\2611"};
    for (const char* texte : kTextes) {
        SCOPED_TRACE(::testing::Message() << '"' << texte << '"');
        AFFAVECSIGNE signe = signeUniforme(false, true);
        // A known pattern, "014", with the point lit gives the refused text something to disturb.
        ConvertStringSigneEn7Seg("-1", &signe);
        AFFAVECSIGNE avant;
        std::memcpy(&avant, &signe, sizeof signe);

        ConvertStringSigneEn7Seg(texte, &signe);
        EXPECT_EQ(std::memcmp(&avant, &signe, sizeof signe), 0);
    }
}

TEST(Encoders, PointSurvivesAnySeriesOfCalls) {
    MODULE3AFFICHEURS module = vitrine_test::moduleInitialise(81, 118);
    module.chiffres[0].pointAllume = true;
    module.signe.pointAllume = true;
    // The range runs two codes past each end of 0..10, mixing refused and accepted calls. Digit 0
    // has its point lit and digit 1 keeps the unlit point left by initialisation, so both states
    // are watched.
    for (int code = -2; code <= 12; ++code) {
        ConvertBcdEn7Seg(static_cast<int8_t>(code), &module.chiffres[0]);
        ConvertBcdEn7Seg(static_cast<int8_t>(code), &module.chiffres[1]);
    }
    for (const CasSigne& cas : kSignes) ConvertStringSigneEn7Seg(cas.texte, &module.signe);
    ConvertStringSigneEn7Seg("?", &module.signe);

    EXPECT_TRUE(module.chiffres[0].pointAllume);
    EXPECT_FALSE(module.chiffres[1].pointAllume);
    EXPECT_TRUE(module.signe.pointAllume);
}

// A null record makes even the valid code 3 return true, like a refused code. The sign encoder
// returns nothing, so its null-record call only has to come back.
TEST(Encoders, NullArgumentsChangeNothing) {
    EXPECT_TRUE(ConvertBcdEn7Seg(3, nullptr));
    ConvertStringSigneEn7Seg("+1", nullptr);
    AFFAVECSIGNE signe = signeUniforme(false, false);
    ConvertStringSigneEn7Seg(nullptr, &signe);
    EXPECT_EQ(indicesAllumes(signe), "");
}

}  // namespace
