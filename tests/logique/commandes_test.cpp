#include "link/commandes.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Commandes, SetpointIsLetterSignTwoLowerHexDigitsCr) {
    struct Cas {
        uint32_t valeur;
        const char* attendu;
    } cas[] = {{0, "A+00\r"},  {9, "A+09\r"},  {10, "A+0a\r"},
               {15, "A+0f\r"}, {16, "A+10\r"}, {150, "A+96\r"}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.valeur);
        TAMPONECHANGE t;
        FormeConsigne(t, 'A', '+', c.valeur);
        EXPECT_STREQ(t.texte, c.attendu);
    }
}

TEST(Commandes, ReadQueryTakesTheSecondLetterWhenThereIsOne) {
    SORTIEALIM s{};
    s.Nom[0] = 'C';
    TAMPONECHANGE t;
    FormeLitSortie(t, s);
    EXPECT_STREQ(t.texte, "C?\r");
    s.Nom[1] = 'x';
    FormeLitSortie(t, s);
    EXPECT_STREQ(t.texte, "Cx?\r");
}

TEST(Commandes, ReadAnswerGivesSignAndHexValue) {
    struct Cas {
        const char* reponse;
        char signe;
        uint32_t valeur;
        bool lu;
    } cas[] = {
        {"+96>", '+', 150, true},
        {"-0a>", '-', 10, true},
        {"+0>", '+', 0, true},
        {"-FF>", '-', 255, true},
        {"+1x>", '+', 1, true},                   // reading stops at the first non-digit
        {"+ffffffffff>", '+', UINT32_MAX, true},  // too many digits saturate, never wrap
        // Not a reading: the sign and the value stay as they were.
        {"+>", '?', 77, false},
        {"-x1>", '?', 77, false},
        {"#96>", '?', 77, false},
        {"A>", '?', 77, false},
        {"", '?', 77, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.reponse);
        TAMPONECHANGE t{};
        std::strncpy(t.texte, c.reponse, sizeof t.texte - 1);
        char signe = '?';
        uint32_t valeur = 77;
        EXPECT_EQ(LitReponseSortie(t, signe, valeur), c.lu);
        EXPECT_EQ(signe, c.signe);
        EXPECT_EQ(valeur, c.valeur);
    }
}

TEST(Commandes, ShortCircuitAnswersGiveCodesAndFlags) {
    struct Cas {
        const char* reponse;
        bool connu;
        int code;
        uint8_t a, b, c;
    } cas[] = {
        {"Ok>", true, 0, 0, 0, 0},   {"A>", true, 1, 1, 0, 0},       {"B>", true, 2, 0, 1, 0},
        {"C>", true, 3, 0, 0, 1},    {"AB>", true, 4, 1, 1, 0},      {"BC>", true, 5, 0, 1, 1},
        {"AC>", true, 6, 1, 0, 1},   {"ABC>", true, 7, 1, 1, 1},     {"", false, -65, 9, 9, 9},
        {"AB", false, -67, 9, 9, 9}, {"ABC>x", false, 'x', 9, 9, 9},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.reponse);
        TAMPONECHANGE t{};
        std::strncpy(t.texte, c.reponse, sizeof t.texte - 1);
        int code = 1000;
        uint8_t drapeaux[3] = {9, 9, 9};
        EXPECT_EQ(DecodeCourtCircuit(t, code, drapeaux), c.connu);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(drapeaux[0], c.a);
        EXPECT_EQ(drapeaux[1], c.b);
        EXPECT_EQ(drapeaux[2], c.c);
    }
}

TEST(Commandes, AnswersCompareAsWholeStrings) {
    TAMPONECHANGE t{};
    std::strcpy(t.texte, "Erreur>");
    EXPECT_TRUE(EstReponse(t, kRepErreurLecture));
    EXPECT_FALSE(EstReponse(t, kRepErreurSelection));
    std::strcpy(t.texte, "Erreur");
    EXPECT_TRUE(EstReponse(t, kRepErreurSelection));
    EXPECT_FALSE(EstReponse(t, kRepErreurLecture));
}

TEST(Commandes, InitialStateHasLettersReservedBytesAndSelectionCommand) {
    ETATALIM etat{};
    InitialiseEtatAlim(etat);
    const auto* octets = reinterpret_cast<const unsigned char*>(&etat);
    for (std::size_t i = 0; i < sizeof etat; ++i) {
        SCOPED_TRACE(i);
        unsigned char attendu = 0;
        if (i == 0) attendu = 'A';
        if (i == 20) attendu = 'B';
        if (i == 40) attendu = 'C';
        if (i == 4 || i == 24 || i == 44) attendu = 'i';
        if (i == 81) attendu = 's';
        EXPECT_EQ(octets[i], attendu);
    }
}

TEST(Commandes, SelectedOutputFollowsTheLetterAndFallsBackOnA) {
    struct Cas {
        char selection;
        std::size_t decalage;
    } cas[] = {{'A', 0}, {'B', 20}, {'C', 40}, {'D', 0}, {0, 0}, {'a', 0}};
    for (const auto& c : cas) {
        SCOPED_TRACE(static_cast<int>(c.selection));
        ETATALIM etat{};
        etat.Selection = c.selection;
        EXPECT_EQ(
            reinterpret_cast<char*>(&SortieSelectionneeDe(etat)) - reinterpret_cast<char*>(&etat),
            static_cast<std::ptrdiff_t>(c.decalage));
    }
}
