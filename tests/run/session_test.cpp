// What an event asks of the link, without any exchange: the record, the sign sent and the
// signed value judged against ±15.0 V. The window and ondral-run share this rule.
#include "link/session.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "alimsim/server.h"
#include "ciblesession.h"
#include "link/commandes.h"
#include "system/messagebox.h"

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

// The session's exchanges with the simulated supply on a pseudo-terminal of its own.
class SessionAlim : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(supply.start());
        setenv("ONDRAL_COM1", supply.devicePath().c_str(), 1);
        // The line library's box on a failed open goes nowhere.
        SetMessageBoxHandler(
            [](HWND, const char*, const char*, UINT t) { return MessageBoxDefaultResult(t); });
    }
    void TearDown() override {
        FermeSession(s);
        SetMessageBoxHandler(nullptr);
        supply.stop();
    }
    void Alim(void (*f)(alimsim::Engine&)) {
        supply.with([f](alimsim::Engine& e) {
            f(e);
            return 0;
        });
    }
    static EVENEMENT Evenement(char sortie, char signe, int32_t valeur) {
        EVENEMENT e{};
        e.NoLigne = 1;
        e.Sortie = sortie;
        e.Signe = signe;
        e.Valeur = valeur;
        return e;
    }
    // Commands received since the last call.
    std::vector<std::string> Recues() {
        std::vector<std::string> c = supply.commands();
        supply.clearLog();
        return c;
    }

    alimsim::PtyServer supply;
    SESSION s;
};

// A read-back that meets "Icc>" at the connect stores no sign: the setpoints formed afterwards
// must still carry one ("A\x000a" made the supply answer "Erreur>", taken as a lost link).
TEST_F(SessionAlim, AShortAtConnectLeavesEveryOutputWithASignAndLaterSetpointsWellFormed) {
    const struct {
        const char* nom;
        uint8_t court;
    } cas[] = {{"A", 1}, {"A and C", 5}, {"all three", 7}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const uint8_t court = c.court;
        supply.with([court](alimsim::Engine& e) { return e.state().shortMask = court; });
        ASSERT_EQ(OuvreSession(s, "Com1:"), kFait);
        for (SORTIEALIM* sortie : Sorties(s.etat)) EXPECT_EQ(sortie->Signe, '+');
        Alim([](alimsim::Engine& e) { e.state().shortMask = 0; });
        Recues();
        EXPECT_EQ(AppliqueEvenementSession(s, Evenement('A', '+', 10)), kFait);
        EXPECT_EQ(s.derniere.issue, ISSUEEVENEMENT::Accepte);
        SORTIEALIM& c2 = s.etat.SortieC;
        EXPECT_EQ(EnvoieConsigneSession(s, c2, c2.Signe, 25), kFait);
        EXPECT_EQ(Recues(), (std::vector<std::string>{"A+0a", "A?", "C+19", "C?"}));
        EXPECT_FALSE(s.perdue);
        FermeSession(s);
    }
}

// A byte that is no sign never reaches the line: it is refused as a value out of range is,
// the link kept.
TEST_F(SessionAlim, ASignByteThatIsNoSignIsRefusedUnsentNotALostLink) {
    ASSERT_EQ(OuvreSession(s, "Com1:"), kFait);
    Recues();
    for (char signe : {'\0', '#', 'C'}) {
        SCOPED_TRACE(int(signe));
        EXPECT_EQ(EnvoieConsigneSession(s, s.etat.SortieC, signe, 10), kArrete);
        EXPECT_EQ(s.derniere.issue, ISSUEEVENEMENT::HorsLimites);
        EXPECT_FALSE(s.perdue);
        EXPECT_EQ(Recues(), std::vector<std::string>{"C?"});  // read back, nothing sent
    }
}

// Junk in answer to the selection query must not become the selection (it became "X?").
TEST_F(SessionAlim, AJunkSelectionAnswerIsNotTakenAndNoCommandIsFormedFromIt) {
    for (const char* junk : {"XXXXXXXXXXXXXXXX>", "?>", "Z"}) {
        SCOPED_TRACE(junk);
        const std::string j = junk;
        supply.with([j](alimsim::Engine& e) {
            e.setAnswer("s?", j);
            return 0;
        });
        ASSERT_EQ(OuvreSession(s, "Com1:"), kFait);
        EXPECT_EQ(s.etat.Selection, 'A');
        EXPECT_EQ(s.etat.SortieSelect.Nom[0], 'A');
        EXPECT_EQ(SelectionneSession(s, 'B'), kArrete);  // the supply still shows junk
        for (const std::string& c : Recues()) EXPECT_TRUE(c.empty() || c[0] != junk[0]) << c;
        FermeSession(s);
    }
}

