// The sequence window against the simulated supply: the table, the time modes, the runner and
// the sequence files.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <chrono>
#include <cstring>
#include <mutex>

#include "fenetres.h"
#include "form1.h"
#include "gui/filedialogrecorder.h"
#include "gui/vcltimer.h"
#include "link/form5.h"
#include "programme.h"
#include "sequence/form7.h"
#include "sequence/liste.h"
#include "system/clock.h"

using Cmds = std::vector<std::string>;
using Horloge = std::chrono::steady_clock;

namespace {

// Compared whole with the recorded box text when the link is lost, so a change to one accent or
// space in the program's message fails that test.
const char* const kPerdue = "L'alimentation n'est pas connectée ! Vérifier les connections";

// Setpoints only (letter, sign, two digits), as the supply received them, with their times.
class Chronologie {
  public:
    // Times count in milliseconds from here, not from the start of a run, so a test builds this
    // object just before it clicks a start button. The start time is set before the callback goes
    // in, because the callback subtracts it.
    explicit Chronologie(alimsim::PtyServer& supply) : supply_(supply) {
        debut_ = Horloge::now();
        supply.setOnCommand([this] {
            // The time is taken before the command list is copied and the lock is awaited, so
            // neither delay is added to the recorded moment.
            const auto t = Horloge::now();
            const std::vector<std::string> c = supply_.commands();
            std::lock_guard<std::mutex> verrou(m_);
            // Keeps "C+0a", which has four characters and a sign in second place, and drops
            // queries such as "C?" and "r?". The empty test must come first, since back() on an
            // empty vector is undefined.
            if (!c.empty() && c.back().size() == 4 && (c.back()[1] == '+' || c.back()[1] == '-'))
                recu_.push_back(
                    {c.back(), std::chrono::duration<double, std::milli>(t - debut_).count()});
        });
    }
    // The callback holds this object's address. The supply outlives the test's local variables, so
    // without this removal a later command would write into a destroyed object.
    ~Chronologie() { supply_.setOnCommand(nullptr); }
    // Returns a copy made under the lock, so a test can index it while the supply goes on
    // receiving. Two calls can therefore give lists of different lengths during a run.
    std::vector<std::pair<std::string, double>> Recu() {
        std::lock_guard<std::mutex> verrou(m_);
        return recu_;
    }
    Cmds Consignes() {
        Cmds c;
        for (const auto& [cmd, t] : Recu()) c.push_back(cmd);
        return c;
    }

  private:
    alimsim::PtyServer& supply_;
    Horloge::time_point debut_;
    // Guards recu_ against the supply's callback adding an entry while a test reads it.
    std::mutex m_;
    std::vector<std::pair<std::string, double>> recu_;
};

// The two fixed clocks read plain globals, so a test moves time by writing g_heure or g_ms. Time
// stands still between writes, which is what makes exact deadlines checkable.
SYSTEMTIME g_heure{};
void HeureFixe(SYSTEMTIME* t) { *t = g_heure; }
int64_t g_ms = 0;
int64_t HorlogeFixe() { return g_ms; }

}  // namespace

// The empty fixtures take all their behaviour from Programme and serve to group the tests by name.
// SequenceDeroulement alone adds a teardown, because its tests replace clocks and leave run
// positions behind.
class SequenceTable : public Programme {};
class SequenceTemps : public Programme {};
class SequenceDeroulement : public Programme {
  protected:
    // Puts back the real clocks and zeroes the run position, which are globals and would otherwise
    // reach the next test: a run closed midway would make the next one begin in the middle of its
    // list. It is done here rather than at the end of each test so that it also happens after a
    // failed ASSERT.
    void TearDown() override {
        HeureLocaleSequence = GetLocalTime;
        HorlogeSequence = MonotonicMs;
        IndexEvenement = 0;
        RepriseBoucle = 0;
        Programme::TearDown();
    }
};
class SequenceFichiers : public Programme {};
class LiaisonEvenement : public Programme {};

// The arguments of Ev are hours, minutes, seconds, tenths, output letter, sign and value in
// tenths: 125 with '+' shows as "+12.5". The sign is a separate byte, so a value of 0 can still
// show as "-0.0".
TEST_F(SequenceTable, CellsShowTimeLetterAndSignedValue) {
    Connecte();
    Liste(
        {Ev(12, 5, 0, 0, 'C', '-', 5), Ev(0, 0, 1, 5, 'A', '+', 125), Ev(0, 0, 0, 0, 'B', '-', 0)});
    EXPECT_EQ(Cellule(1, 1), "12: 5: 0: 0");
    EXPECT_EQ(Cellule(1, 3), "-0.5");
    EXPECT_EQ(Cellule(2, 2), "A");
    EXPECT_EQ(Cellule(2, 3), "+12.5");
    EXPECT_EQ(Cellule(3, 3), "-0.0");
    // Cellule counts rows from 1 but the header items count from 0, so item 2 is the third event's
    // number and item 3 belongs to the first row with no event.
    EXPECT_EQ(Form7->Table2->verticalHeaderItem(2)->text().toStdString(), "3");
    EXPECT_TRUE(Form7->Table2->verticalHeaderItem(3)->text().isEmpty());
    EXPECT_EQ(Cellule(4, 1), "");
    EXPECT_EQ(Form7->Table2->horizontalHeaderItem(0)->text().toStdString(), "DUREE");
    // The work record holds the last listed event after a refresh.
    EXPECT_EQ(Form1->EvenementCourant->NoLigne, 3);
}

