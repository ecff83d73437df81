// The front panel's costs: one RedessinePanneau in each view; a click on a step key to its
// redrawn display against the supply paced at 9600 baud; the program's CPU while connected and
// idle with the short-circuit watch on (the oscilloscope samples too: it is on from the start).
// --runs N batches of redraws and clicks (default 5); --cpu-runs N windows of --cpu-seconds S
// (default 3 of 30 s).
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
    const BenchOptions options = ParseBenchOptions(argc, argv);
    const int lots = options.Runs(5);
    const int secondesCpu = options.CpuSeconds(30);
    const int fenetresCpu = options.CpuRuns(3);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application app(argc, argv);
    BenchProgram program;
    if (!program.StartConnected()) return 1;
    alimsim::PtyServer& supply = program.supply;
    MessageBoxRecorder& boxes = program.boxes;

    for (int lot = 0; lot < lots; ++lot) {
        Form1->Standard1->trigger();
        const Summary standard = Redessins();
        Form1->Etendu1->trigger();
        const Summary etendue = Redessins();
        Form1->Standard1->trigger();
        std::printf(
            "RedessinePanneau, %d runs: standard view median %.3f ms (%.3f .. %.3f), extended "
            "view median %.3f ms (%.3f .. %.3f)\n",
            kRedessins, standard.median, standard.min, standard.max, etendue.median, etendue.min,
            etendue.max);
        Figure("panel.redraw_standard", "RedessinePanneau, standard view", "ms", "<2",
               standard.median);
        Figure("panel.redraw_extended", "RedessinePanneau, extended view", "ms", "<2",
               etendue.median);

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
            "step key to redrawn display, paced 9600 baud, %d clicks: median %.2f ms (%.2f .. "
            "%.2f); line time %.2f ms\n",
            kClics, clic.median, clic.min, clic.max, kLigneClicMs);
        Figure("panel.key_over_line", "step key to redrawn display (9600 baud) over line time",
               "ms", "<=2", clic.median - kLigneClicMs);
    }

    Form5->OptionsIcc->click();  // the watch on, as the preference does it
    if (!Form1->TimerIcc->enabled()) return 1;
    for (int i = 0; i < fenetresCpu; ++i) {
        const double avant = program.ProgramCpuSeconds();
        RunEventsFor(secondesCpu * 1000);
        const double cpu = (program.ProgramCpuSeconds() - avant) / secondesCpu * 100;
        std::printf("CPU, connected and idle, watch on, %d s: %.3f %% of one core\n", secondesCpu,
                    cpu);
        Figure("cpu.idle_watch", "CPU, connected and idle, watch on", "% core", "<1", cpu);
    }
    if (Form1->Connecte != 1 || boxes.count() != 0) {
        std::fprintf(stderr, "the link fell or a box came up\n");
        return 1;
    }
    return 0;
}