// On a slow link the echo comes after its read's time-out and is read in front of the answer
// ("6Dep>", "AErreur"): the supply's verdict must still be recognised.
TEST_F(SessionAlim, LateEchoesLeaveEveryVerdictRecognised) {
    for (int retard : {60, 130}) {
        SCOPED_TRACE(retard);
        supply.with([retard](alimsim::Engine& e) {
            e.state() = alimsim::State{};
            e.state().out[1].value = 33;
            e.faults() = alimsim::Faults{};
            e.faults().echoDelayMs = retard;
            return 0;
        });
        ASSERT_EQ(OuvreSession(s, "Com1:"), kFait);
        EXPECT_EQ(s.etat.SortieB.Valeur, 33u);
        EXPECT_EQ(s.etat.Selection, 'A');

        EXPECT_EQ(EnvoieConsigneSession(s, s.etat.SortieB, '+', 70), kArrete);  // 7.0 V on B
        EXPECT_EQ(s.derniere.issue, ISSUEEVENEMENT::Refuse);
        EXPECT_EQ(s.etat.SortieB.Valeur, 33u);

        EXPECT_EQ(EnvoieConsigneSession(s, s.etat.SortieB, '+', 46), kFait);
        EXPECT_EQ(s.derniere.issue, ISSUEEVENEMENT::Accepte);
        EXPECT_TRUE(s.derniere.relu);
        EXPECT_EQ(s.derniere.valeurRelue, 46);

        Alim([](alimsim::Engine& e) { e.state().shortMask = 4; });
        EXPECT_EQ(EnvoieConsigneSession(s, s.etat.SortieC, '-', 20), kArrete);
        EXPECT_EQ(s.derniere.issue, ISSUEEVENEMENT::CourtCircuit);

        Alim([](alimsim::Engine& e) { e.faults().refuseStore = true; });
        EXPECT_EQ(MemoriseSession(s, 'B'), kArrete);
        Alim([](alimsim::Engine& e) { e.faults().refuseStore = false; });
        EXPECT_EQ(MemoriseSession(s, 'B'), kFait);
        EXPECT_EQ(SelectionneSession(s, 'B'), kFait);
        EXPECT_FALSE(s.perdue);
        FermeSession(s);
    }
}

// The supply took the setpoint and then went: what it holds is unknown, so the setpoint's row
// says the link was lost, not that it was accepted.
TEST_F(SessionAlim, ALinkLostDuringTheReadBackIsTheSetpointsOutcome) {
    ASSERT_EQ(OuvreSession(s, "Com1:"), kFait);
    supply.hangUpAfter(5 + 3);  // "B+21" and its CR, then "B?" and its CR
    EXPECT_EQ(EnvoieConsigneSession(s, s.etat.SortieB, '+', 33), kLiaisonPerdue);
    EXPECT_EQ(s.derniere.issue, ISSUEEVENEMENT::LiaisonPerdue);
    EXPECT_FALSE(s.derniere.relu);
    EXPECT_TRUE(s.perdue);
}

// What a front end plugs into the link: each reaction comes between the exchanges it follows
// and precedes ('J' one logged line, 'R' a refusal told, 'E' an event's refusal, 'C' a setpoint
// done with, 'S' the selection read back). A front end that lets refusals pass reads nothing back.
struct Reactions {
    std::string trace;
    bool dit = true;
    static Reactions& De(void* c) { return *static_cast<Reactions*>(c); }
};