// InsereLigne takes its event from the work record, which a table refresh overwrites with the last
// listed event. The record is therefore filled after Liste, not before.
TEST_F(SequenceTable, InsertionAtTheCurrentRowAndTheCapacityBox) {
    Connecte();
    Liste({Ev(0, 0, 1, 0, 'A', '+', 10), Ev(0, 0, 1, 0, 'A', '+', 20)});
    *Form1->EvenementCourant = Ev(0, 0, 2, 0, 'C', '-', 30);
    Form7->FixeRangeeCourante(1);
    Form7->InsereLigne();
    Form7->AfficheTable();
    // The new event takes row 1 and the old first event moves down to row 2, so insertion goes
    // before the current row, not after it.
    EXPECT_EQ(Cellule(1, 3), "-3.0");
    EXPECT_EQ(Cellule(2, 3), "+1.0");
    EXPECT_EQ(NombreEvenements(Form1->Evenements), 3);

    // A full list: the box, and nothing changes.
    for (int k = 0; k < kNombreEvenements; ++k) {
        // Slots are filled directly and numbered from 1, since the number in NoLigne is what makes
        // a slot count as listed. With all of them numbered there is no free slot left for the
        // insertion.
        Form1->Evenements[k] = Ev(0, 0, 1, 0, 'B', '+', 20);
        Form1->Evenements[k].NoLigne = k + 1;
    }
    std::vector<EVENEMENT> avant(Form1->Evenements, Form1->Evenements + kNombreEvenements);
    Form7->InsereLigne();
    EXPECT_EQ(Textes(boxes), (Cmds{"Le nombre d'événement est limité à 1001. Avant d'ajouter un "
                                   "nouvel événement, supprimer une ligne."}));
    EXPECT_EQ(boxes.last().caption, "Dépassement de capacité");
    // Compares the raw bytes of the whole array, so a refused insertion that had shifted or
    // renumbered even one slot would show.
    EXPECT_EQ(std::memcmp(avant.data(), Form1->Evenements, sizeof Form1->Evenements), 0);
}

TEST_F(SequenceTable, LeftPressSendsTheRowRightPressAsksBeforeDeleting) {
    Connecte();
    Liste(
        {Ev(0, 0, 1, 0, 'C', '+', 50), Ev(0, 0, 1, 0, 'C', '-', 32), Ev(0, 0, 1, 0, 'B', '+', 33)});
    Form7->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form7));
    QWidget* grille = Form7->Table2->viewport();
    // Takes a row number counted from 1, as the program does, and turns it into the model's index
    // from 0. The point is in viewport coordinates, which is why the clicks go to the viewport and
    // not to the table.
    auto centre = [&](int rangee) {
        return Form7->Table2->visualRect(Form7->Table2->model()->index(rangee - 1, 1)).center();
    };

    OublieCommandes();
    QTest::mouseClick(grille, Qt::LeftButton, Qt::NoModifier, centre(2));
    // The value travels as two hexadecimal digits: 32 tenths is 20 in hexadecimal, hence "C-20"
    // for -3.2. The query after it reads the output back.
    EXPECT_EQ(Commandes(), (Cmds{"C-20", "C?"}));
    EXPECT_EQ(Form7->LabelNoLigne->text().toStdString(), "2");

    // Right press over row 3 while row 2 is current: row 3 is proposed; No keeps it.
    boxes.answerNext(IDNO);
    // The answer is queued before the click because the box opens and is answered inside the
    // click's own handling.
    QTest::mouseClick(grille, Qt::RightButton, Qt::NoModifier, centre(3));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, "Voulez-vous supprimer la ligne n°3 ?");
    EXPECT_EQ(boxes.last().caption, "SUPPRESSION");
    // MB_DEFBUTTON2 makes No the default button, so pressing Enter by reflex keeps the row.
    EXPECT_EQ(boxes.last().flags, UINT(MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2 | MB_TASKMODAL));
    EXPECT_EQ(NombreEvenements(Form1->Evenements), 3);
    boxes.answerNext(IDYES);
    QTest::mouseClick(grille, Qt::RightButton, Qt::NoModifier, centre(1));
    EXPECT_EQ(NombreEvenements(Form1->Evenements), 2);
    // With row 1 deleted, the event that was second moves up, so row 1 now shows its -3.2.
    EXPECT_EQ(Cellule(1, 3), "-3.2");

    // Right press with an empty current row: nothing is asked.
    Form7->FixeRangeeCourante(10);
    // Only two events are left, so row 10 is empty. The click still lands on row 1, which has an
    // event, so it is the current row and not the row under the pointer that decides whether to
    // ask.
    boxes.clear();
    QTest::mouseClick(grille, Qt::RightButton, Qt::NoModifier, centre(1));
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(NombreEvenements(Form1->Evenements), 2);
    Form7->hide();
}

// The header row, the line-number column and their corner act as a cell for the left button: the
// current row's event goes again. The right button deletes nothing there.
TEST_F(SequenceTable, PressOnTheHeadersAppliesTheCurrentRowAndDeletesNothing) {
    Connecte();
    Liste({Ev(0, 0, 1, 0, 'C', '+', 50), Ev(0, 0, 1, 0, 'C', '-', 32)});
    Form7->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form7));
    Form7->FixeRangeeCourante(2);
    QHeaderView* colonnes = Form7->Table2->horizontalHeader();
    QHeaderView* numeros = Form7->Table2->verticalHeader();
    // Qt gives no accessor for the table's corner button, so it is looked up as the table's direct
    // child of button type.
    auto* coin = Form7->Table2->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(coin, nullptr);
    const struct {
        const char* nom;
        QWidget* zone;
        QPoint point;
    } zones[] = {
        {"header row", colonnes->viewport(), QPoint(colonnes->sectionViewportPosition(1) + 10, 5)},
        // Over row 1's number, which does not make row 1 current.
        {"line number", numeros->viewport(), QPoint(5, numeros->sectionViewportPosition(0) + 5)},
        {"corner", coin, QPoint(3, 3)},
    };
    for (const auto& z : zones) {
        SCOPED_TRACE(z.nom);
        // The label is reset before each press, so the "2" expected below can only come from this
        // press and not from the zone tried before.
        Form7->LabelNoLigne->setText(QStringLiteral("0"));
        OublieCommandes();
        QTest::mouseClick(z.zone, Qt::LeftButton, Qt::NoModifier, z.point);
        EXPECT_EQ(Commandes(), (Cmds{"C-20", "C?"}));
        EXPECT_EQ(Form7->LabelNoLigne->text().toStdString(), "2");
        EXPECT_EQ(Form7->RangeeCourante(), 2);

        OublieCommandes();
        boxes.clear();
        QTest::mouseClick(z.zone, Qt::RightButton, Qt::NoModifier, z.point);
        EXPECT_EQ(boxes.count(), 0u);
        EXPECT_TRUE(Commandes().empty());
        EXPECT_EQ(NombreEvenements(Form1->Evenements), 2);
        EXPECT_EQ(Form7->RangeeCourante(), 2);
    }
    Form7->hide();
}

