// The generators' costs: the longest periodic list (0.01 Hz, 1001 events) from the generation
// to the table shown; one free-hand pointer move handled and the chart redrawn, across the
// whole chart.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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
#include "generators/form9.h"
#include "gui/messageboxrecorder.h"
#include "qcustomplot.h"
#include "sequence/form7.h"
#include "sequence/liste.h"

namespace {

constexpr int kGenerations = 30;
constexpr double kCibleGenerationMs = 50.0;
constexpr double kCibleTraitMs = 5.0;

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application app(argc, argv);
    BenchProgram program;
    if (!program.StartConnected()) return 1;
    bool rate = false;

    // From the generation to the table shown, the window on screen.
    Form7->show();
    if (!QTest::qWaitForWindowExposed(Form7)) return 1;
    std::vector<double> generations;
    for (int i = 0; i < kGenerations; ++i) {
        EffaceListe(Form1->Evenements);
        Form7->AfficheTable();
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        // Alternating offsets so every cell changes from one run to the next.
        Form7->GenereSignalPeriodique(1, 1, 'A', i % 2 ? 70 : 75, 140);
        Form7->AfficheTable();
        QCoreApplication::processEvents();
        generations.push_back(MsOf(t));
    }
    const int n = NombreEvenements(Form1->Evenements);
    const Summary g = Summarize(generations);
    std::printf(
        "periodic 0.01 Hz (%d events), generation + table shown, %d runs: min %.2f ms, "
        "median %.2f ms, max %.2f ms (target < %.0f ms)\n",
        n, kGenerations, g.min, g.median, g.max, kCibleGenerationMs);
    rate |= g.median >= kCibleGenerationMs || n != 1001;
    Form7->hide();

    // A stroke across the whole first page of the chart, one pixel a move.
    Form9->show();
    if (!QTest::qWaitForWindowExposed(Form9)) return 1;
    QCustomPlot* chart = Form9->Chart1;
    const int y = static_cast<int>(chart->yAxis->coordToPixel(75));
    const int x0 = static_cast<int>(chart->xAxis->coordToPixel(1)) + 1;
    const int x1 = static_cast<int>(chart->xAxis->coordToPixel(99));
    QTest::mousePress(chart, Qt::LeftButton, Qt::NoModifier, QPoint(x0, y));
    std::vector<double> traits;
    for (int x = x0 + 1; x <= x1; ++x) {
        QElapsedTimer t;
        t.start();
        QMouseEvent deplacement(QEvent::MouseMove, QPointF(x, y), chart->mapToGlobal(QPointF(x, y)),
                                Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(chart, &deplacement);
        QCoreApplication::processEvents();  // the queued replot
        traits.push_back(MsOf(t));
    }
    QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, QPoint(x1, y));
    const Summary m = Summarize(traits);
    std::printf(
        "free hand, %zu pointer moves, each handled and redrawn: min %.3f ms, median "
        "%.3f ms, max %.3f ms (target < %.0f ms); %d points drawn\n",
        traits.size(), m.min, m.median, m.max, kCibleTraitMs, Form9->Etat.DernierIndex);
    rate |= m.max >= kCibleTraitMs || Form9->Etat.DernierIndex < 90;
    Form9->hide();

    return rate ? 2 : 0;
}
