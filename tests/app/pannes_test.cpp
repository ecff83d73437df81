// Faults of the line and of the supply, end to end: the program against a simulated supply that
// hangs up, comes back, does not echo, babbles, answers too long or shorts an output.
#include <fcntl.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fenetres.h"
#include "form1.h"
#include "gui/vcltimer.h"
#include "link/form5.h"
#include "programme.h"
#include "sequence/form7.h"
#include "sequence/liste.h"

using Cmds = std::vector<std::string>;

namespace {

const char* const kPerdue = "L'alimentation n'est pas connectée ! Vérifier les connections";

int Descripteurs() {
    return static_cast<int>(QDir(QStringLiteral("/proc/self/fd"))
                                .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                                .size());
}

// What a lost link must leave as it was.
struct Instantane {
    ETATALIM etat;
    std::vector<std::string> lectures;
    std::vector<EVENEMENT> liste;
    std::vector<std::string> cellules;
};

Instantane Photo() {
    Instantane p;
    p.etat = Form1->EtatAlim;
    for (const MODULE3AFFICHEURS* m :
         {Form1->moduleA, Form1->moduleB, Form1->moduleC, Form1->moduleSelect})
        p.lectures.push_back(Lecture(*m));
    p.liste.assign(Form1->Evenements, Form1->Evenements + kNombreEvenements);
    for (int rangee = 1; rangee <= 4; ++rangee)
        for (int colonne = 1; colonne <= 3; ++colonne)
            p.cellules.push_back(Cellule(rangee, colonne));
    return p;
}

}  // namespace

class Pannes : public Programme {
  protected:
    void TearDown() override {
        IndexEvenement = 0;
        RepriseBoucle = 0;
        Programme::TearDown();
    }

    // A fresh supply on a fresh line and a fresh program connected to it: the previous case's
    // line may have hung up.
    void Recommence() {
        ASSERT_NO_FATAL_FAILURE(NouvelleAlimentation());
        setenv("ONDRAL_COM1", supply.devicePath().c_str(), 1);
        boxes.clear();
        Connecte();
    }

    // One lost-link box, the unconnected look, nothing running, everything the user had kept,
    // the port given back and a quiet program.
    void VerifiePerte(const Instantane& avant, const ETATALIM& attendu, const std::string& port) {
        EXPECT_EQ(Textes(boxes), Cmds{kPerdue});
        EXPECT_EQ(boxes.last().caption, "Erreur de communication");
        EXPECT_EQ(Form1->Connecte, 0);
        EXPECT_EQ(Form1->StatusBar->panneau(1).toStdString(), "Non connectée");
        EXPECT_TRUE(Form1->MenuCommOuvrir->isEnabled());
        EXPECT_FALSE(Form7->Timer->enabled());
        EXPECT_FALSE(Form7->Timer1->enabled());
        EXPECT_FALSE(Form1->TimerIcc->enabled());
        EXPECT_TRUE(Form7->ButtonDepartSequence->isEnabled());
        EXPECT_EQ(std::memcmp(&Form1->EtatAlim, &attendu, sizeof attendu), 0);
        const Instantane apres = Photo();
        EXPECT_EQ(apres.lectures, avant.lectures);
        EXPECT_EQ(std::memcmp(apres.liste.data(), avant.liste.data(), sizeof Form1->Evenements), 0);
        EXPECT_EQ(apres.cellules, avant.cellules);
        EXPECT_EQ(DescripteursSur(port), 0) << port;
        EXPECT_LT(PartCpuAuRepos(400), 0.25);
    }
};

namespace {

// Where the supply goes away in the exchanges of one setpoint ("X+01" CR, then "X?" CR).
struct Coupure {
    const char* nom;
    int octets;        // bytes the supply takes before it hangs up
    size_t completes;  // commands it got in full; with both, the setpoint was answered
};
const Coupure kCoupures[] = {
    {"inside the setpoint", 2, 0},
    {"between the setpoint's echo and its answer", 5, 1},
    {"before the read-back's answer", 8, 2},
};

Cmds Recues(const Coupure& c, const std::string& consigne) {
    const Cmds echange = {consigne, consigne.substr(0, 1) + "?"};
    return Cmds(echange.begin(), echange.begin() + static_cast<std::ptrdiff_t>(c.completes));
}

}  // namespace