// Clearing makes the count 0 but leaves the old values in the array, so the content of Valeur
// cannot tell whether a slot is in use; NombreEvenements must be asked.
TEST_F(SequenceTable, ClearingKeepsTheSlotsButListsNothing) {
    Connecte();
    Liste({Ev(0, 0, 1, 0, 'A', '+', 10), Ev(0, 0, 1, 0, 'A', '+', 20)});
    Form7->LabelNoLigne->setText(QStringLiteral("2"));
    Form7->BitBtn1->click();
    EXPECT_EQ(NombreEvenements(Form1->Evenements), 0);
    EXPECT_EQ(Form1->Evenements[1].Valeur, 20);
    EXPECT_EQ(Cellule(1, 1), "");
    EXPECT_EQ(Form7->LabelNoLigne->text().toStdString(), "0");
}

TEST_F(SequenceTemps, SwitchToAbsoluteChecksEveryTimeOfDay) {
    Connecte();
    struct Cas {
        const char* nom;
        std::vector<EVENEMENT> liste;
        const char* boite;  // null: accepted
    } cas[] = {
        {"third event at 24 h",
         {Ev(1, 0, 0, 0, 'A', '+', 1), Ev(2, 0, 0, 0, 'A', '+', 1), Ev(24, 0, 0, 0, 'A', '+', 1)},
         "Erreur à la ligne 3"},
        {"75 s", {Ev(0, 0, 75, 0, 'A', '+', 1)}, "Erreur à la ligne 1"},
        {"empty list", {}, nullptr},
        {"valid", {Ev(0, 0, 1, 0, 'A', '+', 1), Ev(23, 59, 59, 9, 'B', '+', 20)}, nullptr},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // An accepted case leaves absolute mode on, so each case goes back to relative before its
        // list is built; otherwise the button would switch the other way.
        Form7->MenuTempoTempsRelatif->trigger();
        EffaceListe(Form1->Evenements);
        for (std::size_t k = 0; k < c.liste.size(); ++k) {
            Form1->Evenements[k] = c.liste[k];
            Form1->Evenements[k].NoLigne = static_cast<int>(k) + 1;
            // A known Mode in each listed event lets the refusal branch show that the bytes were
            // not already rewritten when the bad line was found.
            Form1->Evenements[k].Mode = kModeRelatif;
        }
        Form7->AfficheTable();
        boxes.clear();
        Form7->Button1->click();
        if (c.boite) {
            EXPECT_EQ(Textes(boxes), Cmds{c.boite});
            EXPECT_EQ(boxes.last().caption, "Format de temps");
            EXPECT_TRUE(Form7->MenuTempoTempsRelatif->isChecked());
            EXPECT_FALSE(Form7->MenuTempoTempsAbsolu->isChecked());
            EXPECT_EQ(Form1->Evenements[0].Mode, kModeRelatif);
            EXPECT_TRUE(Form7->ButtonDepartSequenceBoucle->isEnabled());
        } else {
            EXPECT_EQ(boxes.count(), 0u);
            EXPECT_TRUE(Form7->MenuTempoTempsAbsolu->isChecked());
            EXPECT_FALSE(Form7->MenuTempoTempsRelatif->isChecked());
            EXPECT_EQ(Form7->Button1->text().toStdString(), "Absolu");
            EXPECT_EQ(Form7->LabelModeTemps->text().toStdString(), "ABSOLU");
            EXPECT_EQ(Form7->Table2->horizontalHeaderItem(0)->text().toStdString(), "HEURE");
            EXPECT_FALSE(Form7->ButtonDepartSequenceBoucle->isEnabled());
            // The switch writes Mode in the whole array, unused slots included, so this checks all
            // of them. ASSERT stops at the first wrong slot instead of printing up to 1001
            // failures.
            for (const EVENEMENT& e : Form1->Evenements) ASSERT_EQ(e.Mode, kModeAbsolu);
        }
    }
    // And back: every Mode byte 1, the loop allowed again, the times unchanged.
    Form7->Button1->click();
    EXPECT_TRUE(Form7->MenuTempoTempsRelatif->isChecked());
    EXPECT_TRUE(Form7->ButtonDepartSequenceBoucle->isEnabled());
    for (const EVENEMENT& e : Form1->Evenements) ASSERT_EQ(e.Mode, kModeRelatif);
    EXPECT_EQ(Form1->Evenements[1].Heure, 23);
    EXPECT_EQ(Form7->Table2->horizontalHeaderItem(0)->text().toStdString(), "DUREE");
}

