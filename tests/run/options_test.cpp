// The runner's command line, final state and durations, read in process.
#include "options.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "../evenement_test.h"

namespace {

constexpr int64_t kHeureMs = 3600000;

// Prepends a program name so that args holds just what a user would type. The insert comes before
// any pointer is taken, since it can move the strings; args is a by-value copy, so the pointers
// stay valid for the whole call.
bool Lit(std::vector<std::string> args, OPTIONSRUN& o, std::string& erreur) {
    args.insert(args.begin(), "ondral-run");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return LitOptions(static_cast<int>(argv.size()), argv.data(), o, erreur);
}

// Numbers the events from 1, as the warnings checked below do ("événement 1"), and sets the mode
// on the sequence and on each event alike. The list must fit in s.liste, as nothing here checks
// its size.
SEQUENCERUN Sequence(const std::vector<EVENEMENT>& evenements, uint8_t mode) {
    SEQUENCERUN s;
    s.mode = mode;
    s.nombre = static_cast<int>(evenements.size());
    for (std::size_t i = 0; i < evenements.size(); ++i) {
        s.liste[i] = evenements[i];
        s.liste[i].NoLigne = static_cast<int32_t>(i + 1);
        s.liste[i].Mode = mode;
    }
    return s;
}

}  // namespace

TEST(OptionsRun, PortNamesInAnyCaseOthersComNRefusedPathsKept) {
    struct Cas {
        const char* donne;
        const char* port;  // nullptr: refused
    };
    // Only "Com", one or more digits and a colon count as a port name, and then only 1 to 4 pass.
    // "Com1" without its colon and "ComA:" are kept as paths.
    const Cas cas[] = {
        {"Com1:", "Com1:"},  {"com1:", "Com1:"},           {"COM4:", "Com4:"},
        {"cOm3:", "Com3:"},  {"Com5:", nullptr},           {"com0:", nullptr},
        {"Com12:", nullptr}, {"/dev/null", "/dev/null"},   {"Com1", "Com1"},
        {"ComA:", "ComA:"},  {"/dev/Com1:", "/dev/Com1:"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.donne);
        OPTIONSRUN o;
        std::string erreur;
        const bool lu = Lit({"--port", c.donne, "s.csv"}, o, erreur);
        if (c.port == nullptr) {
            EXPECT_FALSE(lu);
            EXPECT_EQ(erreur, std::string("--port : « ") + c.donne +
                                  " » n'est pas un nom de port (Com1: à Com4:)");
        } else {
            ASSERT_TRUE(lu) << erreur;
            EXPECT_EQ(o.port, c.port);
            // The spelling typed is kept beside the normalized one: "COM4:" gives port "Com4:" and
            // portDonne "COM4:".
            EXPECT_EQ(o.portDonne, c.donne);
        }
    }
}

TEST(OptionsRun, FinalStateTakesADecimalCommaBetweenThePairs) {
    struct Cas {
        const char* texte;
        int32_t a, b, c;  // tenths; -1 not given; all -2: refused
    };
    // A comma is a decimal sign or a separator depending on what follows: "B=2,5,A=3" is B at 25
    // tenths, then A at 30. Valeur holds the magnitude, so "-7,5" gives 75.
    const Cas cas[] = {
        {"B=2,5", -1, 25, -1},    {"B=2,5,A=3", 30, 25, -1}, {"A=1,5,B=2.5,C=-7,5", 15, 25, 75},
        {"c=1,B=3", -1, 30, 10},  {"B=2,5,5", -2, -2, -2},   {"B=2,", -2, -2, -2},
        {"B=2,,A=1", -2, -2, -2},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.texte);
        ETATFINAL etat;
        std::string erreur;
        const bool lu = LitEtatFinal(c.texte, etat, erreur);
        if (c.a == -2) {
            EXPECT_FALSE(lu);
            // rfind from position 0 is a prefix test: the message must start with the option's
            // name.
            EXPECT_EQ(erreur.rfind("--etat-final : ", 0), 0u) << erreur;
            continue;
        }
        ASSERT_TRUE(lu) << erreur;
        const int32_t attendu[3] = {c.a, c.b, c.c};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(etat.donne[i], attendu[i] >= 0) << i;
            if (attendu[i] >= 0) {
                EXPECT_EQ(etat.evenement[i].Valeur, attendu[i]) << i;
            }
        }
    }
}

TEST(OptionsRun, LoopTotalNeverOverflows) {
    // Two events of 1.5 s: a cycle of 3 s.
    const SEQUENCERUN seq =
        Sequence({Ev(0, 0, 1, 5, 'A', '+', 10), Ev(0, 0, 1, 5, 'B', '+', 30)}, kModeRelatif);
    // The largest counts are saturated, never wrapped to a negative ("sans fin").
    EXPECT_EQ(DureeRunMs(seq, LONG_MAX), INT64_MAX);
    // The run ends when its last event starts, so that event's 1500 ms are taken off the cycles'
    // total.
    EXPECT_EQ(DureeRunMs(seq, 1000000000L), 3000LL * 1000000000LL - 1500);
    // A count of 0 loops without end, which is reported as -1.
    EXPECT_EQ(DureeRunMs(seq, 0), -1);
}

