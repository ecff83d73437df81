#include "sequence/rapport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

LIGNERAPPORT Ligne(int32_t no, char sortie, int32_t valeur, int64_t prevu, int64_t envoye,
                   ISSUEEVENEMENT issue, bool relu = false, int32_t valeurRelue = 0) {
    LIGNERAPPORT l{};
    l.ligne = no;
    l.sortie = sortie;
    l.valeur = valeur;
    l.prevuMs = prevu;
    l.envoyeMs = envoye;
    l.heure.wHour = 14;
    l.heure.wMinute = 5;
    l.heure.wSecond = 9;
    l.heure.wMilliseconds = 42;
    l.issue = issue;
    l.relu = relu;
    l.valeurRelue = valeurRelue;
    return l;
}

}  // namespace

TEST(Rapport, CsvLinesSayEveryOutcomeInWordsAndVoltsWithAPoint) {
    struct Cas {
        LIGNERAPPORT ligne;
        const char* attendu;
    } cas[] = {
        {Ligne(1, 'A', 125, 0, 3, ISSUEEVENEMENT::Accepte, true, 125),
         "1;A;12.5;0;3;14:05:09.042;3;accepte;12.5"},
        {Ligne(2, 'C', -75, 1000, 1002, ISSUEEVENEMENT::Accepte, true, -75),
         "2;C;-7.5;1000;1002;14:05:09.042;2;accepte;-7.5"},
        {Ligne(3, 'B', 3, 1500, 1501, ISSUEEVENEMENT::Refuse, true, 20),
         "3;B;0.3;1500;1501;14:05:09.042;1;refuse;2.0"},
        {Ligne(4, 'C', 20, 2000, 2004, ISSUEEVENEMENT::CourtCircuit),
         "4;C;2.0;2000;2004;14:05:09.042;4;court-circuit;"},
        {Ligne(5, 'C', -151, 2500, 2500, ISSUEEVENEMENT::HorsLimites),
         "5;C;-15.1;2500;2500;14:05:09.042;0;hors-limites;"},
        {Ligne(6, 'D', 0, 3000, 3001, ISSUEEVENEMENT::Saute),
         "6;D;0.0;3000;3001;14:05:09.042;1;saute;"},
        {Ligne(7, '\n', 10, 3500, 4700, ISSUEEVENEMENT::LiaisonPerdue),
         "7;?;1.0;3500;4700;14:05:09.042;1200;liaison-perdue;"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.attendu);
        EXPECT_EQ(LigneCsvRapport(c.ligne), c.attendu);
    }
    RAPPORTCYCLE r;
    r.Ajoute(cas[0].ligne);
    EXPECT_EQ(
        CsvRapport(r),
        std::string("ligne;sortie;valeur;prevu_ms;envoye_ms;heure;retard_ms;resultat;relu\n") +
            cas[0].attendu + "\n");
}

// A loop run keeps its last rows, oldest first, and counts those it dropped.
TEST(Rapport, LongRunsKeepTheirLastRowsAndCountTheDropped) {
    RAPPORTCYCLE r;
    const std::size_t n = RAPPORTCYCLE::kCapacite + 5;
    for (std::size_t i = 0; i < n; ++i)
        r.Ajoute(Ligne(static_cast<int32_t>(i), 'A', 0, 0, 0, ISSUEEVENEMENT::Accepte));
    ASSERT_EQ(r.Nombre(), RAPPORTCYCLE::kCapacite);
    EXPECT_EQ(r.Perdues(), 5u);
    EXPECT_EQ(r.Ligne(0).ligne, 5);
    EXPECT_EQ(r.Ligne(RAPPORTCYCLE::kCapacite - 1).ligne, static_cast<int32_t>(n - 1));
    r.Efface();
    EXPECT_EQ(r.Nombre(), 0u);
    EXPECT_EQ(r.Perdues(), 0u);
}

TEST(Rapport, SummaryGivesTheWorstAndMeanLatenessAndTheRefused) {
    RAPPORTCYCLE r;
    EXPECT_EQ(TexteResume(ResumeRapport(r)),
              "0 événements, retard max 0 ms, moyen 0.0 ms, 0 refusés");
    r.Ajoute(Ligne(1, 'A', 10, 0, 2, ISSUEEVENEMENT::Accepte));
    r.Ajoute(Ligne(2, 'A', 20, 100, 107, ISSUEEVENEMENT::Refuse));
    r.Ajoute(Ligne(3, 'A', 30, 200, 203, ISSUEEVENEMENT::Saute));
    const RESUMERAPPORT s = ResumeRapport(r);
    EXPECT_EQ(s.evenements, 3u);
    EXPECT_EQ(s.retardMaxMs, 7);
    EXPECT_DOUBLE_EQ(s.retardMoyenMs, 4.0);
    EXPECT_EQ(s.refuses, 2u);
    EXPECT_EQ(TexteResume(s), "3 événements, retard max 7 ms, moyen 4.0 ms, 2 refusés");
}