TEST_F(SequenceDeroulement, RelativeSingleRunKeepsOrderAndSpacingThenEnds) {
    Connecte();
    Liste(
        {Ev(0, 0, 0, 3, 'C', '+', 10), Ev(0, 0, 0, 3, 'C', '+', 20), Ev(0, 0, 0, 3, 'C', '+', 30)});
    // Built before the click, so its zero lies slightly before the run's start. The measured times
    // can only come out longer for it, which keeps the lower bounds below valid.
    Chronologie chrono(supply);
    int tics = 0;
    QObject::connect(Form7->Timer, &VclTimer::timer, Form7, [&] { ++tics; });
    Form7->ButtonDepartSequence->click();
    EXPECT_FALSE(Form7->ButtonDepartSequence->isEnabled());
    EXPECT_FALSE(Form7->BitBtn1->isEnabled());
    ASSERT_TRUE(Attend([&] { return !Form7->Timer->enabled(); }, 5000));
    const auto recu = chrono.Recu();
    ASSERT_EQ(chrono.Consignes(), (Cmds{"C+0a", "C+14", "C+1e"}));
    // Each event is due its planned moment after the start, so however late a busy machine
    // runs a tick, event i + 1 comes no sooner than 300 i ms after the start (1 ms for the
    // clock's rounding). The pace is the program's: one tick per event.
    for (int i = 1; i < 3; ++i) EXPECT_GE(recu[i].second, 300 * i - 1) << i;
    // Three ticks for three events means that the third tick both sends the last event and ends
    // the run: the last duration is not waited out in a single run.
    EXPECT_EQ(tics, 3);
    EXPECT_EQ(Form7->LabelNoLigne->text().toStdString(), "3");
    // The current row goes back to 1 for the next start, while the label keeps the number of the
    // last event applied.
    EXPECT_EQ(Form7->RangeeCourante(), 1);
    EXPECT_TRUE(Form7->ButtonDepartSequence->isEnabled());
    EXPECT_TRUE(Form7->Table2->isEnabled());
    EXPECT_EQ(IndexEvenement, 0);
}

// A relative run arms its timer for the deadlines of the run's time base, read on the clock the
// test sets, the ticks stepped by hand: the exchange's time never adds up, a late tick leaves the
// next deadline where the plan puts it, a tick a whole step late moves the base instead of
// rushing, and a duration of 0 leaves the timer on and silent.
TEST_F(SequenceDeroulement, RelativeRunArmsTheTimerForTheTimeBasesDeadlines) {
    Connecte();
    Liste({Ev(0, 0, 0, 1, 'C', '+', 10), Ev(0, 0, 0, 2, 'C', '+', 20), Ev(0, 0, 0, 1, 'C', '+', 30),
           Ev(0, 0, 0, 1, 'C', '+', 40), Ev(0, 0, 0, 0, 'C', '+', 50),
           Ev(0, 0, 0, 1, 'C', '+', 60)});
    // Only the test steps the runner, at the moments it chooses.
    QObject::disconnect(Form7->Timer, &VclTimer::timer, Form7, &TForm7::TimerTimer);
    // A destructor makes the reconnection, so the runner gets its timer back even when an ASSERT
    // leaves the test early.
    struct Rebranche {
        ~Rebranche() {
            QObject::connect(Form7->Timer, &VclTimer::timer, Form7, &TForm7::TimerTimer);
        }
    } rebranche;
    HorlogeSequence = HorlogeFixe;
    // Must be set before the click, because the start reads this clock: the first tick is due 1 ms
    // later, at 10001.
    g_ms = 10000;
    Chronologie chrono(supply);
    Form7->ButtonDepartSequence->click();
    ASSERT_TRUE(Form7->Timer->enabled());
    EXPECT_EQ(Form7->Timer->interval(), 1);
    EXPECT_EQ(Form7->EcheanceSequenceMs, 10001);
    // A deadline is the base 10010, plus the next event's planned moment, plus the move so far.
    // After event 2 that is 10010 + 300 = 10310, 160 ms from the clock at 10150. Event 3 then runs
    // at 10410, 100 ms late and as long as its own duration, so the base moves by 100 and the next
    // deadline is 10010 + 400 + 100 = 10510.
    struct Etape {
        int64_t a;         // the clock at the tick
        int64_t echeance;  // the deadline the timer is then armed for
        int intervalle;    // from the clock after the exchange, which the test holds still
        int64_t retenu;    // the base's move so far
    } etapes[] = {
        // Event 1 (0.1 s) 10 ms after the start: the start's own cost is not caught up, the
        // base is the first event's moment.
        {10010, 10110, 100, 0},
        {10150, 10310, 160, 0},    // event 2 (0.2 s) 40 ms late: event 3 stays due at 10310
        {10410, 10510, 100, 100},  // event 3 (0.1 s) a whole step late: the base moves
        {10510, 10610, 100, 100},  // event 4 on the moved base
    };
    int k = 0;
    for (const Etape& e : etapes) {
        SCOPED_TRACE(k++);
        g_ms = e.a;
        Form7->TimerTimer();
        ASSERT_TRUE(Form7->Timer->enabled());
        EXPECT_EQ(Form7->EcheanceSequenceMs, e.echeance);
        EXPECT_EQ(Form7->Timer->interval(), e.intervalle);
        EXPECT_TRUE(Form7->Timer->isArmed());
        // Separates a real move of the base from a late tick: 40 ms late at event 2 leaves it at
        // 0, and 100 ms late at event 3 makes it 100.
        EXPECT_EQ(ChronoSequence.retenuMs, e.retenu);
    }
    // Event 5 lasts 0: the run stalls, on and silent, until "Arrêt".
    g_ms = 10610;
    Form7->TimerTimer();
    EXPECT_TRUE(Form7->Timer->enabled());
    // Enabled and armed are two different states here. A stalled run still counts as running, so
    // the test for its end must be enabled(), not isArmed().
    EXPECT_FALSE(Form7->Timer->isArmed());
    EXPECT_EQ(Form7->EcheanceSequenceMs, kJamais);
    // Event 5's setpoint, 50 or 32 in hexadecimal, is sent before the stall. Event 6 would be
    // "C+3c" and does not appear.
    EXPECT_EQ(chrono.Consignes(), (Cmds{"C+0a", "C+14", "C+1e", "C+28", "C+32"}));
    // The report keeps the plan and says how far the base moved from event 3 on.
    ASSERT_EQ(RapportSequence.Nombre(), 5u);
    // Sums of the durations before each event: 0, then 0.1 s, 0.3 s, 0.4 s and 0.5 s. The plan
    // stays free of delays, and the array of moves carries them separately.
    const int64_t prevus[] = {0, 100, 300, 400, 500};
    const int64_t retenus[] = {0, 0, 100, 100, 100};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(RapportSequence.Ligne(i).prevuMs, prevus[i]) << i;
        EXPECT_EQ(RapportSequence.Ligne(i).retenuMs, retenus[i]) << i;
    }
    Form7->ButtonFinSequence->click();
    EXPECT_FALSE(Form7->Timer->enabled());
}