TEST_F(SessionAlim, AFrontEndsReactionsComeBetweenTheExchangesTheyFollow) {
    static constexpr REACTIONSLIEN kReactions{
        [](void* c, const char*) { Reactions::De(c).trace += 'J'; },
        [](void* c, SORTIEALIM&, bool evenement) {
            Reactions::De(c).trace += evenement ? 'E' : 'R';
            return Reactions::De(c).dit;
        },
        [](void* c, SORTIEALIM&) { Reactions::De(c).trace += 'C'; },
        [](void* c) { Reactions::De(c).trace += 'S'; },
    };
    Reactions r;
    s.reactions = &kReactions;
    s.contexte = &r;
    ASSERT_EQ(OuvreSession(s, "Com1:"), kFait);
    EXPECT_EQ(s.reactions, &kReactions);  // kept across the connect
    // Identify, A, B, C, the selection, then the lock read and toggled (the keypad was free).
    EXPECT_EQ(r.trace, std::string(2 * 7, 'J'));
    struct Cas {
        const char* nom;
        int (*operation)(SESSION&);
        bool dit;
        bool court;
        int code;
        const char* trace;
    };
    const Cas cas[] = {
        {"accepted, read back, then done",
         [](SESSION& x) { return EnvoieConsigneSession(x, x.etat.SortieB, '+', 33); }, true, false,
         kFait, "JJJJC"},
        {"refused by the supply: told before its read-back",
         [](SESSION& x) { return EnvoieConsigneSession(x, x.etat.SortieB, '+', 10); }, true, false,
         kArrete, "JJRJJC"},
        {"refused here, unsent",
         [](SESSION& x) { return EnvoieConsigneSession(x, x.etat.SortieC, '+', 151); }, true, false,
         kArrete, "RJJC"},
        {"refusals let pass: nothing read back",
         [](SESSION& x) { return EnvoieConsigneSession(x, x.etat.SortieB, '+', 10); }, false, false,
         kArrete, "JJR"},
        {"short circuit: no read-back",
         [](SESSION& x) { return EnvoieConsigneSession(x, x.etat.SortieB, '+', 33); }, true, true,
         kArrete, "JJC"},
        {"an event out of range",
         [](SESSION& x) { return AppliqueEvenementSession(x, Evenement('C', '+', 151)); }, true,
         false, kArrete, "EJJ"},
        {"an event out of range let pass is skipped",
         [](SESSION& x) { return AppliqueEvenementSession(x, Evenement('C', '+', 151)); }, false,
         false, kFait, "E"},
        {"selection: between its read-back and the output's",
         [](SESSION& x) { return SelectionneSession(x, 'B'); }, true, false, kFait, "JJJJSJJ"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const uint8_t court = c.court ? 2 : 0;
        supply.with([court](alimsim::Engine& e) { return e.state().shortMask = court; });
        r.trace.clear();
        r.dit = c.dit;
        EXPECT_EQ(c.operation(s), c.code);
        EXPECT_EQ(r.trace, c.trace);
    }
    // A silent line: the identify command is logged, its empty answer is not, and a lost link
    // is the caller's to report, never a reaction.
    Alim([](alimsim::Engine& e) { e.faults().silent = true; });
    r.trace.clear();
    EXPECT_EQ(IdentifieSession(s), kLiaisonPerdue);
    EXPECT_EQ(EnvoieConsigneSession(s, s.etat.SortieB, '+', 33), kLiaisonPerdue);
    EXPECT_EQ(r.trace, "JJJ");
}

// The remote mapping both programs share, on the windowless session: what a command's outcome
// is, and what reached the supply for it.
TEST_F(SessionAlim, TheRemoteMappingJudgesEachOutcomeOnce) {
    ASSERT_EQ(OuvreSession(s, "Com1:"), kFait);
    CIBLESESSION cible(s, nullptr);
    CLIENTSCPI client;
    InitialiseClient(client);
    struct Cas {
        const char* nom;
        const char* ligne;
        bool junk;  // every answer of the supply junk ending in '>'
        const char* erreur;
        std::vector<std::string> recues;
    };
    const Cas cas[] = {
        {"beyond 15.0 V: refused unsent, read back",
         "APPL A,20",
         false,
         "-222,\"Data out of range\"",
         {"A?"}},
        {"A takes no minus: refused here", "APPL A,-1", false, "-222,\"Data out of range\"", {}},
        {"refused by the supply, read back",
         "APPL B,1.0",
         false,
         "-222,\"Data out of range\"",
         {"B+0a", "B?"}},
        {"a reading that is no value",
         "MEAS? B",
         true,
         "-200,\"Execution error; lecture refusee\"",
         {"B?"}},
        {"a selection the supply did not take",
         "INST B",
         true,
         "-200,\"Execution error; l'alimentation montre A\"",
         {"sB", "s?", "A?"}},
        {"accepted", "APPL B,3.3", false, "0,\"No error\"", {"B+21", "B?"}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const bool junk = c.junk;
        supply.with([junk](alimsim::Engine& e) { return e.faults().garbage = junk; });
        Recues();
        EXPECT_EQ(ExecuteLigne(client, c.ligne, cible), "");
        EXPECT_EQ(Recues(), c.recues);
        EXPECT_EQ(ExecuteLigne(client, "SYST:ERR?", cible), std::string(c.erreur) + "\n");
        EXPECT_FALSE(s.perdue);
    }
}

}  // namespace
