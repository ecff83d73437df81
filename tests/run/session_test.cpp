// What an event asks of the link, without any exchange: the record, the sign sent and the
// signed value judged against ±15.0 V. The window and ondral-run share this rule.
#include "link/session.h"

#include <gtest/gtest.h>

#include <climits>

#include "link/commandes.h"

namespace {

TEST(Session, EventToSetpointTable) {
    struct Cas {
        const char* nom;
        char sortie;
        char signe;
        int32_t valeur;
        bool connue;
        char lettre;  // record addressed
        char signeEnvoye;
        int64_t v;
        bool dansLimites;
    };
    // Output A's record holds '+'; B's and C's '-' so that taking the event's sign shows.
    const Cas cas[] = {
        {"A keeps its record's sign", 'A', '+', 150, true, 'A', '+', 150, true},
        {"A minus is a negative value", 'A', '-', 10, true, 'A', '+', -10, true},
        {"B takes the event's sign", 'B', '+', 50, true, 'B', '+', 50, true},
        {"C minus 15.0 V", 'C', '-', 150, true, 'C', '-', 150, true},
        {"C 15.1 V", 'C', '+', 151, true, 'C', '+', 151, false},
        {"A minus 15.1 V", 'A', '-', 151, true, 'A', '+', -151, false},
        {"sign byte neither + nor -", 'C', '1', 10, true, 'C', '1', 10, false},
        {"negative magnitude from a file", 'B', '+', -5, true, 'B', '+', -5, true},
        {"INT32_MIN negated without overflow", 'A', '-', INT32_MIN, true, 'A', '+',
         -int64_t{INT32_MIN}, false},
        {"unknown output", 'D', '+', 10, false, 0, 0, 0, false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        ETATALIM etat{};
        InitialiseEtatAlim(etat);
        etat.SortieA.Signe = '+';
        etat.SortieB.Signe = etat.SortieC.Signe = '-';
        EVENEMENT e{};
        e.NoLigne = 1;
        e.Sortie = c.sortie;
        e.Signe = c.signe;
        e.Valeur = c.valeur;
        CONSIGNEEVENEMENT r{};
        ASSERT_EQ(ConsigneDEvenement(etat, e, r), c.connue);
        if (!c.connue) continue;
        EXPECT_EQ(r.sortie, SortieDeLettre(etat, c.lettre));
        EXPECT_EQ(r.signe, c.signeEnvoye);
        EXPECT_EQ(r.valeur, c.v);
        EXPECT_EQ(r.dansLimites, c.dansLimites);
        // The records' own signs change only once the supply accepts.
        EXPECT_EQ(etat.SortieB.Signe, '-');
        EXPECT_EQ(etat.SortieC.Signe, '-');
    }
}

TEST(Session, BabbleIsAnAnswerPhaseAtTheTotalBoundWithoutPrompt) {
    struct Cas {
        const char* reponse;
        int64_t dureeMs;
        bool bavardage;
    };
    const Cas cas[] = {
        {"#x!q", TRESSEL_ANSWER_TOTAL_MS, true},
        {"", TRESSEL_ANSWER_TOTAL_MS + 5, true},
        {"Ok>", TRESSEL_ANSWER_TOTAL_MS, false},       // slow but answered
        {"#x!q", TRESSEL_ANSWER_TOTAL_MS - 1, false},  // ended before the bound: junk, not babble
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.reponse);
        TAMPONECHANGE t{};
        std::snprintf(t.texte, sizeof t.texte, "%s", c.reponse);
        EXPECT_EQ(EstBavardage(t, c.dureeMs), c.bavardage);
    }
}

}  // namespace
