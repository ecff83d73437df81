// The runner's state machine, driven as a windowless caller would: steps at the deadlines it
// gives, an application that may take time or stop the run, a local time the test sets.
#include "sequence/automate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "sequence/temps.h"

namespace {

EVENEMENT Ev(int32_t h, int32_t m, int32_t s, int32_t d, int32_t valeur = 10) {
    EVENEMENT e;
    std::memset(&e, 0, sizeof e);
    e.Heure = h;
    e.Minute = m;
    e.Seconde = s;
    e.Dixieme = d;
    e.Sortie = 'C';
    e.Signe = '+';
    e.Valeur = valeur;
    return e;
}

SYSTEMTIME Heure(int h, int m, int s, int ms) {
    SYSTEMTIME t{};
    t.wHour = static_cast<WORD>(h);
    t.wMinute = static_cast<WORD>(m);
    t.wSecond = static_cast<WORD>(s);
    t.wMilliseconds = static_cast<WORD>(ms);
    return t;
}

using Appliques = std::vector<std::pair<int64_t, int32_t>>;  // (time of the step, slot)

class Automate : public ::testing::Test {
  protected:
    void Liste(const std::vector<EVENEMENT>& evenements) {
        for (EVENEMENT& e : liste_) e.NoLigne = 0;
        for (std::size_t k = 0; k < evenements.size(); ++k) {
            liste_[k] = evenements[k];
            liste_[k].NoLigne = static_cast<int32_t>(k) + 1;
        }
    }
    void ListePleine(const EVENEMENT& e) {
        for (int k = 0; k < kNombreEvenements; ++k) {
            liste_[k] = e;
            liste_[k].NoLigne = k + 1;
        }
    }
    // A start at `maintenant_`, a new time base; the clock then moves to the first step's
    // deadline.
    void Demarre(bool boucle) {
        base_ = CommenceChrono(maintenant_, heure_);
        DemarreAutomate(a_, boucle, maintenant_);
        actif_ = true;
        maintenant_ = a_.EcheanceMs;
    }
    void Arrete() {
        ArreteAutomate(a_);
        actif_ = false;
    }
    // One step at `maintenant_`; an application takes `echange_` ms, and with `arrete` it stops
    // the run, as the out-of-range box does.
    FINPAS Pas(bool arrete = false) {
        const DEBUTPAS debut = CommencePas(a_, liste_.data(), heure_, actif_);
        copie_ = debut.copie;
        if (debut.applique >= 0) {
            const EVENEMENT& e = liste_[debut.applique];
            const int32_t duree = DureeEvenementMs(e, a_.Windows9x);
            if (!a_.Absolu) RecaleBaseRelative(base_, duree, maintenant_);
            appliques_.push_back({maintenant_, debut.applique});
            maintenant_ += echange_;
            if (arrete) Arrete();
            // The row moves the plan on, as the callers' reports do.
            static_cast<void>(LigneEvenement(base_, e, a_.Absolu, duree, ISSUEAPPLICATION{}));
        }
        const FINPAS fin = AchevePas(a_, liste_.data(), actif_, maintenant_, base_);
        if (fin.finCycle) actif_ = false;
        return fin;
    }
    // Steps at the deadlines the runner gives, until the run ends, stalls or `n` steps are done.
    FINPAS Joue(int n) {
        FINPAS fin;
        for (int k = 0; k < n && actif_; ++k) {
            fin = Pas();
            if (fin.prochainMs == kJamais) break;
            // A deadline already passed is served at once.
            maintenant_ = std::max(maintenant_, fin.prochainMs);
        }
        return fin;
    }

    // A heap array of exactly 1001 slots, so the sanitizer sees any read past slot 1000.
    std::vector<EVENEMENT> liste_ = std::vector<EVENEMENT>(kNombreEvenements);
    AUTOMATE a_;
    CHRONORAPPORT base_{};
    bool actif_ = false;
    int64_t maintenant_ = 1000;
    int32_t echange_ = 0;
    SYSTEMTIME heure_{};
    int32_t copie_ = -1;
    Appliques appliques_;
};

}  // namespace

