// The oscilloscope of the sequence window: what Traces holds and what the chart's graphs were
// handed, never pixels.
#include <qcustomplot.h>

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <vector>

#include "fenetres.h"
#include "form1.h"
#include "gui/vcltimer.h"
#include "programme.h"
#include "sequence/form7.h"

namespace {

std::vector<double> Cles(const QCPGraph* g) {
    std::vector<double> v;
    for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) v.push_back(it->key);
    return v;
}

std::vector<double> Valeurs(const QCPGraph* g) {
    std::vector<double> v;
    for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it)
        v.push_back(it->value);
    return v;
}

void Fixe(SORTIEALIM& sortie, char signe, uint32_t valeur) {
    sortie.Signe = signe;
    sortie.Valeur = valeur;
}

}  // namespace

class SequenceOscilloscope : public Programme {
  protected:
    void TearDown() override {
        if (Form7) Form7->hide();
        Programme::TearDown();
    }

    void Montre() {
        Form7->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form7));
    }

    QCPGraph* Graphe(int i) const { return Form7->Chart1->graph(i); }

    // Every graph holds exactly what its trace holds.
    void AttendGraphesAJour() const {
        for (int i = 0; i < kNombreTraces; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(Cles(Graphe(i)), Form7->Traces.serie[i].x);
            EXPECT_EQ(Valeurs(Graphe(i)), Form7->Traces.serie[i].y);
        }
    }

    void AttendPoints(int n) const {
        for (int i = 0; i < kNombreTraces; ++i) {
            SCOPED_TRACE(i);
            const TRACE& t = Form7->Traces.serie[i];
            ASSERT_EQ(t.x.size(), static_cast<size_t>(n + 1));
            ASSERT_EQ(t.y.size(), static_cast<size_t>(n + 1));
            for (int k = 0; k <= n; ++k) EXPECT_EQ(t.x[k], k);
        }
    }
};

TEST_F(SequenceOscilloscope, StartsOnWithOnlyTheZeroLineAndTraceButtonsShowTheirGraph) {
    Demarre();
    // On from the start, before the window is ever shown.
    EXPECT_TRUE(Form7->Timer1->enabled());
    EXPECT_EQ(Form7->Timer1->interval(), 10);
    EXPECT_FALSE(Form7->Chart1->isHidden());
    EXPECT_TRUE(Form7->MenuTempoOptionsGraphique->isChecked());
    EXPECT_TRUE(Form7->ButtonOscillo->isChecked());
    EXPECT_TRUE(Form7->N1001->isChecked());
    EXPECT_EQ(Form7->PointsParEcran, 10);
    AttendPoints(10);

    Montre();
    EXPECT_TRUE(Form7->Chart1->isVisible());
    for (QWidget* w :
         {static_cast<QWidget*>(Form7->ButtonVoieA), static_cast<QWidget*>(Form7->ButtonVoieB),
          static_cast<QWidget*>(Form7->ButtonVoieC), static_cast<QWidget*>(Form7->Labelsortie),
          static_cast<QWidget*>(Form7->ButtonRafraichir)})
        EXPECT_TRUE(w->isVisible()) << w->metaObject()->className();
    EXPECT_EQ(Form7->Chart1->yAxis->range(), QCPRange(-150, 150));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Graphe(i)->visible()) << i;
    EXPECT_TRUE(Graphe(kTraceAxe)->visible());

    struct CAS {
        QToolButton* bouton;
        int graphe;
    };
    for (const CAS& c :
         {CAS{Form7->ButtonVoieA, 0}, CAS{Form7->ButtonVoieB, 1}, CAS{Form7->ButtonVoieC, 2}}) {
        SCOPED_TRACE(c.graphe);
        EXPECT_FALSE(c.bouton->isChecked());
        // A program's click leaves the button up, so the graph stays hidden.
        c.bouton->click();
        EXPECT_FALSE(c.bouton->isChecked());
        EXPECT_FALSE(Graphe(c.graphe)->visible());
        QTest::mouseClick(c.bouton, Qt::LeftButton);
        EXPECT_TRUE(c.bouton->isChecked());
        EXPECT_TRUE(Graphe(c.graphe)->visible());
        QTest::mouseClick(c.bouton, Qt::LeftButton);
        EXPECT_FALSE(c.bouton->isChecked());
        EXPECT_FALSE(Graphe(c.graphe)->visible());
    }
    EXPECT_TRUE(Graphe(kTraceAxe)->visible());
}

