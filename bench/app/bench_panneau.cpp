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

struct Mesure {
    double min, mediane, max;
};

Mesure Resume(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

double MsDe(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

double SecondesCpuFil() {
    rusage u;
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

Mesure Redessins() {
    std::vector<double> ms;
    for (int i = 0; i < kRedessins; ++i) {
        QElapsedTimer t;
        t.start();
        Form1->RedessinePanneau();
        ms.push_back(MsDe(t));
    }
    return Resume(ms);
}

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
    Form1->show();
    Form1->MenuCommOuvrir->trigger();
    if (Form1->Connecte != 1) {
        std::fprintf(stderr, "no connection\n");
        return 1;
    }
    bool rate = false;

    const Mesure standard = Redessins();
    Form1->Etendu1->trigger();
    const Mesure etendue = Redessins();
    Form1->Standard1->trigger();
    for (const auto& [nom, m] : {std::pair{"standard", standard}, std::pair{"extended", etendue}}) {
        std::printf(
            "RedessinePanneau, %s view, %d runs: min %.3f ms, median %.3f ms, max %.3f ms"
            " (target < %.1f ms)\n",
            nom, kRedessins, m.min, m.mediane, m.max, kCibleRedessinMs);
        rate |= m.mediane >= kCibleRedessinMs;
    }

    supply.with([](alimsim::Engine& e) { return e.faults().pace9600 = true; });
    std::vector<double> clics;
    for (int i = 0; i < kClics; ++i) {
        QToolButton* touche = i % 2 == 0 ? Form1->ButtonAdd1 : Form1->ButtonSub1;
        QElapsedTimer t;
        t.start();
        touche->click();  // returns once the display is redrawn
        clics.push_back(MsDe(t));
    }
    supply.with([](alimsim::Engine& e) { return e.faults().pace9600 = false; });
    const Mesure clic = Resume(clics);
    std::printf(
        "step key to redrawn display, paced 9600 baud, %d clicks: min %.2f ms, median "
        "%.2f ms, max %.2f ms; line time %.2f ms, median over it %+.2f ms (target <= "
        "%+.1f ms)\n",
        kClics, clic.min, clic.mediane, clic.max, kLigneClicMs, clic.mediane - kLigneClicMs,
        kMargeClicMs);
    rate |= clic.mediane - kLigneClicMs > kMargeClicMs || boxes.count() != 0;

    Form5->OptionsIcc->click();  // the watch on, as the preference does it
    const double avant = SecondesCpuFil();
    QEventLoop boucle;
    QTimer::singleShot(kSecondesRepos * 1000, &boucle, &QEventLoop::quit);
    boucle.exec();
    const double cpu = (SecondesCpuFil() - avant) / kSecondesRepos;
    std::printf(
        "connected and idle, watch on, %d s: GUI thread %.3f %% of one core (target < "
        "%.1f %%)\n",
        kSecondesRepos, cpu * 100, kCibleCpu * 100);
    rate |= cpu >= kCibleCpu || Form1->Connecte != 1;

    DetruitFenetres();
    return rate ? 2 : 0;
}