TEST_F(Pannes, HangUpMidExchangeGivesOneBoxAndKeepsEverything) {
    for (const Coupure& c : kCoupures) {
        SCOPED_TRACE(c.nom);
        ASSERT_NO_FATAL_FAILURE(Recommence());
        Liste({Ev(0, 0, 1, 0, 'C', '+', 10), Ev(0, 0, 2, 0, 'B', '+', 33)});
        Form1->Etendu1->trigger();
        const std::string port = supply.devicePath();
        // The program's descriptor and the supply's own terminal side.
        ASSERT_EQ(DescripteursSur(port), 2);
        const Instantane avant = Photo();
        ETATALIM attendu = avant.etat;
        if (c.completes == 2) attendu.SortieA.Valeur = 1;  // the accepted value stands
        OublieCommandes();

        supply.hangUpAfter(c.octets);
        Form1->ButtonAAdd1->click();

        EXPECT_EQ(Commandes(), Recues(c, "A+01"));
        VerifiePerte(avant, attendu, port);
    }
}

TEST_F(Pannes, HangUpMidRunStopsTheRunWithOneBoxAndKeepsEverything) {
    for (const Coupure& c : kCoupures) {
        SCOPED_TRACE(c.nom);
        ASSERT_NO_FATAL_FAILURE(Recommence());
        Liste({Ev(0, 0, 0, 2, 'C', '+', 10), Ev(0, 0, 0, 2, 'C', '+', 20),
               Ev(0, 0, 0, 2, 'C', '-', 30)});
        const std::string port = supply.devicePath();
        OublieCommandes();
        // The supply arms the cut itself once the first event is applied and read back, so
        // the cut lands in the second event's exchanges however late a busy machine runs the
        // test; what must be kept is what the first event's tick left.
        const int octets = c.octets;
        supply.setOnCommand([this, octets] {
            if (supply.commands() != Cmds{"C+0a", "C?"}) return;
            supply.clearLog();
            supply.hangUpAfter(octets);
        });
        std::optional<Instantane> avant;
        QObject::connect(Form7->Timer, &VclTimer::timer, Form7, [&] {
            if (!avant) avant = Photo();
        });
        Form7->ButtonDepartSequenceBoucle->click();
        ASSERT_TRUE(Form7->Timer1->enabled());  // the oscilloscope samples the run
        // Only a guard against a hang: the wait ends as soon as the link is seen lost.
        ASSERT_TRUE(Attend([&] { return Form1->Connecte == 0; }, 10000));
        supply.setOnCommand(nullptr);
        ASSERT_TRUE(avant.has_value());
        ETATALIM attendu = avant->etat;
        if (c.completes == 2) attendu.SortieC.Valeur = 20;

        EXPECT_EQ(Commandes(), Recues(c, "C+14"));
        // The line number follows the event tried, whatever came of it.
        EXPECT_EQ(Form7->LabelNoLigne->text().toStdString(), "2");
        VerifiePerte(*avant, attendu, port);
    }
}

TEST_F(Pannes, SupplyBackBehindTheSamePortNameReconnectsOnOuvrirLePort) {
    // A stable name in front of the device, as a serial adapter's link under /dev/serial.
    const std::string lien = (dossier.path() + QStringLiteral("/ttyKalvor")).toStdString();
    auto pointe = [&](const std::string& device) {
        const std::string provisoire = lien + ".nouveau";
        unlink(provisoire.c_str());
        ASSERT_EQ(symlink(device.c_str(), provisoire.c_str()), 0);
        ASSERT_EQ(rename(provisoire.c_str(), lien.c_str()), 0);
    };
    ASSERT_NO_FATAL_FAILURE(pointe(supply.devicePath()));
    setenv("ONDRAL_COM1", lien.c_str(), 1);
    Connecte();
    const std::string ancien = supply.devicePath();

    supply.hangUp();
    Form1->ButtonVerrou->click();
    ASSERT_EQ(Textes(boxes), Cmds{kPerdue});
    ASSERT_EQ(Form1->Connecte, 0);
    EXPECT_EQ(DescripteursSur(ancien), 0);

    // Unplugged, its name is gone: the two boxes of a port that cannot be opened.
    ASSERT_EQ(unlink(lien.c_str()), 0);
    boxes.clear();
    Form1->MenuCommOuvrir->trigger();
    EXPECT_EQ(Textes(boxes), (Cmds{"Echec à l'ouverture",
                                   "Impossible d'ouvrir le port de communication spécifié"}));
    EXPECT_EQ(Form1->Connecte, 0);
    EXPECT_TRUE(Form1->MenuCommOuvrir->isEnabled());

    // Plugged in and switched on again: power-on state, a new device behind the same name.
    supply.with([](alimsim::Engine& e) {
        e.state() = alimsim::State{};
        e.state().out[2] = {'-', 125, '-', 125};
        e.state().selection = 'C';
        e.clearLog();
        return 0;
    });
    ASSERT_TRUE(supply.start());
    ASSERT_NO_FATAL_FAILURE(pointe(supply.devicePath()));
    boxes.clear();
    Form1->MenuCommOuvrir->trigger();

    EXPECT_EQ(boxes.count(), 0u) << boxes.last().text;
    EXPECT_EQ(Form1->Connecte, 1);
    EXPECT_EQ(std::string(Form1->ConfCom.Port), "Com1:");
    EXPECT_EQ(Form1->StatusBar->panneau(1).toStdString(), "Connectée sur Com1:");
    // A whole connect, the keypad lock read and taken again as at the first one.
    EXPECT_EQ(Commandes(), (Cmds{"r?", "A?", "B?", "C?", "s?", "C?", "v?", "v"}));
    EXPECT_EQ(Form1->EtatAlim.SortieC.Signe, '-');
    EXPECT_EQ(Form1->EtatAlim.SortieC.Valeur, 125u);
    EXPECT_EQ(Lecture(*Form1->moduleSelect), "-1 2.5");
    EXPECT_EQ(DescripteursSur(supply.devicePath()), 2);
}

