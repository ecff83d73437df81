/*
 * Exercises the text protocol of the supply and the state held about it, without a serial port.
 * Commands are formed into a TAMPONECHANGE, and answers are placed in the same kind of buffer
 * before the decoding functions see them; its texte is used as a NUL-terminated string both ways.
 * The held state, ETATALIM, is checked for its initial bytes, the repair of its signs and
 * selection, and the output its letter picks. Cases sit in tables, and SCOPED_TRACE names the row
 * that fails.
 */
#include "link/commandes.h"

#include <gtest/gtest.h>

#include <cstring>

// 150 is 9 * 16 + 6, hence 96. The pairs 9 and 10, then 15 and 16, stand on either side of the
// first letter digit and of the carry into the high digit.
TEST(Commandes, SetpointIsLetterSignTwoLowerHexDigitsCr) {
    struct Cas {
        uint32_t valeur;
        const char* attendu;
    } cas[] = {{0, "A+00\r"},  {9, "A+09\r"},  {10, "A+0a\r"},
               {15, "A+0f\r"}, {16, "A+10\r"}, {150, "A+96\r"}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.valeur);
        TAMPONECHANGE t;
        EXPECT_TRUE(FormeConsigne(t, 'A', '+', c.valeur));
        EXPECT_STREQ(t.texte, c.attendu);
    }
}

// A byte held from a short-circuited read-back or a damaged file is never sent: "A\x000a" once
// made the supply answer "Erreur>", taken as a lost link.
TEST(Commandes, SetpointWithAByteThatIsNoSignOrNoOutputIsNotFormed) {
    // Each row spoils one byte: the sign in the first four, the letter in the last three. The
    // letter is case-sensitive, so a is refused.
    const struct {
        char lettre, signe;
    } cas[] = {{'A', 0}, {'C', '#'}, {'B', ' '}, {'A', 'A'}, {'D', '+'}, {0, '+'}, {'a', '+'}};
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << int(c.lettre) << "," << int(c.signe));
        TAMPONECHANGE t;
        // Old text is put in first because a refusal must leave an empty string, not the previous
        // command.
        std::strcpy(t.texte, "old");
        EXPECT_FALSE(FormeConsigne(t, c.lettre, c.signe, 10));
        EXPECT_STREQ(t.texte, "");
    }
    TAMPONECHANGE t;
    EXPECT_TRUE(FormeConsigne(t, 'C', '-', 10));
    EXPECT_STREQ(t.texte, "C-0a\r");
}

// Echoes that came after their read's time-out are read in front of the answer.
TEST(Commandes, ALateEchoInFrontOfTheAnswerIsRemovedAndARealAnswerKept) {
    // An echo can arrive without its start, so what is taken off is a tail of the command without
    // its CR: for B+5a, either 5a or +5a. A whole answer that merely looks like such a tail stays,
    // as B> after sB does, while BB> loses one B.
    const struct {
        const char* commande;
        // Bytes of the command that were sent, which can be fewer than the string holds: with n at
        // 1 only the C of C? counts as echo, so the ? stays.
        int n;
        const char* recu;
        const char* juge;
    } cas[] = {
        {"B+50\r", 5, "50Dep>", "Dep>"},
        {"B+5a\r", 5, "5aDep>", "Dep>"},
        {"B+5a\r", 5, "+5aIcc>", "Icc>"},
        {"A?\r", 3, "?+46>", "+46>"},
        {"A?\r", 3, "A?+46>", "+46>"},
        {"mA\r", 3, "AErreur", "Erreur"},
        {"mA\r", 3, "AOk>", "Ok>"},
        {"r?\r", 3, "?KALVOR 3>", "KALVOR 3>"},
        {"B+50\r", 5, "50", ""},  // the echo came, the answer never did
        // On time: the answer is the supply's own, even where it starts as the command ends.
        {"sB\r", 3, "B>", "B>"},
        {"sB\r", 3, "BB>", "B>"},
        {"B+50\r", 5, "Dep>", "Dep>"},
        {"A?\r", 3, "+46>", "+46>"},
        {"v\r", 2, "FF>", "FF>"},
        {"I?\r", 3, "", ""},
        // Only the bytes sent count: the NUL and what follows it were never on the line.
        {"C?\r", 2, "C?Ok>", "Ok>"},
        {"C?\r", 1, "C?Ok>", "?Ok>"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.commande) + " / " + c.recu);
        TAMPONECHANGE t{};
        // The buffer starts zeroed and the copy stops one byte short of its end, so the text keeps
        // its NUL.
        std::strncpy(t.texte, c.recu, sizeof t.texte - 1);
        RetireEchoTardif(t, c.commande, c.n);
        EXPECT_STREQ(t.texte, c.juge);
    }
}