TEST_F(SequenceDeroulement, LoopRunStartsAgainAfterTheLastDurationUntilStopped) {
    Connecte();
    Liste({Ev(0, 0, 0, 2, 'C', '+', 10), Ev(0, 0, 0, 1, 'C', '-', 10)});
    Chronologie chrono(supply);
    Form7->ButtonDepartSequenceBoucle->click();
    // Five setpoints cover two full turns and the start of a third, so both the gap inside a turn
    // and the gap across the return to event 1 are seen twice.
    ASSERT_TRUE(Attend([&] { return chrono.Recu().size() >= 5; }, 5000));
    Form7->ButtonFinSequence->click();
    const auto recu = chrono.Recu();
    const Cmds attendu = {"C+0a", "C-0a", "C+0a", "C-0a", "C+0a"};
    const Cmds consignes = chrono.Consignes();
    // The loop may send a sixth setpoint before the stop takes effect, so only the first five are
    // compared.
    ASSERT_GE(consignes.size(), 5u);
    EXPECT_EQ(Cmds(consignes.begin(), consignes.begin() + 5), attendu);
    // A at 0, B at 200 ms, A at 300 ms, B at 500 ms, A at 600 ms.
    const double attendus[] = {200, 100, 200, 100};
    // These are gaps between neighbours, not times from the start. An event that comes late
    // shortens the gap after it, hence the 30 ms allowed below each expected duration.
    for (int i = 1; i < 5; ++i)
        EXPECT_GE(recu[i].second - recu[i - 1].second, attendus[i - 1] - 30) << i;
    EXPECT_FALSE(Form7->Timer->enabled());
    EXPECT_EQ(Form7->EnBoucle, 0);
}

// The stop button forgets the position, so the second start sends "C+0a" again. Event 2 lasts 5 s,
// which leaves ample time to stop before event 3 could go out.
TEST_F(SequenceDeroulement, StopThenStartBeginsAgainAtEventOne) {
    Connecte();
    Liste(
        {Ev(0, 0, 0, 2, 'C', '+', 10), Ev(0, 0, 5, 0, 'C', '+', 20), Ev(0, 0, 1, 0, 'C', '+', 30)});
    Chronologie chrono(supply);
    Form7->ButtonDepartSequence->click();
    ASSERT_TRUE(Attend([&] { return chrono.Recu().size() >= 2; }, 3000));
    Form7->ButtonFinSequence->click();
    Form7->ButtonDepartSequence->click();
    ASSERT_TRUE(Attend([&] { return chrono.Recu().size() >= 3; }, 3000));
    Form7->ButtonFinSequence->click();
    // Event 2 follows 200 ms later; a busy machine may let it in before the stop.
    const Cmds consignes = chrono.Consignes();
    ASSERT_GE(consignes.size(), 3u);
    EXPECT_EQ(Cmds(consignes.begin(), consignes.begin() + 3), (Cmds{"C+0a", "C+14", "C+0a"}));
}

// Closing the window stops the timer but keeps the position, unlike the stop button. The third
// setpoint is therefore "C+1e", event 3, and not "C+0a".
TEST_F(SequenceDeroulement, CloseMidRunThenStartGoesOnWithTheNextEvent) {
    Connecte();
    Liste(
        {Ev(0, 0, 0, 2, 'C', '+', 10), Ev(0, 0, 5, 0, 'C', '+', 20), Ev(0, 0, 1, 0, 'C', '+', 30)});
    Chronologie chrono(supply);
    Form7->ButtonDepartSequence->click();
    ASSERT_TRUE(Attend([&] { return chrono.Recu().size() >= 2; }, 3000));
    Form7->Quitter1->trigger();
    EXPECT_FALSE(Form7->Timer->enabled());
    Form7->ButtonDepartSequence->click();
    // The 3 s limit is shorter than event 2's 5 s, so the new start must send event 3 without
    // waiting for the rest of that duration.
    ASSERT_TRUE(Attend([&] { return chrono.Recu().size() >= 3; }, 3000));
    Form7->ButtonFinSequence->click();
    EXPECT_EQ(chrono.Consignes(), (Cmds{"C+0a", "C+14", "C+1e"}));
}

// 151 tenths is one above what output C accepts. With the warning option on, the run ends at that
// event with the box and sends nothing; with it off, the event is passed over and event 2 goes out
// as "C+14".
TEST_F(SequenceDeroulement, OutOfRangeEventStopsWithTheBoxOrIsSkipped) {
    for (bool avertit : {true, false}) {
        SCOPED_TRACE(avertit);
        // Windows left by the pass before are destroyed, so that its option and run state do not
        // reach this one.
        if (Form1) DetruitFenetres();
        Connecte();
        Form5->OptionsAffDep->setChecked(avertit);
        Liste({Ev(0, 0, 0, 1, 'C', '+', 151), Ev(0, 0, 0, 1, 'C', '+', 20)});
        Chronologie chrono(supply);
        boxes.clear();
        Form7->ButtonDepartSequence->click();
        ASSERT_TRUE(Attend([&] { return !Form7->Timer->enabled(); }, 3000));
        if (avertit) {
            EXPECT_EQ(Textes(boxes), Cmds{"Hors caractéristiques !"});
            EXPECT_EQ(boxes.last().caption, "DEPASSEMENT");
            EXPECT_TRUE(boxes.last().hasHelp());
            EXPECT_TRUE(chrono.Consignes().empty());
        } else {
            EXPECT_EQ(boxes.count(), 0u);
            EXPECT_EQ(chrono.Consignes(), Cmds{"C+14"});
        }
    }
}