TEST_F(Pannes, WithoutEchoTheSupplyConnectsAndTakesASetpoint) {
    supply.with([](alimsim::Engine& e) {
        e.faults().noEcho = true;
        e.state().out[2] = {'-', 125, '+', 0};
        e.state().selection = 'C';
        return 0;
    });
    Connecte();
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(Commandes(), (Cmds{"r?", "A?", "B?", "C?", "s?", "C?", "v?", "v"}));
    EXPECT_EQ(Form1->EtatAlim.SortieC.Valeur, 125u);
    EXPECT_EQ(Lecture(*Form1->moduleSelect), "-1 2.5");

    // -12.5 V one tenth up; the answer's first byte comes where the echo of CR was awaited.
    OublieCommandes();
    Form1->ButtonAdd1->click();
    EXPECT_EQ(Commandes(), (Cmds{"C-7c", "C?"}));
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(Form1->Connecte, 1);
    EXPECT_EQ(Form1->EtatAlim.SortieC.Signe, '-');
    EXPECT_EQ(Form1->EtatAlim.SortieC.Valeur, 124u);
    EXPECT_EQ(Lecture(*Form1->moduleSelect), "-1 2.4");
}

// A line that keeps sending without a prompt is a lost link, met by the first exchange that
// runs into it: at connect, under the idle watch and mid-run. The window is held by that one
// exchange only, then one box, and the line is given back.
TEST_F(Pannes, BabblingLineIsALostLinkAtTheFirstExchange) {
    const auto bavarde = [this](bool oui) {
        supply.with([oui](alimsim::Engine& e) { return e.faults().babble = oui; });
    };
    struct Cas {
        const char* nom;
        std::function<void()> prepare;  // connected or not, then the babble begins
        std::function<void()> declenche;
        Cmds recues;  // what reaches the supply from the babble's start on
    } cas[] = {
        {"at connect",
         [&] {
             EcritConfCom("Com1:");
             Demarre();
             bavarde(true);
         },
         [] { Form1->MenuCommOuvrir->trigger(); },
         {"r?"}},
        {"idle, watch on",
         [&] {
             Connecte();
             Form5->OptionsIcc->click();
             ASSERT_TRUE(Form1->TimerIcc->enabled());
             bavarde(true);
         },
         [] {},
         {"I?"}},
        {"mid-run",
         [&] {
             Connecte();
             Liste({Ev(0, 0, 0, 1, 'C', '+', 10), Ev(0, 0, 0, 1, 'C', '+', 20),
                    Ev(0, 0, 0, 1, 'C', '+', 30)});
             Form7->ButtonDepartSequenceBoucle->click();
             ASSERT_TRUE(Attend([this] { return !Commandes().empty(); }, 3000));
             bavarde(true);
         },
         [] {},
         {"C+@@"}},  // any one setpoint: the one due when the babble began
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        if (Form1) DetruitFenetres();
        IndexEvenement = 0;
        RepriseBoucle = 0;
        bavarde(false);
        supply.with([](alimsim::Engine& e) {
            e.state() = alimsim::State{};
            return 0;
        });
        boxes.clear();
        c.prepare();
        OublieCommandes();
        const std::string port = supply.devicePath();
        c.declenche();
        ASSERT_TRUE(Attend([this] { return boxes.count() > 0; }, 10000));
        EXPECT_EQ(Textes(boxes), Cmds{kPerdue});
        EXPECT_EQ(Form1->Connecte, 0);
        EXPECT_FALSE(Form7->Timer->enabled());
        EXPECT_FALSE(Form1->TimerIcc->enabled());
        EXPECT_EQ(DescripteursSur(port), 1);  // the supply's own side only
        // One exchange met the babble, and nothing was sent after it.
        const Cmds recues = Commandes();
        ASSERT_EQ(recues.size(), 1u) << (recues.empty() ? "" : recues.back());
        if (c.recues[0] == "C+@@")
            EXPECT_EQ(recues[0].substr(0, 2), "C+");
        else
            EXPECT_EQ(recues, c.recues);
        // Nothing of the junk went to the record.
        for (const SORTIEALIM* s : Sorties(Form1->EtatAlim)) EXPECT_NE(s->Signe, '#');
        bavarde(false);
    }

    // Quiet again: the junk left on the line never reaches the next connect's answers.
    boxes.clear();
    Form1->MenuCommOuvrir->trigger();
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(Form1->Connecte, 1);
    EXPECT_EQ(Form1->EtatAlim.SortieA.Signe, '+');
    EXPECT_EQ(Form1->EtatAlim.SortieA.Valeur, 0u);
}