TEST(OptionsRun, AbsoluteWaitsCountPastAndEarlierTimesAsTheNextDay) {
    const int64_t midi = 12 * kHeureMs;
    const SEQUENCERUN seq =
        Sequence({Ev(11, 0, 0, 0, 'A', '+', 10), Ev(13, 0, 0, 0, 'B', '+', 30),
                  Ev(13, 0, 0, 0, 'B', '+', 40), Ev(12, 30, 0, 0, 'C', '+', 10)},
                 kModeAbsolu);
    int64_t attentes[4] = {};
    AttentesAbsolues(seq, midi + 50, attentes);
    // Counted from the clock, 12:00:00.050: 11:00 has passed, so the wait runs to tomorrow's, 23 h
    // less 50 ms.
    EXPECT_EQ(attentes[0], 23 * kHeureMs - 50);
    // Later waits run from the previous event's time, not from the clock: 11:00 to 13:00 is 2 h.
    EXPECT_EQ(attentes[1], 2 * kHeureMs);
    EXPECT_EQ(attentes[2], 0);
    EXPECT_EQ(attentes[3], 23 * kHeureMs + 30 * 60000);
    // The first wait depends on the time of starting, so the duration leaves it out: 2 h + 0 + 23
    // h 30 = 25 h 30.
    EXPECT_EQ(DureeRunMs(seq, 1), attentes[1] + attentes[2] + attentes[3]);

    // Event 2 follows event 1 normally and gets no line. The wait of 22:59:59.950 is shown cut to
    // the tenth, as 22:59:59.9.
    const std::string avis = AvisAbsolu(seq, midi + 50);
    EXPECT_EQ(avis,
              "événement 1 : 11:00:00.0 est passée ; le déroulement l'attend demain, dans "
              "22:59:59.9\n"
              "événement 3 : 13:00:00.0, la même heure que l'événement 2 ; envoyé aussitôt après "
              "lui si l'horloge montre encore ce dixième, sinon le lendemain\n"
              "événement 4 : 12:30:00.0 n'est pas après l'événement 3 (13:00:00.0) ; le "
              "déroulement l'attend le lendemain, 23:30:00.0 après l'événement 3\n");

    // Started within the first event's tenth: it goes at once, and increasing times say
    // nothing.
    const SEQUENCERUN croissant =
        Sequence({Ev(12, 0, 0, 0, 'A', '+', 10), Ev(12, 0, 1, 0, 'B', '+', 30)}, kModeAbsolu);
    AttentesAbsolues(croissant, midi + 99, attentes);
    EXPECT_EQ(attentes[0], 0);
    // Still a full second although the run starts 99 ms late, as it is the gap between the two
    // planned times.
    EXPECT_EQ(attentes[1], 1000);
    EXPECT_EQ(AvisAbsolu(croissant, midi + 99), "");
    AttentesAbsolues(croissant, midi - 1, attentes);
    EXPECT_EQ(attentes[0], 1);
}

TEST(OptionsRun, CsvTakesVirguleOrPointPointByDefault) {
    OPTIONSRUN o;
    std::string erreur;
    ASSERT_TRUE(Lit({"--rapport", "r.csv", "s.csv"}, o, erreur)) << erreur;
    EXPECT_EQ(o.csv, FORMATCSV::Point);
    ASSERT_TRUE(Lit({"--rapport", "r.csv", "--csv", "virgule", "s.csv"}, o, erreur)) << erreur;
    EXPECT_EQ(o.csv, FORMATCSV::Tableur);
    // When the option is repeated, the last value wins.
    ASSERT_TRUE(Lit({"--csv", "virgule", "--csv", "point", "s.csv"}, o, erreur)) << erreur;
    EXPECT_EQ(o.csv, FORMATCSV::Point);
    // Values are case-sensitive, and --scpi refuses --csv even with the default value.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } refus[] = {
        {{"--csv", "Virgule", "s.csv"}, "--csv : « Virgule » inconnu"},
        {{"--csv", ";", "s.csv"}, "--csv : « ; » inconnu"},
        {{"s.csv", "--csv"}, "l'option --csv attend une valeur"},
        {{"--scpi", "--csv", "point"}, "--csv ne va pas avec --scpi"},
    };
    for (const auto& c : refus) {
        SCOPED_TRACE(c.message);
        EXPECT_FALSE(Lit(c.args, o, erreur));
        EXPECT_EQ(erreur.rfind(c.message, 0), 0u) << erreur;
    }
}