TEST_F(SequenceDeroulement, StartingTurnsTheShortCircuitTestOffWithItsBox) {
    Connecte();
    Form5->OptionsIcc->click();
    // The box and the switching off mean something only if the short-circuit test was really
    // running, hence an ASSERT.
    ASSERT_TRUE(Form1->TimerIcc->enabled());
    Liste({Ev(0, 0, 0, 1, 'C', '+', 10)});
    Form7->ButtonDepartSequenceBoucle->click();
    Form7->ButtonFinSequence->click();
    EXPECT_EQ(Textes(boxes), Cmds{"Le test de court-circuit est désactivé!"});
    EXPECT_EQ(boxes.last().caption, "TEST DE COURT-CIRCUIT");
    EXPECT_EQ(boxes.last().icon(), UINT(MB_ICONWARNING));
    EXPECT_FALSE(Form5->OptionsIcc->isChecked());
    EXPECT_FALSE(Form1->TimerIcc->enabled());
    // The short-circuit test is already off, so this second start has nothing to turn off and the
    // count of boxes stays at 1.
    Form7->ButtonDepartSequence->click();
    Form7->ButtonFinSequence->click();
    EXPECT_EQ(boxes.count(), 1u);
}

// Events are matched by tenth of a second, with the milliseconds cut and not rounded: 400 ms is
// tenth 4 and too early, while 599 ms is still tenth 5. Two events with the same time both go out,
// in list order.
TEST_F(SequenceDeroulement, AbsoluteModeAppliesEachEventAtItsTenth) {
    Connecte();
    Liste({Ev(10, 0, 0, 5, 'C', '+', 10), Ev(10, 0, 0, 5, 'C', '+', 20),
           Ev(10, 0, 1, 0, 'C', '+', 30)});
    Form7->MenuTempoTempsAbsolu->trigger();
    ASSERT_TRUE(Form7->MenuTempoTempsAbsolu->isChecked());
    HeureLocaleSequence = HeureFixe;
    g_heure = {};
    g_heure.wHour = 10;
    g_heure.wSecond = 0;
    g_heure.wMilliseconds = 400;  // a tenth early
    Chronologie chrono(supply);
    Form7->ButtonDepartSequence->click();
    // Gives the timer time to tick while the clock stands at the wrong tenth; checking at once
    // would pass even if the run ignored the time.
    QTest::qWait(50);
    EXPECT_TRUE(chrono.Consignes().empty());
    g_heure.wMilliseconds = 599;  // the tenth of the first two
    ASSERT_TRUE(Attend([&] { return chrono.Recu().size() >= 2; }, 2000));
    EXPECT_EQ(chrono.Consignes(), (Cmds{"C+0a", "C+14"}));
    g_heure.wSecond = 1;
    g_heure.wMilliseconds = 0;
    ASSERT_TRUE(Attend([&] { return !Form7->Timer->enabled(); }, 2000));
    EXPECT_EQ(chrono.Consignes(), (Cmds{"C+0a", "C+14", "C+1e"}));
    EXPECT_TRUE(Form7->ButtonDepartSequence->isEnabled());
}

// A step normally has a next row to go to, but here it must stay on 1000. Row 1001 is the last
// slot of the array and empty, so a step there sends nothing.
TEST_F(SequenceDeroulement, StepByStepOnRow1000AppliesItAndStaysThere) {
    Connecte();
    for (int k = 0; k < 1000; ++k) {
        Form1->Evenements[k] = Ev(0, 0, 1, 0, 'C', '+', k % 100);
        Form1->Evenements[k].NoLigne = k + 1;
    }
    Form7->AfficheTable();
    Form7->FixeRangeeCourante(1000);
    OublieCommandes();
    Form7->ButtonPaspPas->click();
    // Slot 999 holds 999 % 100 = 99, which is 63 in hexadecimal. Only the first command is
    // compared, since a query may follow the setpoint.
    EXPECT_EQ(Commandes().front(), "C+63");  // event 1000 holds 99
    EXPECT_EQ(Form7->RangeeCourante(), 1000);
    EXPECT_EQ(Form7->LabelNoLigne->text().toStdString(), "1000");
    Form7->FixeRangeeCourante(1001);
    OublieCommandes();
    Form7->ButtonPaspPas->click();
    EXPECT_TRUE(Commandes().empty());
}

TEST_F(SequenceDeroulement, LostLinkMidRunGivesOneBoxStopsAndKeepsTheList) {
    Connecte();
    Liste(
        {Ev(0, 0, 0, 2, 'C', '+', 10), Ev(0, 0, 0, 2, 'C', '+', 20), Ev(0, 0, 0, 2, 'C', '+', 30)});
    Chronologie chrono(supply);
    // A looped run does not end by itself, so the timer found stopped below was stopped by the
    // loss of the link and not by the end of the list.
    Form7->ButtonDepartSequenceBoucle->click();
    ASSERT_TRUE(Attend([&] { return chrono.Recu().size() >= 1; }, 3000));
    // The supply stays open but stops answering, so the program has to notice the loss from a
    // missing reply.
    supply.with([](alimsim::Engine& e) { return e.faults().silent = true; });
    ASSERT_TRUE(Attend([&] { return Form1->Connecte == 0; }, 5000));
    EXPECT_EQ(Textes(boxes), Cmds{kPerdue});
    EXPECT_FALSE(Form7->Timer->enabled());
    EXPECT_EQ(NombreEvenements(Form1->Evenements), 3);
}

