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

struct Mesure {
    double min, mediane, max;
};

Mesure Resume(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

double MsDe(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application app(argc, argv);
    QTemporaryDir dossier;
    QDir::setCurrent(dossier.path());
    QFile f(QStringLiteral("confcom.dat"));
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray("Com1:\0\0\0", 8) + QByteArray(32, '\0'));
    f.close();

    alimsim::PtyServer supply;
    if (!supply.start()) return 1;
    setenv("ONDRAL_COM1", supply.devicePath().c_str(), 1);
    MessageBoxRecorder boxes;
    CreeFenetres();
    Form1->MenuCommOuvrir->trigger();
    if (Form1->Connecte != 1) return 1;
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
        generations.push_back(MsDe(t));
    }
    const int n = NombreEvenements(Form1->Evenements);
    const Mesure g = Resume(generations);
    std::printf(
        "periodic 0.01 Hz (%d events), generation + table shown, %d runs: min %.2f ms, "
        "median %.2f ms, max %.2f ms (target < %.0f ms)\n",
        n, kGenerations, g.min, g.mediane, g.max, kCibleGenerationMs);
    rate |= g.mediane >= kCibleGenerationMs || n != 1001;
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
        traits.push_back(MsDe(t));
    }
    QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, QPoint(x1, y));
    const Mesure m = Resume(traits);
    std::printf(
        "free hand, %zu pointer moves, each handled and redrawn: min %.3f ms, median "
        "%.3f ms, max %.3f ms (target < %.0f ms); %d points drawn\n",
        traits.size(), m.min, m.mediane, m.max, kCibleTraitMs, Form9->Etat.DernierIndex);
    rate |= m.max >= kCibleTraitMs || Form9->Etat.DernierIndex < 90;
    Form9->hide();

    DetruitFenetres();
    return rate ? 2 : 0;
}