// A read-back that is not a sign and hexadecimal digits (junk from a noisy line) leaves the
// record as it was, so the next setpoint goes out with a real sign and is taken.
TEST_F(Pannes, JunkReadBackKeepsTheHeldStateAndTheNextSetpointGoesThrough) {
    Connecte();
    Form1->Etendu1->trigger();
    supply.with([](alimsim::Engine& e) {
        e.setAnswer("A?", "#x!>");
        return 0;
    });
    Form1->ButtonAAdd1->click();
    EXPECT_EQ(Form1->EtatAlim.SortieA.Signe, '+');
    EXPECT_EQ(Form1->EtatAlim.SortieA.Valeur, 1u);
    supply.with([](alimsim::Engine& e) {
        e.clearAnswers();
        return 0;
    });
    OublieCommandes();
    Form1->ButtonAAdd1->click();
    EXPECT_EQ(Commandes(), (Cmds{"A+02", "A?"}));
    EXPECT_EQ(boxes.count(), 0u) << boxes.last().text;
    EXPECT_EQ(Form1->Connecte, 1);
    EXPECT_EQ(Form1->EtatAlim.SortieA.Valeur, 2u);
}

// A read-back met by "Icc>" at the connect stores no sign. Once the short is cleared, the
// run events must still be sent with one ("A\x000a" was answered "Erreur>": lost link).
TEST_F(Pannes, AShortAtConnectThenClearedLetsTheNextEventsThroughWellFormed) {
    for (const uint8_t court : {uint8_t{1}, uint8_t{5}}) {
        SCOPED_TRACE(int(court));
        ASSERT_NO_FATAL_FAILURE(NouvelleAlimentation());
        setenv("ONDRAL_COM1", supply.devicePath().c_str(), 1);
        supply.with([court](alimsim::Engine& e) { return e.state().shortMask = court; });
        boxes.clear();
        Connecte();
        ASSERT_EQ(Form1->Connecte, 1);
        supply.with([](alimsim::Engine& e) { return e.state().shortMask = 0; });
        OublieCommandes();
        EVENEMENT a = Ev(0, 0, 1, 0, 'A', '+', 10);
        Form1->AppliqueEvenement(&a);
        EVENEMENT c = Ev(0, 0, 1, 0, 'C', '+', 20);
        Form1->AppliqueEvenement(&c);
        EXPECT_EQ(Commandes(), (Cmds{"A+0a", "A?", "C+14", "C?"}));
        EXPECT_EQ(boxes.count(), 0u) << boxes.last().text;
        EXPECT_EQ(Form1->Connecte, 1);
    }
}