// Event 1 one millisecond after the start, each next one on its planned moment from the start:
// a 30 ms exchange never adds up, even when the durations alternate. The single run ends right
// after applying its last event, which is not waited for.
TEST_F(Automate, RelativeSingleRunKeepsThePlanAndEndsOnTheLastEvent) {
    Liste({Ev(0, 0, 0, 1), Ev(0, 0, 0, 2), Ev(0, 0, 0, 1), Ev(0, 0, 0, 2), Ev(0, 0, 0, 5)});
    echange_ = 30;
    Demarre(false);
    const FINPAS fin = Joue(10);
    EXPECT_EQ(appliques_, (Appliques{{1001, 0}, {1100, 1}, {1300, 2}, {1400, 3}, {1600, 4}}));
    EXPECT_TRUE(fin.finCycle);
    EXPECT_TRUE(fin.rangeeUn);
    EXPECT_EQ(fin.ligne, 5);
    EXPECT_EQ(fin.intervalleMs, 500);  // the last event's interval is still set
    EXPECT_EQ(fin.prochainMs, kJamais);
    EXPECT_EQ(copie_, 4);
    EXPECT_EQ(a_.IndexEvenement, 0);
    EXPECT_EQ(a_.DemandeArret, 1);  // the end is a stop: the next run's first step resets
    EXPECT_EQ(base_.retenuMs, 0);
}

// A late step sends at once; the next deadline stays where the plan puts it unless the step
// came a whole step late or more, which moves the base by the lateness instead of bursting.
TEST_F(Automate, LateStepCatchesUpAndAWholeStepLateMovesTheBase) {
    struct Cas {
        const char* nom;
        int64_t retard;    // how late event 2 (200 ms, due at 1100) is stepped
        int64_t prochain;  // event 3's deadline
        int64_t retenu;    // the base's move
    } cas[] = {
        {"on time", 0, 1300, 0},
        {"late by less than its step", 199, 1300, 0},
        {"late by its step", 200, 1500, 200},
        {"late by several steps", 450, 1750, 450},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        Liste({Ev(0, 0, 0, 1), Ev(0, 0, 0, 2), Ev(0, 0, 0, 1), Ev(0, 0, 0, 1)});
        a_ = AUTOMATE{};
        appliques_.clear();
        maintenant_ = 1000;
        Demarre(false);
        ASSERT_EQ(Pas().prochainMs, 1100);
        maintenant_ = 1100 + c.retard;
        const FINPAS fin = Pas();
        EXPECT_TRUE(fin.rearme);
        EXPECT_EQ(fin.prochainMs, c.prochain);
        EXPECT_EQ(base_.retenuMs, c.retenu);
        // The plan itself is kept: the report's planned moments do not move.
        EXPECT_EQ(base_.prochainPrevuMs, 300);
        maintenant_ = fin.prochainMs;
        EXPECT_EQ(Pas().prochainMs, c.prochain + 100);
    }
}

// A duration of 0 has no step to be late by: nothing is absorbed, and the window's run stalls.
TEST_F(Automate, ZeroDurationMovesNoBase) {
    CHRONORAPPORT base = CommenceChrono(1000, SYSTEMTIME{});
    EXPECT_EQ(RecaleBaseRelative(base, 0, 5000), 0);
    EXPECT_EQ(RecaleBaseRelative(base, 100, 1099), 0);
    EXPECT_EQ(RecaleBaseRelative(base, 100, 1100), 100);
    EXPECT_EQ(EcheanceRelative(base), 1100);
}

TEST_F(Automate, RelativeLoopWaitsTheLastDurationThenStartsAgainUntilStopped) {
    Liste({Ev(0, 0, 2, 0), Ev(0, 0, 1, 0)});
    Demarre(true);
    Joue(5);
    EXPECT_EQ(appliques_, (Appliques{{1001, 0}, {3000, 1}, {4000, 0}, {6000, 1}, {7000, 0}}));
    EXPECT_TRUE(actif_);
    EXPECT_EQ(a_.IndexEvenement, 1);

    // After a pass the restart flag is up until the next step takes slot 0 again.
    Joue(1);
    EXPECT_EQ(a_.RepriseBoucle, 1);
    Arrete();
    EXPECT_EQ(a_.EnBoucle, 0);
    EXPECT_EQ(a_.DemandeArret, 1);
}

