// The generators' costs: the longest periodic list (0.01 Hz, 1001 events) and the longest ramp
// lists (27 h 49 min 59 s in 100 s steps, 1001 events, linear and logarithmic) from the
// generation to the table shown; one free-hand pointer move handled and the chart redrawn,
// across the whole chart. --runs N batches of each (default 3).
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "alimsim/server.h"
#include "application.h"
#include "bench_setup.h"
#include "fenetres.h"
#include "form1.h"
#include "generators/form10.h"
#include "generators/form9.h"
#include "gui/messageboxrecorder.h"
#include "qcustomplot.h"
#include "sequence/form7.h"
#include "sequence/liste.h"

namespace {

constexpr int kGenerations = 10;  // in a batch

// The ramp dialog filled in for the longest ramp on C, from `depart` to +15.0 V.
void RempliRampe(bool logarithmique, const char* depart) {
    Form10->ComboIdAlim->setCurrentIndex(2);
    (logarithmique ? Form10->RadioButton2 : Form10->RadioButton1)->setChecked(true);
    Form10->EditValeur->setText(QString::fromLatin1(depart));
    Form10->EditValeur2->setText(QStringLiteral("+15.0"));
    Form10->EditHeure->setText(QStringLiteral("27"));
    Form10->EditMinute->setText(QStringLiteral("49"));
    Form10->EditSeconde->setText(QStringLiteral("59"));
}

// From the generation to the table shown, the sequence window on screen: median of a batch.
double Generation(const std::function<void(int)>& genere, int& nombre) {
    std::vector<double> ms;
    for (int i = 0; i < kGenerations; ++i) {
        EffaceListe(Form1->Evenements);
        Form7->AfficheTable();
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        genere(i);
        Form7->AfficheTable();
        QCoreApplication::processEvents();
        ms.push_back(MsOf(t));
    }
    nombre = NombreEvenements(Form1->Evenements);
    return Summarize(ms).median;
}

}  // namespace

int main(int argc, char** argv) {
    const int lots = ParseBenchOptions(argc, argv).Runs(3);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application app(argc, argv);
    BenchProgram program;
    if (!program.StartConnected()) return 1;

    Form7->show();
    if (!QTest::qWaitForWindowExposed(Form7)) return 1;
    for (int lot = 0; lot < lots; ++lot) {
        int n = 0;
        // Alternating offsets so every cell changes from one run to the next.
        const double periodique = Generation(
            [](int i) { Form7->GenereSignalPeriodique(1, 1, 'A', i % 2 ? 70 : 75, 140); }, n);
        std::printf("periodic 0.01 Hz, %d events, generation + table shown: median %.2f ms\n", n,
                    periodique);
        if (n != kNombreEvenements) return 1;
        Figure("gen.periodic_longest", "periodic 0.01 Hz, 1001 events, to the table shown", "ms",
               "<50", periodique);
        for (const bool logarithmique : {false, true}) {
            const double rampe = Generation(
                [logarithmique](int i) {
                    RempliRampe(logarithmique, i % 2 ? "-15.0" : "-14.0");
                    Form10->GenereRampe();
                },
                n);
            std::printf("ramp %s, 27:49:59, %d events, generation + table shown: median %.2f ms\n",
                        logarithmique ? "logarithmic" : "linear", n, rampe);
            if (n != kNombreEvenements) return 1;
            if (logarithmique)
                Figure("gen.ramp_log_longest", "ramp, logarithmic, 1001 events, to the table shown",
                       "ms", "<50", rampe);
            else
                Figure("gen.ramp_linear_longest", "ramp, linear, 1001 events, to the table shown",
                       "ms", "<50", rampe);
        }
    }
    Form7->hide();

    // A stroke across the whole first page of the chart, one pixel a move.
    Form9->show();
    if (!QTest::qWaitForWindowExposed(Form9)) return 1;
    QCustomPlot* chart = Form9->Chart1;
    for (int lot = 0; lot < lots; ++lot) {
        const int y = static_cast<int>(chart->yAxis->coordToPixel(lot % 2 ? 75 : 60));
        const int x0 = static_cast<int>(chart->xAxis->coordToPixel(1)) + 1;
        const int x1 = static_cast<int>(chart->xAxis->coordToPixel(99));
        QTest::mousePress(chart, Qt::LeftButton, Qt::NoModifier, QPoint(x0, y));
        std::vector<double> traits;
        for (int x = x0 + 1; x <= x1; ++x) {
            QElapsedTimer t;
            t.start();
            QMouseEvent deplacement(QEvent::MouseMove, QPointF(x, y),
                                    chart->mapToGlobal(QPointF(x, y)), Qt::NoButton, Qt::LeftButton,
                                    Qt::NoModifier);
            QApplication::sendEvent(chart, &deplacement);
            QCoreApplication::processEvents();  // the queued replot
            traits.push_back(MsOf(t));
        }
        QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, QPoint(x1, y));
        const Summary m = Summarize(traits);
        std::printf(
            "free hand, %zu pointer moves, each handled and redrawn: median %.3f ms, max %.3f "
            "ms; %d points drawn\n",
            traits.size(), m.median, m.max, Form9->Etat.DernierIndex);
        if (Form9->Etat.DernierIndex < 90) return 1;
        Figure("gen.freehand_move_max", "free hand: slowest pointer move handled and redrawn", "ms",
               "<5", m.max, "worst");
    }
    Form9->hide();
    return 0;
}