// Junk in answer to the selection query is not the selection: no "X?" goes out after it.
TEST_F(Pannes, AJunkSelectionAnswerAtConnectIsNotTaken) {
    supply.with([](alimsim::Engine& e) {
        e.setAnswer("s?", "XXXXXXXXXXXXXXX>");
        return 0;
    });
    Connecte();
    EXPECT_EQ(Form1->Connecte, 1);
    EXPECT_EQ(Form1->EtatAlim.Selection, 'A');
    for (const std::string& c : Commandes()) EXPECT_NE(c[0], 'X') << c;
}

// On a slow link each echo comes after its read's time-out and is read in front of the answer:
// the log shows what came, and the refusal, the short circuit and the failed store are still
// told, the displays holding what the supply holds.
TEST_F(Pannes, LateEchoesLeaveEveryRefusalShortAndFailedStoreRecognised) {
    supply.with([](alimsim::Engine& e) {
        e.state().out[1].value = 33;
        e.faults().echoDelayMs = 60;
        return 0;
    });
    Connecte();
    ASSERT_EQ(Form1->Connecte, 1);
    Form1->Etendu1->trigger();
    struct Cas {
        const char* nom;
        void (*alim)(alimsim::Engine&);
        EVENEMENT e;
        const char* texte;
    } cas[] = {
        {"7.0 V on B", [](alimsim::Engine&) {}, Ev(0, 0, 1, 0, 'B', '+', 70),
         "Hors caractéristiques !"},
        {"C short-circuited", [](alimsim::Engine& e) { e.state().shortMask = 4; },
         Ev(0, 0, 1, 0, 'C', '-', 20), "Vérifier les sorties de l'alimentation."},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        supply.with([&c](alimsim::Engine& e) {
            c.alim(e);
            return 0;
        });
        boxes.clear();
        Form1->AppliqueEvenement(&c.e);
        EXPECT_EQ(Textes(boxes), Cmds{c.texte});
        EXPECT_EQ(Form1->Connecte, 1);
    }
    EXPECT_EQ(Form1->EtatAlim.SortieB.Valeur, 33u);
    EXPECT_EQ(Lecture(*Form1->moduleB), "+0 3.3");

    supply.with([](alimsim::Engine& e) { return e.faults().refuseStore = true; });
    boxes.clear();
    Form1->Memorise('B');
    EXPECT_EQ(Textes(boxes), Cmds{"La mémorisation a echouée!"});
    EXPECT_EQ(Form1->Connecte, 1);
}

TEST_F(Pannes, OverlongAnswersAreCutAndJudgedAsUnrecognised) {
    // Each answer comes as its first 11 characters without the prompt, so none is recognised:
    // a refusal or a short reads as taken, a read-back that is no sign and digits leaves the
    // record as the setpoint made it, and the lock's answers count as a lost link.
    struct Cas {
        const char* nom;
        uint8_t court;
        QToolButton* (*touche)();
        Cmds envoye;
        char signe;
        uint32_t valeur;  // what the record holds after the read-back
        SORTIEALIM ETATALIM::*sortie;
    } cas[] = {
        {"accepted",
         0,
         [] { return Form1->ButtonAAdd1; },
         {"A+01", "A?"},
         '+',
         1,
         &ETATALIM::SortieA},
        {"refused below 2.0 V",
         0,
         [] { return Form1->ButtonBSub1; },
         {"B+13", "B?"},
         '+',
         20,
         &ETATALIM::SortieB},
        // "Icc" then filler: no reading, so the setpoint taken stays on record.
        {"short circuit",
         4,
         [] { return Form1->ButtonCAdd1; },
         {"C+01", "C?"},
         '+',
         1,
         &ETATALIM::SortieC},
    };
    Connecte();
    Form1->Etendu1->trigger();
    supply.with([](alimsim::Engine& e) { return e.faults().overlong = true; });
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        supply.with([&](alimsim::Engine& e) { return e.state().shortMask = c.court; });
        OublieCommandes();
        c.touche()->click();
        EXPECT_EQ(Commandes(), c.envoye);
        EXPECT_EQ(boxes.count(), 0u) << boxes.last().text;
        EXPECT_EQ(Form1->Connecte, 1);
        EXPECT_EQ((Form1->EtatAlim.*c.sortie).Signe, c.signe);
        EXPECT_EQ((Form1->EtatAlim.*c.sortie).Valeur, c.valeur);
    }
    Form1->ButtonVerrou->click();
    EXPECT_EQ(Textes(boxes), Cmds{kPerdue});
    EXPECT_EQ(Form1->Connecte, 0);
}