// Three outcomes are told apart by what was sent. A minus and C 15.1 are refused before sending,
// so only the query goes out. B -5.0 is sent and then brings the box. C -15.0 is the limit itself,
// 150 or 96 in hexadecimal, and passes. An unknown letter does nothing at all.
TEST_F(LiaisonEvenement, EventsBecomeSetpointsWithTheirSignedRangeCheck) {
    struct Cas {
        const char* nom;
        EVENEMENT e;
        Cmds envoye;
        Cmds boites;
    } cas[] = {
        {"B minus 5.0", Ev(0, 0, 1, 0, 'B', '-', 50), {"B-32", "B?"}, {"Hors caractéristiques !"}},
        {"A minus: refused unsigned",
         Ev(0, 0, 1, 0, 'A', '-', 5),
         {"A?"},
         {"Hors caractéristiques !"}},
        {"C 15.1", Ev(0, 0, 1, 0, 'C', '+', 151), {"C?"}, {"Hors caractéristiques !"}},
        {"C -15.0", Ev(0, 0, 1, 0, 'C', '-', 150), {"C-96", "C?"}, {}},
        {"unknown output", Ev(0, 0, 1, 0, 'D', '+', 10), {}, {}},
    };
    Connecte();
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        OublieCommandes();
        boxes.clear();
        Form1->AppliqueEvenement(&c.e);
        EXPECT_EQ(Commandes(), c.envoye);
        EXPECT_EQ(Textes(boxes), c.boites);
    }
    // The two refusals share their text but not their caption, "DEPASSEMENT" for the range and
    // "Dépassement" for A's sign, so the caption shows which check spoke.
    boxes.clear();
    const EVENEMENT c151 = Ev(0, 0, 1, 0, 'C', '+', 151);
    Form1->AppliqueEvenement(&c151);
    EXPECT_EQ(boxes.last().caption, "DEPASSEMENT");
    const EVENEMENT aMoins = Ev(0, 0, 1, 0, 'A', '-', 5);
    boxes.clear();
    Form1->AppliqueEvenement(&aMoins);
    EXPECT_EQ(boxes.last().caption, "Dépassement");
}

// An event skipped or refused leaves the held state as the supply has it: its sign is taken
// only with a setpoint the supply accepts. The warnings are off, so nothing reads back.
TEST_F(LiaisonEvenement, SkippedOrRefusedEventsLeaveTheHeldSignAlone) {
    struct Cas {
        const char* nom;
        EVENEMENT e;
        Cmds envoye;
        char signe;  // what C, or B, holds afterwards
        uint32_t valeur;
    } cas[] = {
        {"C minus 15.1, skipped", Ev(0, 0, 1, 0, 'C', '-', 151), {}, '+', 50},
        {"C sign byte neither, skipped", Ev(0, 0, 1, 0, 'C', '#', 20), {}, '+', 50},
        {"B minus 3.0, refused by the supply", Ev(0, 0, 1, 0, 'B', '-', 30), {"B-1e"}, '+', 50},
        {"C minus 2.0, taken", Ev(0, 0, 1, 0, 'C', '-', 20), {"C-14", "C?"}, '-', 20},
    };
    Connecte();
    Form5->OptionsAffDep->setChecked(false);
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // The simulated supply and the program's own copy are both put back to +5.0, because a
        // case that is accepted changes both and the next one must start from the same held state.
        supply.with([](alimsim::Engine& e) {
            for (int i : {1, 2}) {
                e.state().out[i].sign = '+';
                e.state().out[i].value = 50;
            }
            return 0;
        });
        Form1->EtatAlim.SortieB.Signe = Form1->EtatAlim.SortieC.Signe = '+';
        Form1->EtatAlim.SortieB.Valeur = Form1->EtatAlim.SortieC.Valeur = 50;
        OublieCommandes();
        boxes.clear();
        Form1->AppliqueEvenement(&c.e);
        EXPECT_EQ(Commandes(), c.envoye);
        EXPECT_EQ(boxes.count(), 0u);
        // Reads the output the case addresses, so that the refused B event is checked on B and not
        // on an untouched C.
        const SORTIEALIM& s = c.e.Sortie == 'B' ? Form1->EtatAlim.SortieB : Form1->EtatAlim.SortieC;
        EXPECT_EQ(s.Signe, c.signe);
        EXPECT_EQ(s.Valeur, c.valeur);
        EXPECT_EQ(Form1->Connecte, 1);
    }
}