TEST(Commandes, HeldStateIsMadeValidAndJunkSelectionIsNotTaken) {
    ETATALIM e{};
    // Initialisation leaves the signs, Selection and the copy's letter at 0, so the checks after
    // ValideEtatTenu show each of them being filled in.
    InitialiseEtatAlim(e);
    e.SortieC.Signe = '-';
    e.SortieB.Signe = '#';
    ValideEtatTenu(e);
    EXPECT_EQ(e.SortieA.Signe, '+');
    EXPECT_EQ(e.SortieB.Signe, '+');
    EXPECT_EQ(e.SortieC.Signe, '-');  // the last valid sign stays
    EXPECT_EQ(e.Selection, 'A');
    EXPECT_EQ(e.SortieSelect.Nom[0], 'A');

    // LitReponseSelection returns true for a failure, unlike LitReponseSortie. An answer such as
    // ?> or c> is no failure and yet leaves the letter alone, so false does not prove that a new
    // letter was stored.
    const struct {
        const char* reponse;
        bool echec;
        char lettre;
    } cas[] = {{"C>", false, 'C'}, {"XXXXXXXXXX>", false, 'B'},
               {"?>", false, 'B'}, {"Erreur", true, 'B'},
               {"", true, 'B'},    {"c>", false, 'B'}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.reponse);
        TAMPONECHANGE t{};
        std::strncpy(t.texte, c.reponse, sizeof t.texte - 1);
        char lettre = 'B';
        EXPECT_EQ(LitReponseSelection(t, lettre), c.echec);
        EXPECT_EQ(lettre, c.lettre);
    }

    // A reading of A with a minus keeps A's plus; junk stores nothing.
    TAMPONECHANGE t{};
    std::strcpy(t.texte, "-0a>");
    // True means that the value was taken: 0x0a gives 10 although the sign was not stored.
    EXPECT_TRUE(NoteLectureSortie(e, e.SortieA, t));
    EXPECT_EQ(e.SortieA.Signe, '+');
    EXPECT_EQ(e.SortieA.Valeur, 10u);
    EXPECT_TRUE(NoteLectureSortie(e, e.SortieSelect, t));  // the copy of A refreshes A too
    std::strcpy(t.texte, "#?x%>");
    EXPECT_FALSE(NoteLectureSortie(e, e.SortieC, t));
    EXPECT_EQ(e.SortieC.Signe, '-');
}

TEST(Commandes, ReadQueryTakesTheSecondLetterWhenThereIsOne) {
    // With Nom[1] at 0 the name has one letter; any other byte there goes out between the first
    // letter and the ?.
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
        // No readable row gives ? or 77, so a partial write would show: -x1> starts with a good
        // sign that must not be stored.
        char signe = '?';
        uint32_t valeur = 77;
        EXPECT_EQ(LitReponseSortie(t, signe, valeur), c.lu);
        EXPECT_EQ(signe, c.signe);
        EXPECT_EQ(valeur, c.valeur);
    }
}

// The codes are not a bit mask: C is 3 and AB is 4, so the outputs concerned are told by the
// flags. An unknown answer still sets code, to a negative number or, for ABC>x, to the byte x, but
// leaves the flags at 9.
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

// The two errors differ by their final > alone, so a comparison by prefix would confuse them.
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
    // The raw bytes are compared because the saved configuration is an image of this same struct:
    // a field moved or padding left unset would change it.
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
        // Comparing addresses shows that the reference points into etat itself, so a write through
        // it reaches the held output and not a copy.
        EXPECT_EQ(
            reinterpret_cast<char*>(&SortieSelectionneeDe(etat)) - reinterpret_cast<char*>(&etat),
            static_cast<std::ptrdiff_t>(c.decalage));
    }
}