TEST_F(Pannes, ShortCircuitDuringARunStopsItOnlyOnTheDrivenOutputAndClears) {
    struct Cas {
        const char* nom;
        uint8_t court;
        Cmds consignes;  // what the supply received during the run
        bool arrete;
    } cas[] = {
        {"on the driven output", 4, {"C+0a", "C+14"}, true},
        {"on another output", 1, {"C+0a", "C+14", "C-1e"}, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        ASSERT_NO_FATAL_FAILURE(Recommence());
        Liste({Ev(0, 0, 0, 2, 'C', '+', 10), Ev(0, 0, 0, 2, 'C', '+', 20),
               Ev(0, 0, 0, 2, 'C', '-', 30)});
        const bool voyantC = !Form1->LedAlimC->isHidden();
        OublieCommandes();
        // The supply shorts its outputs itself once the first event is applied and read back,
        // so the short meets the second event however late a busy machine runs the test.
        const uint8_t court = c.court;
        supply.setOnCommand([this, court] {
            if (supply.commands() != Cmds{"C+0a", "C?"}) return;
            supply.with([court](alimsim::Engine& e) { return e.state().shortMask = court; });
        });
        Form7->ButtonDepartSequence->click();
        ASSERT_TRUE(Attend([&] { return !Form7->Timer->enabled(); }, 3000));
        supply.setOnCommand(nullptr);

        Cmds consignes;
        for (const std::string& s : Commandes())
            if (s.size() == 4) consignes.push_back(s);
        EXPECT_EQ(consignes, c.consignes);
        EXPECT_EQ(Form1->Connecte, 1);
        if (c.arrete) {
            ASSERT_EQ(Textes(boxes), Cmds{"Vérifier les sorties de l'alimentation."});
            EXPECT_EQ(boxes.last().caption, "COURT-CIRCUIT");
            EXPECT_TRUE(boxes.last().hasHelp());
            EXPECT_EQ(Form1->EtatAlim.SortieC.Valeur, 10u);  // the refused value is not kept
        } else {
            EXPECT_EQ(boxes.count(), 0u);
            EXPECT_EQ(Form1->EtatAlim.SortieC.Valeur, 30u);
        }
        // The watch is off during runs: no flag is taken and no lamp changes.
        EXPECT_EQ(Form1->EtatAlim.SortieC.CourtCircuit, 0);
        EXPECT_EQ(!Form1->LedAlimC->isHidden(), voyantC);
        EXPECT_TRUE(Form7->ButtonDepartSequence->isEnabled());

        // Cleared: the next run plays the whole list from its first event.
        supply.with([](alimsim::Engine& e) { return e.state().shortMask = 0; });
        boxes.clear();
        OublieCommandes();
        Form7->ButtonDepartSequence->click();
        ASSERT_TRUE(Attend([&] { return !Form7->Timer->enabled(); }, 3000));
        EXPECT_EQ(boxes.count(), 0u);
        EXPECT_EQ(Commandes(), (Cmds{"C+0a", "C?", "C+14", "C?", "C-1e", "C?"}));
        EXPECT_EQ(Form1->EtatAlim.SortieC.Signe, '-');
        EXPECT_EQ(Form1->EtatAlim.SortieC.Valeur, 30u);
    }
}

TEST_F(Pannes, TwoHundredConnectCyclesLeakNoDescriptor) {
    Connecte();
    // Whatever the toolkit opens once, on first use, is open before counting.
    Form1->MenuCommFermer->trigger();
    Form1->MenuCommOuvrir->trigger();
    ASSERT_EQ(Form1->Connecte, 1);
    const int avant = Descripteurs();
    OublieCommandes();
    constexpr int kCycles = 200;
    for (int i = 0; i < kCycles; ++i) {
        Form1->MenuCommFermer->trigger();
        ASSERT_EQ(Form1->Connecte, 0) << i;
        Form1->MenuCommOuvrir->trigger();
        ASSERT_EQ(Form1->Connecte, 1) << i;
    }
    EXPECT_EQ(boxes.count(), 0u);
    // Each cycle: the lock released at the close, then a whole connect that takes it again.
    EXPECT_EQ(Commandes().size(), static_cast<size_t>(kCycles) * 10);
    EXPECT_EQ(Descripteurs(), avant);
    EXPECT_EQ(DescripteursSur(supply.devicePath()), 2);
}