TEST_F(SequenceOscilloscope, PointsPerScreenGiveNPlusOnePointsAndSwitchingOnResetsToTen) {
    Demarre();
    Montre();
    struct CAS {
        QAction* choix;
        int n;
    };
    const std::vector<QAction*> tous = {Form7->N751, Form7->N1001, Form7->N201,
                                        Form7->N301, Form7->N401,  Form7->N501};
    for (const CAS& c : {CAS{Form7->N751, 5}, CAS{Form7->N201, 20}, CAS{Form7->N301, 30},
                         CAS{Form7->N401, 40}, CAS{Form7->N1001, 10}, CAS{Form7->N501, 50}}) {
        SCOPED_TRACE(c.n);
        c.choix->trigger();
        EXPECT_EQ(Form7->PointsParEcran, c.n);
        for (QAction* a : tous) EXPECT_EQ(a->isChecked(), a == c.choix) << a->text().toStdString();
        AttendPoints(c.n);
        AttendGraphesAJour();
        EXPECT_EQ(Form7->Chart1->xAxis->range(), QCPRange(0, c.n));
    }

    // Choosing the item already checked keeps it checked.
    Form7->N501->trigger();
    EXPECT_TRUE(Form7->N501->isChecked());
    AttendPoints(50);

    // Sampling keeps N + 1 points.
    for (int i = 0; i < 3; ++i) Form7->Timer1Timer();
    for (const TRACE& t : Form7->Traces.serie) EXPECT_EQ(t.x.size(), 51u);

    Form7->MenuTempoOptionsGraphique->trigger();
    Form7->MenuTempoOptionsGraphique->trigger();
    EXPECT_TRUE(Form7->Timer1->enabled());
    EXPECT_EQ(Form7->PointsParEcran, 10);
    for (QAction* a : tous) EXPECT_EQ(a->isChecked(), a == Form7->N1001) << a->text().toStdString();
    AttendPoints(10);
    AttendGraphesAJour();
}

TEST_F(SequenceOscilloscope, EachTickShiftsOnePointInAndOneOut) {
    Demarre();
    Montre();
    Fixe(Form1->EtatAlim.SortieA, '+', 150);
    Fixe(Form1->EtatAlim.SortieB, '+', 33);
    Fixe(Form1->EtatAlim.SortieC, '-', 75);
    QTest::mouseClick(Form7->ButtonRafraichir, Qt::LeftButton);
    AttendPoints(10);
    const double attendu[kNombreTraces] = {150, 33, -75, 0};
    for (int i = 0; i < kNombreTraces; ++i)
        EXPECT_EQ(Form7->Traces.serie[i].y, std::vector<double>(11, attendu[i])) << i;
    AttendGraphesAJour();

    for (int tic = 1; tic <= 3; ++tic) {
        SCOPED_TRACE(tic);
        Form7->Timer1Timer();
        for (int i = 0; i < kNombreTraces; ++i) {
            SCOPED_TRACE(i);
            const TRACE& t = Form7->Traces.serie[i];
            ASSERT_EQ(t.x.size(), 11u);
            for (int k = 0; k <= 10; ++k) EXPECT_EQ(t.x[k], tic + k);
        }
        AttendGraphesAJour();
        EXPECT_EQ(Form7->Chart1->xAxis->range(), QCPRange(tic, tic + 10));
    }

    // A step on A and a change of sign on C show as the last point after one sample.
    Fixe(Form1->EtatAlim.SortieA, '+', 20);
    Fixe(Form1->EtatAlim.SortieC, '+', 75);
    Form7->Timer1Timer();
    const std::vector<double> a = Valeurs(Graphe(0));
    const std::vector<double> c = Valeurs(Graphe(2));
    ASSERT_EQ(a.size(), 11u);
    ASSERT_EQ(c.size(), 11u);
    EXPECT_EQ(a[9], 150);
    EXPECT_EQ(a[10], 20);
    EXPECT_EQ(c[9], -75);
    EXPECT_EQ(c[10], 75);
    EXPECT_EQ(Valeurs(Graphe(1)), std::vector<double>(11, 33));
    EXPECT_EQ(Valeurs(Graphe(kTraceAxe)), std::vector<double>(11, 0));
}