// The stop's step only goes back to slot 0; "Fermer" leaves the position, so a new start goes
// on with the next event.
TEST_F(Automate, StopBeginsAgainAtEventOneAndCloseGoesOnWithTheNext) {
    Liste({Ev(0, 0, 1, 0, 10), Ev(0, 0, 1, 0, 20), Ev(0, 0, 1, 0, 30)});
    struct Cas {
        const char* nom;
        void (*interromps)(AUTOMATE&);
        Appliques attendu;  // the steps of the second start
    } cas[] = {
        {"Arrêt", ArreteAutomate, {{0, 0}, {999, 1}, {1999, 2}}},
        {"Fermer", SuspendAutomate, {{0, 2}}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        a_ = AUTOMATE{};
        maintenant_ = 1000;
        appliques_.clear();
        Demarre(true);
        Joue(2);
        ASSERT_EQ(appliques_.size(), 2u);
        c.interromps(a_);
        EXPECT_EQ(a_.EnBoucle, 0);
        actif_ = false;

        appliques_.clear();
        maintenant_ = -1;  // the second start's steps, timed from 0
        Demarre(false);
        const FINPAS fin = Joue(10);
        EXPECT_EQ(appliques_, c.attendu);
        EXPECT_TRUE(fin.finCycle);
    }
}

TEST_F(Automate, AbsoluteAppliesEachEventAtItsTenthAndEndsPastTheList) {
    Liste({Ev(10, 0, 0, 5), Ev(10, 0, 0, 5), Ev(10, 0, 1, 0)});
    a_.Absolu = true;
    Demarre(true);  // a loop run in absolute mode plays the list once
    struct Etape {
        SYSTEMTIME heure;
        int32_t applique;  // -1: waits
        bool fin;
    } etapes[] = {
        {Heure(10, 0, 0, 499), -1, false},  // a tenth early
        {Heure(10, 0, 0, 500), 0, false},
        {Heure(10, 0, 0, 599), 1, false},  // the same tenth: on the next step
        {Heure(10, 0, 0, 900), -1, false},
        {Heure(10, 0, 1, 0), 2, false},
        {Heure(10, 0, 1, 0), -1, true},  // the empty slot after the list ends the run
    };
    int pas = 0;
    for (const Etape& e : etapes) {
        SCOPED_TRACE(pas++);
        heure_ = e.heure;
        appliques_.clear();
        const FINPAS fin = Pas();
        EXPECT_EQ(appliques_.empty() ? -1 : appliques_[0].second, e.applique);
        EXPECT_EQ(fin.finCycle, e.fin);
        EXPECT_FALSE(fin.rangeeUn);
        EXPECT_EQ(fin.ligne, 0);          // absolute mode shows no line
        EXPECT_EQ(fin.intervalleMs, -1);  // and keeps the 1 ms interval
        EXPECT_EQ(fin.prochainMs, e.fin ? kJamais : maintenant_ + 1);
        maintenant_ += 1;
    }
    EXPECT_EQ(a_.IndexEvenement, 0);
}

TEST_F(Automate, AbsoluteWaitsForAnEventItCannotMatchAndAppliesNothingWhileOff) {
    struct Cas {
        const char* nom;
        EVENEMENT e;
        SYSTEMTIME heure;
        bool actif;
    } cas[] = {
        {"time already passed", Ev(9, 0, 0, 0), Heure(10, 0, 0, 0), true},
        {"tenth 10 never shows", Ev(10, 0, 1, 10), Heure(10, 0, 1, 0), true},
        {"timer off", Ev(10, 0, 0, 0), Heure(10, 0, 0, 0), false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        Liste({c.e});
        a_ = AUTOMATE{};
        a_.Absolu = true;
        appliques_.clear();
        Demarre(false);
        actif_ = c.actif;
        // Every tenth of that second.
        for (int ms = 0; ms < 1000; ms += 100) {
            heure_ = c.heure;
            heure_.wMilliseconds = static_cast<WORD>(ms);
            const FINPAS fin = Pas();
            EXPECT_FALSE(fin.finCycle);
            EXPECT_EQ(copie_, 0);
        }
        EXPECT_TRUE(appliques_.empty());
        EXPECT_EQ(a_.IndexEvenement, 0);
    }
}

// The mode is the state machine's field at each step, so a switch during a run changes how the
// next step works; an index left past slot 1000 by absolute mode starts relative mode at slot 0.
TEST_F(Automate, ModeIsReadAtEveryStep) {
    ListePleine(Ev(10, 0, 0, 0));
    a_.Absolu = true;
    heure_ = Heure(10, 0, 0, 0);
    Demarre(false);
    for (int k = 0; k < kNombreEvenements; ++k) Pas();
    ASSERT_EQ(appliques_.size(), 1001u);
    EXPECT_EQ(a_.IndexEvenement, 1001);

    a_.Absolu = false;
    appliques_.clear();
    const FINPAS fin = Pas();
    EXPECT_EQ(appliques_, (Appliques{{maintenant_, 0}}));
    EXPECT_EQ(fin.ligne, 1);
    EXPECT_EQ(fin.intervalleMs, 36000000);
    EXPECT_EQ(a_.IndexEvenement, 1);
}

// Switched to absolute mode during a relative run, the next step asks for the 1 ms ticks again:
// a period left from a relative deadline would step over whole tenths.
TEST_F(Automate, AbsoluteStepAfterARelativeOneTicksEveryMillisecondAgain) {
    Liste({Ev(0, 0, 2, 0), Ev(10, 0, 0, 5), Ev(10, 0, 0, 6)});
    Demarre(false);
    const FINPAS relatif = Pas();
    ASSERT_EQ(relatif.prochainMs, 3000);
    a_.Absolu = true;
    heure_ = Heure(10, 0, 0, 0);
    maintenant_ = 1500;
    const FINPAS absolu = Pas();
    EXPECT_FALSE(absolu.rearme);
    EXPECT_EQ(absolu.intervalleMs, 1);
    EXPECT_EQ(absolu.prochainMs, 1501);
    EXPECT_EQ(Pas().intervalleMs, -1);  // then keeps it
}

TEST_F(Automate, FullListStopsAtSlot1000InBothModes) {
    struct Cas {
        const char* nom;
        bool absolu;
        bool boucle;
    } cas[] = {
        {"relative single", false, false},
        {"relative loop", false, true},
        {"absolute", true, false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        ListePleine(Ev(0, 0, 0, 1));
        a_ = AUTOMATE{};
        a_.Absolu = c.absolu;
        heure_ = Heure(0, 0, 0, 150);
        appliques_.clear();
        Demarre(c.boucle);
        FINPAS fin;
        for (int k = 0; k < kNombreEvenements; ++k) fin = Pas();
        ASSERT_EQ(appliques_.size(), 1001u);
        EXPECT_EQ(appliques_.back().second, 1000);
        if (c.absolu) {
            // Past the last slot: the next step copies nothing and ends the run.
            EXPECT_EQ(a_.IndexEvenement, 1001);
            fin = Pas();
            EXPECT_EQ(copie_, -1);
            EXPECT_TRUE(fin.finCycle);
            EXPECT_FALSE(fin.rangeeUn);
        } else if (c.boucle) {
            EXPECT_EQ(a_.IndexEvenement, 1000);  // never past the last slot
            EXPECT_EQ(a_.RepriseBoucle, 1);
            Pas();
            EXPECT_EQ(appliques_.back().second, 0);
        } else {
            EXPECT_TRUE(fin.finCycle);
            EXPECT_EQ(fin.ligne, 1001);
        }
        EXPECT_EQ(appliques_.size(), c.boucle ? 1002u : 1001u);
    }
}

// The empty-list check ends the run at every step, the stop's own step included, with row 1.
TEST_F(Automate, EmptyListEndsTheRunAtTheFirstStep) {
    struct Cas {
        const char* nom;
        bool absolu;
        bool demandeArret;
    } cas[] = {
        {"relative", false, false},
        {"absolute", true, false},
        {"after a stop", false, true},
    };
    Liste({});
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        a_ = AUTOMATE{};
        a_.Absolu = c.absolu;
        a_.DemandeArret = c.demandeArret;
        a_.IndexEvenement = 5;
        Demarre(true);
        const FINPAS fin = Pas();
        EXPECT_TRUE(fin.finCycle);
        EXPECT_TRUE(fin.rangeeUn);
        EXPECT_EQ(fin.ligne, 0);
        EXPECT_EQ(a_.IndexEvenement, 0);
        EXPECT_EQ(a_.EnBoucle, 0);
        EXPECT_TRUE(appliques_.empty());
    }
}

// An application that stops the run (its box clicks "Arrêt") leaves the step to finish its
// bookkeeping: the line is shown and the position moves on, but no interval is set, no next step
// comes, and a loop's last event ends the run instead of starting a new pass.
TEST_F(Automate, RunStoppedWhileApplyingFinishesTheStepWithoutAnInterval) {
    struct Cas {
        const char* nom;
        bool absolu;
        int32_t index;  // the slot the stopped step applies
        int32_t indexApres;
        bool finCycle;
    } cas[] = {
        {"relative, first of two", false, 0, 1, false},
        {"relative loop, last", false, 1, 0, true},
        {"absolute", true, 0, 1, false},
    };
    Liste({Ev(0, 0, 0, 0), Ev(0, 0, 0, 0)});
    heure_ = Heure(0, 0, 0, 0);
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        a_ = AUTOMATE{};
        a_.Absolu = c.absolu;
        a_.IndexEvenement = c.index;
        Demarre(true);
        const FINPAS fin = Pas(/*arrete=*/true);
        EXPECT_EQ(fin.intervalleMs, -1);
        EXPECT_EQ(fin.prochainMs, kJamais);
        EXPECT_EQ(fin.ligne, c.absolu ? 0 : c.index + 1);
        EXPECT_EQ(a_.IndexEvenement, c.indexApres);
        EXPECT_EQ(fin.finCycle, c.finCycle);
        EXPECT_EQ(a_.RepriseBoucle, 0);
        EXPECT_EQ(a_.DemandeArret, 1);
    }
}

TEST_F(Automate, IntervalsAndDeadlines) {
    struct Cas {
        const char* nom;
        EVENEMENT e;
        bool windows9x;
        int32_t intervalle;
        int64_t prochain;  // after the first event, applied at 1001 with a 3 ms exchange: the
                           // start (1000) plus its duration
    } cas[] = {
        {"1 s 5 tenths", Ev(0, 0, 1, 5), false, 1500, 2500},
        {"1 s 5 tenths on the 9x family", Ev(0, 0, 1, 5), true, 1230, 2230},
        {"hours and minutes uncorrected", Ev(1, 2, 0, 0), true, 3720000, 3721000},
        {"0 stalls the run", Ev(0, 0, 0, 0), false, 0, kJamais},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        Liste({c.e, c.e});
        a_ = AUTOMATE{};
        a_.Windows9x = c.windows9x;
        maintenant_ = 1000;
        echange_ = 3;
        Demarre(false);
        const FINPAS fin = Pas();
        EXPECT_EQ(fin.intervalleMs, c.intervalle);
        EXPECT_EQ(fin.prochainMs, c.prochain);
        EXPECT_FALSE(fin.finCycle);
    }
}

TEST_F(Automate, StepByStepAppliesTheCurrentRowAndStopsAdvancingAtRow1000) {
    ListePleine(Ev(0, 0, 1, 0));
    liste_[4].NoLigne = 0;  // the slot decides, not the list: row 6 still holds an event
    struct Cas {
        int rangee;
        int32_t applique;
        int32_t suivante;
    } cas[] = {
        {0, -1, 0},       {1, 0, 2},      {4, 3, 5},       {5, -1, 0},    {6, 5, 7},
        {999, 998, 1000}, {1000, 999, 0}, {1001, 1000, 0}, {1002, -1, 0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.rangee);
        const PASAPAS pas = PasAPas(liste_.data(), c.rangee);
        EXPECT_EQ(pas.applique, c.applique);
        EXPECT_EQ(pas.rangee, c.suivante);
    }
}