// The runner's views add how long the run was held before each row, and a loop's cycle, after
// every column the window shows, in that order; the summary says the hold only when there was
// one.
TEST(Rapport, ExtraColumnsComeLastAndTheSummarySaysTheHold) {
    LIGNERAPPORT l = Ligne(9, 'B', 41, 1800, 3012, ISSUEEVENEMENT::Accepte, true, 41);
    l.retenuMs = 1200;
    l.cycle = 3;
    const std::string base = "9;B;4.1;1800;3012;14:05:09.042;1212;accepte;4.1";
    const std::string entete = EnteteCsvRapport();
    struct Cas {
        COLONNESRAPPORT colonnes;
        std::string entete, ligne;
    } cas[] = {
        {{false, false}, entete, base},
        {{true, false}, entete + ";retenu_ms", base + ";1200"},
        {{true, true}, entete + ";retenu_ms;cycle", base + ";1200;3"},
        {{false, true}, entete + ";cycle", base + ";3"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.entete);
        EXPECT_EQ(EnteteCsvRapport(c.colonnes), c.entete);
        EXPECT_EQ(LigneCsvRapport(l, c.colonnes), c.ligne);
    }
    RAPPORTCYCLE r;
    r.Ajoute(Ligne(1, 'A', 10, 0, 2, ISSUEEVENEMENT::Accepte));
    r.Ajoute(l);
    EXPECT_EQ(ResumeRapport(r).retenuMs, 1200);
    EXPECT_EQ(TexteResume(ResumeRapport(r)),
              "2 événements, retard max 1212 ms, moyen 607.0 ms, 0 refusés, retenu 1200 ms");
}

// A row's retenu_ms is the clock's hold at the time, and later deadlines keep it.
TEST(Rapport, RowsTakeTheHoldOfTheirMoment) {
    SYSTEMTIME h{};
    CHRONORAPPORT chrono = CommenceChrono(1000, h);
    EVENEMENT e{};
    e.NoLigne = 1;
    e.Sortie = 'A';
    e.Signe = '+';
    ISSUEAPPLICATION issue{};
    issue.ecritMs = 1000;
    EXPECT_EQ(LigneEvenement(chrono, e, false, 100, issue).retenuMs, 0);
    chrono.retenuMs = 1500;
    issue.ecritMs = 2600;
    const LIGNERAPPORT l = LigneEvenement(chrono, e, false, 100, issue);
    EXPECT_EQ(l.prevuMs, 100);  // the plan is the file's
    EXPECT_EQ(l.envoyeMs, 1600);
    EXPECT_EQ(l.retenuMs, 1500);
    EXPECT_EQ(chrono.prochainPrevuMs, 200);
}

namespace {

// Five rows of three outputs and one unknown output byte, two refused or skipped.
RAPPORTCYCLE RapportExemple() {
    RAPPORTCYCLE r;
    r.Ajoute(Ligne(1, 'A', 50, 0, 3, ISSUEEVENEMENT::Accepte, true, 50));
    r.Ajoute(Ligne(2, 'C', -75, 1000, 1004, ISSUEEVENEMENT::Refuse, true, 20));
    r.Ajoute(Ligne(3, 'B', 33, 1500, 1502, ISSUEEVENEMENT::Saute));
    r.Ajoute(Ligne(4, 'D', 10, 2000, 2001, ISSUEEVENEMENT::Saute));
    r.Ajoute(Ligne(5, 'A', 120, 2500, 2510, ISSUEEVENEMENT::Accepte, true, 120));
    return r;
}

struct Serie {
    std::vector<double> x, y;
    std::vector<std::size_t> lignes;
};

void EgaleSerie(const SERIERAPPORT& s, const Serie& attendue) {
    EXPECT_EQ(s.x, attendue.x);
    EXPECT_EQ(s.y, attendue.y);
    EXPECT_EQ(s.lignes, attendue.lignes);
}

}  // namespace

