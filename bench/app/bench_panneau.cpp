// The front panel's costs: one RedessinePanneau in each view; a click on a step key to its
// redrawn display against the supply paced at 9600 baud; the GUI thread's CPU while connected
// and idle with the short-circuit watch on.
#include <sys/resource.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "alimsim/server.h"
#include "application.h"
#include "bench_setup.h"
#include "fenetres.h"
#include "form1.h"
#include "gui/messageboxrecorder.h"
#include "gui/vcltimer.h"
#include "link/form5.h"

namespace {

constexpr int kRedessins = 300;
constexpr int kClics = 40;
constexpr int kSecondesRepos = 10;
constexpr double kCibleRedessinMs = 2.0;
constexpr double kMargeClicMs = 2.0;
constexpr double kCibleCpu = 0.01;
// A setpoint (5 characters, 5 echoes, "Ok>") and its read-back (3, 3 echoes, "+xx>"),
// 10 bits a character at 9600 baud.
constexpr double kCaractereMs = 10.0 / 9600.0 * 1000.0;
constexpr double kLigneClicMs = (5 + 5 + 3 + 3 + 3 + 4) * kCaractereMs;

Summary Redessins() {
    std::vector<double> ms;
    for (int i = 0; i < kRedessins; ++i) {
        QElapsedTimer t;
        t.start();
        Form1->RedessinePanneau();
        ms.push_back(MsOf(t));
    }
    return Summarize(ms);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application app(argc, argv);
    BenchProgram program;
    if (!program.StartConnected()) return 1;
    alimsim::PtyServer& supply = program.supply;
    MessageBoxRecorder& boxes = program.boxes;
    bool rate = false;

    const Summary standard = Redessins();
    Form1->Etendu1->trigger();
    const Summary etendue = Redessins();
    Form1->Standard1->trigger();
    for (const auto& [nom, m] : {std::pair{"standard", standard}, std::pair{"extended", etendue}}) {
        std::printf(
            "RedessinePanneau, %s view, %d runs: min %.3f ms, median %.3f ms, max %.3f ms"
            " (target < %.1f ms)\n",
            nom, kRedessins, m.min, m.median, m.max, kCibleRedessinMs);
        rate |= m.median >= kCibleRedessinMs;
    }

    supply.with([](alimsim::Engine& e) { return e.faults().pace9600 = true; });
    std::vector<double> clics;
    for (int i = 0; i < kClics; ++i) {
        QToolButton* touche = i % 2 == 0 ? Form1->ButtonAdd1 : Form1->ButtonSub1;
        QElapsedTimer t;
        t.start();
        touche->click();  // returns once the display is redrawn
        clics.push_back(MsOf(t));
    }
    supply.with([](alimsim::Engine& e) { return e.faults().pace9600 = false; });
    const Summary clic = Summarize(clics);
    std::printf(
        "step key to redrawn display, paced 9600 baud, %d clicks: min %.2f ms, median "
        "%.2f ms, max %.2f ms; line time %.2f ms, median over it %+.2f ms (target <= "
        "%+.1f ms)\n",
        kClics, clic.min, clic.median, clic.max, kLigneClicMs, clic.median - kLigneClicMs,
        kMargeClicMs);
    rate |= clic.median - kLigneClicMs > kMargeClicMs || boxes.count() != 0;

    Form5->OptionsIcc->click();  // the watch on, as the preference does it
    const double avant = ThreadCpuSeconds();
    QEventLoop boucle;
    QTimer::singleShot(kSecondesRepos * 1000, &boucle, &QEventLoop::quit);
    boucle.exec();
    const double cpu = (ThreadCpuSeconds() - avant) / kSecondesRepos;
    std::printf(
        "connected and idle, watch on, %d s: GUI thread %.3f %% of one core (target < "
        "%.1f %%)\n",
        kSecondesRepos, cpu * 100, kCibleCpu * 100);
    rate |= cpu >= kCibleCpu || Form1->Connecte != 1;

    return rate ? 2 : 0;
}