TEST_F(SequenceOscilloscope, SwitchingOffStopsSamplingAndEmptiesEverySeries) {
    Demarre();
    Montre();
    QTest::mouseClick(Form7->ButtonVoieA, Qt::LeftButton);
    Form7->Timer1Timer();
    ASSERT_FALSE(Graphe(0)->data()->isEmpty());

    // The user's click on the toolbar toggle goes through the menu item.
    QTest::mouseClick(Form7->ButtonOscillo, Qt::LeftButton);
    EXPECT_FALSE(Form7->Timer1->enabled());
    EXPECT_FALSE(Form7->MenuTempoOptionsGraphique->isChecked());
    EXPECT_FALSE(Form7->ButtonOscillo->isChecked());
    for (QWidget* w :
         {static_cast<QWidget*>(Form7->Chart1), static_cast<QWidget*>(Form7->ButtonVoieA),
          static_cast<QWidget*>(Form7->ButtonVoieB), static_cast<QWidget*>(Form7->ButtonVoieC),
          static_cast<QWidget*>(Form7->Labelsortie),
          static_cast<QWidget*>(Form7->ButtonRafraichir)})
        EXPECT_TRUE(w->isHidden()) << w->metaObject()->className();
    for (int i = 0; i < kNombreTraces; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Form7->Traces.serie[i].x.empty());
        EXPECT_TRUE(Form7->Traces.serie[i].y.empty());
        EXPECT_TRUE(Graphe(i)->data()->isEmpty());
    }
    // Nothing samples while off.
    QTest::qWait(60);
    for (const TRACE& t : Form7->Traces.serie) EXPECT_TRUE(t.x.empty());

    QTest::mouseClick(Form7->ButtonOscillo, Qt::LeftButton);
    EXPECT_TRUE(Form7->Timer1->enabled());
    EXPECT_TRUE(Form7->MenuTempoOptionsGraphique->isChecked());
    EXPECT_TRUE(Form7->ButtonOscillo->isChecked());
    EXPECT_TRUE(Form7->Chart1->isVisible());
    EXPECT_TRUE(Form7->ButtonRafraichir->isVisible());
    EXPECT_TRUE(Graphe(kTraceAxe)->visible());
    AttendPoints(10);
    AttendGraphesAJour();
}