// The chart's adapter: planned steps per output closed at the run's last moment, read-back
// points at the sending, lateness per outcome for every row, each point naming its row.
TEST(Rapport, ChartSeriesFollowTheRowsAndNameThem) {
    const RAPPORTCYCLE r = RapportExemple();
    const COURBESRAPPORT c = CourbesRapport(r);
    EXPECT_DOUBLE_EQ(c.finS, 2.51);
    struct Cas {
        const char* nom;
        const SERIERAPPORT& serie;
        Serie attendue;
    } cas[] = {
        {"prevu A", c.prevu[0], {{0, 2.5, 2.51}, {5, 12, 12}, {0, 4, 4}}},
        {"prevu B, skipped still planned", c.prevu[1], {{1.5, 2.51}, {3.3, 3.3}, {2, 2}}},
        {"prevu C", c.prevu[2], {{1.0, 2.51}, {-7.5, -7.5}, {1, 1}}},
        {"relu A", c.relu[0], {{0.003, 2.51}, {5, 12}, {0, 4}}},
        {"relu B, nothing read back", c.relu[1], {}},
        {"relu C, what the supply kept", c.relu[2], {{1.004}, {2}, {1}}},
        {"retard accepte", c.retard[0], {{0.003, 2.51}, {3, 10}, {0, 4}}},
        {"retard refuse", c.retard[1], {{1.004}, {4}, {1}}},
        {"retard saute, unknown output too", c.retard[4], {{1.502, 2.001}, {2, 1}, {2, 3}}},
        {"retard court-circuit", c.retard[2], {}},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.nom);
        EgaleSerie(k.serie, k.attendue);
    }

    // From a first row on, as the window shows the last rows of a long run.
    const COURBESRAPPORT fin = CourbesRapport(r, 3);
    EgaleSerie(fin.prevu[0], {{2.5, 2.51}, {12, 12}, {4, 4}});
    EgaleSerie(fin.prevu[2], {});
    EgaleSerie(fin.retard[4], {{2.001}, {1}, {3}});

    const COURBESRAPPORT vide = CourbesRapport(RAPPORTCYCLE{});
    EXPECT_TRUE(vide.prevu[0].x.empty());
    EXPECT_EQ(vide.finS, 0);
}

// Times of day going backwards in an absolute file: each series is put in time order, equal
// moments keep their order, and the last step closes on the latest value.
TEST(Rapport, ChartSeriesAreInTimeOrder) {
    RAPPORTCYCLE r;
    r.Ajoute(Ligne(1, 'A', 10, 5000, 5001, ISSUEEVENEMENT::Accepte, true, 10));
    r.Ajoute(Ligne(2, 'A', 20, 1000, 5002, ISSUEEVENEMENT::Accepte, true, 20));
    r.Ajoute(Ligne(3, 'A', 30, 1000, 5003, ISSUEEVENEMENT::Accepte, true, 30));
    const COURBESRAPPORT c = CourbesRapport(r);
    EgaleSerie(c.prevu[0], {{1.0, 1.0, 5.0, 5.003}, {2, 3, 1, 1}, {1, 2, 0, 0}});
    EgaleSerie(c.relu[0], {{5.001, 5.002, 5.003}, {1, 2, 3}, {0, 1, 2}});
}

// The second summary line: the start (the first row's time less its sending moment, across
// midnight too), the duration against the plan, and the count of each outcome that occurred.
TEST(Rapport, RunLineGivesStartDurationAndOutcomes) {
    EXPECT_EQ(TexteDeroulement(ResumeRapport(RAPPORTCYCLE{})), "");
    const RESUMERAPPORT s = ResumeRapport(RapportExemple());
    EXPECT_EQ(s.parIssue[0], 2u);
    EXPECT_EQ(s.parIssue[1], 1u);
    EXPECT_EQ(s.parIssue[4], 2u);
    EXPECT_EQ(TexteDeroulement(s),
              "début 14:05:09.039, durée 2.510 s pour 2.500 s prévues (+0.4 %) ; accepte 2, "
              "refuse 1, saute 2");

    RAPPORTCYCLE minuit;
    LIGNERAPPORT l = Ligne(1, 'B', 30, 0, 1500, ISSUEEVENEMENT::LiaisonPerdue);
    l.heure.wHour = 0;
    l.heure.wMinute = 0;
    l.heure.wSecond = 0;
    l.heure.wMilliseconds = 500;
    minuit.Ajoute(l);
    EXPECT_EQ(TexteDeroulement(ResumeRapport(minuit)),
              "début 23:59:59.000, durée 1.500 s pour 0.000 s prévues ; liaison-perdue 1");
}