TEST_F(SequenceFichiers, SaveThenLoadGivesTheSameEventsAndTheThirdEventsMode) {
    Connecte();
    Liste({Ev(1, 2, 3, 4, 'A', '+', 10), Ev(0, 0, 1, 0, 'B', '+', 33),
           Ev(23, 0, 0, 0, 'C', '-', 75)});
    Form7->MenuTempoTempsAbsolu->trigger();  // every Mode byte 0
    // Records the file dialogs and replies in their place. Each answer must be queued before the
    // click that opens the dialog.
    FileDialogRecorder dialogues;
    dialogues.answerNext((dossier.path() + QStringLiteral("/essai.seq")).toStdString());
    Form7->ButtonEnregisterFichTBar->click();
    ASSERT_EQ(dialogues.count(), 1u);
    EXPECT_EQ(dialogues.last().title, "Enregistrer sous...");
    EXPECT_EQ(dialogues.last().filter, "Fichiers séquence.(*.seq)|*.seq");
    EXPECT_EQ(dialogues.last().defaultExt, "seq");
    EXPECT_TRUE(dialogues.last().has(FileDialogRequest::OverwritePrompt));
    EXPECT_FALSE(dialogues.last().has(FileDialogRequest::FileMustExist));
    QFile f(dossier.path() + QStringLiteral("/essai.seq"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray image = f.readAll();
    // 1001 records of 32 bytes. The file is the raw image of the array, unused slots included, so
    // a change in the size or field order of EVENEMENT would make saved files unreadable.
    ASSERT_EQ(image.size(), 32032);
    EXPECT_EQ(std::memcmp(image.constData(), Form1->Evenements, 32032), 0);

    // Mode and list are both changed before the load, so the absolute mode and the three events
    // found afterwards can only have come from the file.
    Form7->MenuTempoTempsRelatif->trigger();
    Liste({Ev(0, 0, 9, 0, 'C', '+', 99)});
    OublieCommandes();
    dialogues.answerNext((dossier.path() + QStringLiteral("/essai.seq")).toStdString());
    Form7->ButtonOuvrirFichTBar->click();
    EXPECT_EQ(dialogues.last().title, "Ouvrir...");
    EXPECT_EQ(NombreEvenements(Form1->Evenements), 3);
    EXPECT_EQ(Cellule(3, 3), "-7.5");
    EXPECT_EQ(Form7->RangeeCourante(), 1);
    EXPECT_TRUE(Form7->MenuTempoTempsAbsolu->isChecked());
    EXPECT_EQ(Form1->Connecte, 1);
    EXPECT_EQ(Commandes().front(), "r?");  // the link was opened again
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(SequenceFichiers, ShortLongEmptyAndUnreadableFiles) {
    Connecte();
    // Returns the path for the dialog to give back. The QFile is closed when it leaves scope, so
    // the bytes are on disk before the program opens the file.
    auto ecrit = [&](const char* nom, const QByteArray& octets) {
        QFile f(dossier.path() + "/" + nom);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(octets);
        return (dossier.path() + "/" + nom).toStdString();
    };
    // 106 bytes in all: the last 10 cannot form a record, so three events are expected together
    // with the box for a short file.
    QByteArray trois(3 * 32 + 10, '\0');  // three records and a partial one
    for (int k = 0; k < 3; ++k) {
        EVENEMENT e = Ev(0, 0, 1, 0, 'C', '+', 10 * (k + 1));
        e.NoLigne = k + 1;
        e.Mode = kModeRelatif;
        std::memcpy(trois.data() + 32 * k, &e, 32);
    }
    // Longer than the 32032 bytes of a full array. The surplus is ignored without a box, and the
    // zero bytes after the third record end the list there.
    QByteArray long_(40000, '\0');
    std::memcpy(long_.data(), trois.constData(), 96);
    FileDialogRecorder dialogues;
    struct Cas {
        const char* nom;
        std::string chemin;
        int attendus;
        bool boite;
    } cas[] = {
        {"short", ecrit("court.seq", trois), 3, true},
        {"long", ecrit("long.seq", long_), 3, false},
        {"empty first record", ecrit("vide.seq", QByteArray(32032, '\0')), 0, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Five events are listed before each load, more than any of these files holds, so old
        // events 4 and 5 left behind would give a wrong count.
        Liste({Ev(0, 0, 1, 0, 'A', '+', 1), Ev(0, 0, 1, 0, 'A', '+', 2),
               Ev(0, 0, 1, 0, 'A', '+', 3), Ev(0, 0, 1, 0, 'A', '+', 4),
               Ev(0, 0, 1, 0, 'A', '+', 5)});
        boxes.clear();
        dialogues.answerNext(c.chemin);
        Form7->MenuTempoFichierOuvrir->trigger();
        EXPECT_EQ(NombreEvenements(Form1->Evenements), c.attendus);
        EXPECT_EQ(boxes.count(), c.boite ? 1u : 0u);
        if (c.boite) {
            EXPECT_EQ(boxes.last().caption, "Fichier séquence");
        }
    }

    // A file that cannot be read leaves the array exactly as it was; the link is opened again.
    Liste({Ev(0, 0, 1, 0, 'A', '+', 1), Ev(0, 0, 1, 0, 'A', '+', 2)});
    // A copy of the full array, not just of the two listed events, so a failed load that had
    // cleared the unused slots first would also be caught.
    std::vector<EVENEMENT> avant(Form1->Evenements, Form1->Evenements + kNombreEvenements);
    boxes.clear();
    dialogues.answerNext((dossier.path() + "/absent.seq").toStdString());
    Form7->MenuTempoFichierOuvrir->trigger();
    EXPECT_EQ(std::memcmp(avant.data(), Form1->Evenements, sizeof Form1->Evenements), 0);
    EXPECT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().caption, "Fichier séquence");
    EXPECT_EQ(Form1->Connecte, 1);

    // Cancelled: the link is still closed and opened again, the table shown again.
    OublieCommandes();
    dialogues.cancelNext();
    Form7->MenuTempoFichierOuvrir->trigger();
    EXPECT_EQ(Commandes().front(), "r?");
    EXPECT_EQ(Cellule(2, 3), "+0.2");
    EXPECT_EQ(Form7->Table2->horizontalHeaderItem(0)->text().toStdString(), "DUREE");

    // With nothing listed there is no mode to take: the one in force stays.
    Form7->BitBtn1->click();
    *Form1->EvenementCourant = EVENEMENT{};  // a Mode byte of 0
    dialogues.cancelNext();
    Form7->MenuTempoFichierOuvrir->trigger();
    // A Mode byte of 0 stands for absolute, so taking the mode from the blank work record would
    // have unticked this entry.
    EXPECT_TRUE(Form7->MenuTempoTempsRelatif->isChecked());
}

// Without the mode written by the insertion, the new slot would keep the record's 0 and be marked
// absolute in a list that runs by durations.
TEST_F(SequenceTable, AnInsertedEventTakesTheModeInForce) {
    Connecte();
    EffaceListe(Form1->Evenements);
    *Form1->EvenementCourant = Ev(0, 0, 1, 0, 'C', '+', 10);  // its Mode byte is 0
    Form7->FixeRangeeCourante(1);
    Form7->InsereLigne();
    EXPECT_EQ(Form1->Evenements[0].Mode, kModeRelatif);
}