TEST_F(SequenceOscilloscope, ClosedWindowStillTakesASampleEveryTenMilliseconds) {
    // Closed, the samples come in bursts; showing the window brings the ones due since the
    // last burst, so the count follows the clock, not the wake-ups. A loaded machine may hold
    // the loop up past a burst: the timer drops those ticks and says how long they stood for,
    // so samples and skipped time together must cover the time that passed.
    QElapsedTimer avantDemarrage;  // started before the timer is, so never behind it
    avantDemarrage.start();
    Demarre();
    QElapsedTimer apresDemarrage;  // started after the timer is, so never ahead of it
    apresDemarrage.start();
    const double premier = Form7->Traces.serie[0].x.back();
    const qint64 sautDebut = Form7->Timer1->skippedMs();
    QTest::qWait(450);
    const qint64 avant = apresDemarrage.elapsed();
    Montre();
    const qint64 apres = avantDemarrage.elapsed();
    const qint64 pris = static_cast<qint64>(Form7->Traces.serie[0].x.back() - premier);
    const qint64 saute = Form7->Timer1->skippedMs() - sautDebut;
    const qint64 couvert = 10 * pris + saute;  // ms that the samples and the drops stand for
    // Never a sample ahead of the clock; at most one interval of the time before the window
    // was shown still to come.
    EXPECT_LE(couvert, apres + 10) << pris << " samples, " << saute << " ms skipped";
    EXPECT_GE(couvert, avant - 10) << pris << " samples, " << saute << " ms skipped";
    EXPECT_EQ(Form7->Traces.serie[0].x.size(), 11u);
    AttendGraphesAJour();
}

TEST_F(SequenceOscilloscope, ChartDrawsAtMostFiftyFramesASecondAndAlwaysTheLastSample) {
    Demarre();
    Montre();
    QSignalSpy images(Form7->Chart1, &QCustomPlot::afterReplot);
    QElapsedTimer horloge;
    horloge.start();
    QTest::qWait(500);
    const qint64 duree = horloge.elapsed();
    EXPECT_GT(images.count(), 0);
    EXPECT_LE(images.count(), duree / TForm7::kIntervalleImageMs + 2);

    // A sample that comes too soon after a frame is drawn by the next one.
    Form7->Timer1->setEnabled(false);
    ASSERT_TRUE(Attend([&] { return !Form7->ImageDifferee->isActive(); }, 1000));
    QTest::qWait(TForm7::kIntervalleImageMs);
    int vues = images.count();
    Form7->Timer1Timer();
    ASSERT_TRUE(Attend([&] { return images.count() > vues; }, 1000));
    vues = images.count();
    Fixe(Form1->EtatAlim.SortieA, '+', 70);
    Form7->Timer1Timer();
    if (Form7->DerniereImage.elapsed() < TForm7::kIntervalleImageMs - 1) {
        EXPECT_TRUE(Form7->ImageDifferee->isActive());
    }
    AttendGraphesAJour();
    ASSERT_TRUE(Attend([&] { return images.count() > vues; }, 1000));
    EXPECT_EQ(Valeurs(Graphe(0)).back(), 70);
}

TEST_F(SequenceOscilloscope, HiddenWindowSamplesWithoutFeedingTheChart) {
    Demarre();
    ASSERT_TRUE(Form7->Timer1->enabled());
    // Sampling runs on its own clock while the window is closed.
    const double premier = Form7->Traces.serie[0].x.front();
    ASSERT_TRUE(Attend([&] { return Form7->Traces.serie[0].x.front() > premier; }, 2000));
    for (int i = 0; i < kNombreTraces; ++i) EXPECT_TRUE(Graphe(i)->data()->isEmpty()) << i;

    Montre();
    AttendGraphesAJour();
    ASSERT_FALSE(Graphe(0)->data()->isEmpty());

    Form7->hide();
    const std::vector<double> vus = Cles(Graphe(0));
    Fixe(Form1->EtatAlim.SortieA, '+', 90);
    Form7->Timer1Timer();
    EXPECT_EQ(Form7->Traces.serie[0].y.back(), 90);
    EXPECT_EQ(Cles(Graphe(0)), vus);
    EXPECT_NE(Valeurs(Graphe(0)).back(), 90);

    // A refresh while closed fills Traces only as well.
    Form7->N201->trigger();
    EXPECT_EQ(Form7->Traces.serie[0].x.size(), 21u);
    EXPECT_EQ(Cles(Graphe(0)), vus);

    Montre();
    AttendGraphesAJour();
    EXPECT_EQ(Valeurs(Graphe(0)).back(), 90);
}
